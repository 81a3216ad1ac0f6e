# What the scripts in scripts/ share, one file a job, all sourced here: each script sources this
# file alone. Nearly every script uses most of them (its messages and arguments, the checkout, the
# install of its packages from cmake/packages.txt, which brings in apt, node and the browsers,
# and a workflow preset), and the jobs lean on each other in this order, so one line at the top
# of a script, the same in each, gives it all. Sourced, not run.
#   messages.sh  step, die; the answer to -h, --help and to arguments a script does not take
#   checkout.sh  repo_root, the project's version, SOURCE_DATE_EPOCH, a checkout that can be written
#   versions.sh  the CMake and node that the scripts need
#   apt.sh       installing Debian packages, after a wait for apt's locks
#   browsers.sh  node and npm, the pinned npm packages, Chromium and Firefox
#   packages.sh  the packages of each build, test group and script (cmake/packages.txt)
#   workflow.sh  running a workflow preset step by step
# run.sh, a run that can be interrupted and leaves nothing behind, is not among them: scripts/test
# alone makes such a run, and sources it itself.
# shellcheck shell=bash

# shellcheck source=scripts/lib/messages.sh
source "$(dirname "${BASH_SOURCE[0]}")/messages.sh"
# shellcheck source=scripts/lib/checkout.sh
source "$(dirname "${BASH_SOURCE[0]}")/checkout.sh"
# shellcheck source=scripts/lib/versions.sh
source "$(dirname "${BASH_SOURCE[0]}")/versions.sh"
# shellcheck source=scripts/lib/apt.sh
source "$(dirname "${BASH_SOURCE[0]}")/apt.sh"
# shellcheck source=scripts/lib/browsers.sh
source "$(dirname "${BASH_SOURCE[0]}")/browsers.sh"
# shellcheck source=scripts/lib/packages.sh
source "$(dirname "${BASH_SOURCE[0]}")/packages.sh"
# shellcheck source=scripts/lib/workflow.sh
source "$(dirname "${BASH_SOURCE[0]}")/workflow.sh"
