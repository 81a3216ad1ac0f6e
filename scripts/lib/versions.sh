# The versions of CMake and node that the scripts need, checked, with how to get them where they
# are older. Sourced through common.sh, after messages.sh.
# shellcheck shell=bash

# at_least WANTED FOUND: the dotted version FOUND is WANTED or later.
at_least() { [ "$(printf '%s\n%s\n' "$1" "$2" | sort -V | head -n 1)" = "$1" ]; }

# require NAME WANTED HOW VERSION_COMMAND...: stops, saying in one line what is needed and how to
# get it, unless VERSION_COMMAND prints a version (its first dotted number) of WANTED or later.
require() {
    local name=$1 wanted=$2 how=$3 found
    shift 3
    found=$("$@" 2>/dev/null | grep -oE '[0-9]+(\.[0-9]+)+' | head -n 1) || found=""
    [ -n "$found" ] && at_least "$wanted" "$found" && return 0
    die "$name $wanted or later is needed, and this machine has ${found:-none}. $how"
}

# The CMake that the presets need (their schema 6 is CMake 3.25's).
require_cmake() {
    require CMake 3.25 "Debian 12 and Ubuntu 24.04: sudo apt-get install cmake; Ubuntu 22.04 (whose cmake is 3.22): sudo snap install cmake --classic" \
        cmake --version
}

# The node that the web build, the page's tests and the JavaScript tools need.
require_node() {
    require Node 18 "Debian 12 and Ubuntu 24.04: sudo apt-get install nodejs npm; Ubuntu 22.04 (whose nodejs is 12): sudo snap install node --classic --channel=20" \
        node --version
}
