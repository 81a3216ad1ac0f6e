# The scripts' messages and their answer to their arguments. Sourced through common.sh.
# shellcheck shell=bash

step() { printf '==> %s\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# Every script answers its arguments the same way, through these two and its own usage():
# -h and --help print the usage on stdout and exit 0; anything it does not take prints the
# usage on stderr, after one line that says what was wrong, and exits 2.
help_and_exit() { usage; exit 0; }
refuse_arguments() {
    printf 'error: %s\n' "$*" >&2
    usage >&2
    exit 2
}

# no_arguments "$@": the whole argument handling of a script that takes none.
no_arguments() {
    [ $# -eq 0 ] && return 0
    case $1 in
        -h | --help) help_and_exit ;;
    esac
    refuse_arguments "this script takes no arguments: $*"
}
