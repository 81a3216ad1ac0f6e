# cmake/packages.txt read: the Debian packages of each build, test group and script, and their
# installation. Sourced through common.sh, after checkout.sh, apt.sh and browsers.sh.
# shellcheck shell=bash

# The package list, cmake/packages.txt: each build's, each test group's and each script's Debian
# packages, which configure's messages name too.
PACKAGE_LIST=$(repo_root)/cmake/packages.txt

# packages_of NAME...: the packages that the list gives NAME (a build, a test group or a script),
# one a line, each once, those of another architecture left out. Stops on a name it lacks.
packages_of() {
    awk -v arch="$(uname -m)" -v wanted=" $* " '
        /^(build|group|script) [a-z0-9-]+:/ {
            name = substr($2, 1, length($2) - 1)
            if (index(wanted, " " name " ") == 0) next
            listed[name] = 1
            for (i = 3; i <= NF; i++) {
                package = $i
                if (split(package, parts, "@!") == 2) {
                    if (parts[2] == arch) continue
                    package = parts[1]
                } else if (split(package, parts, "@") == 2) {
                    if (parts[2] != arch) continue
                    package = parts[1]
                }
                if (!seen[package]++) print package
            }
        }
        END {
            n = split(wanted, names, " ")
            for (i = 1; i <= n; i++) if (!(names[i] in listed)) missing = missing " " names[i]
            if (missing != "") { print "error: " FILENAME " lists no" missing > "/dev/stderr"; exit 1 }
        }' "$PACKAGE_LIST"
}

# package_names KIND: the names of the list's builds, test groups or scripts (build, group,
# script), one a line.
package_names() {
    sed -nE "s/^$1 ([a-z0-9-]+):.*/\1/p" "$PACKAGE_LIST"
}

# install_for NAME...: installs what the list gives each NAME. nodejs, chromium and firefox-esr
# go through install_browsers, which takes the machine's own node and browsers where it has them.
install_for() {
    local listed packages=() engines=() node="" package
    listed=$(packages_of "$@") || exit 1
    for package in $listed; do
        case $package in
            nodejs) node=1 ;;
            chromium) engines+=(chromium) ;;
            firefox-esr) engines+=(firefox) ;;
            *) packages+=("$package") ;;
        esac
    done
    [ ${#packages[@]} -eq 0 ] || install_packages "${packages[@]}"
    if [ -n "$node" ] || [ ${#engines[@]} -gt 0 ]; then
        install_browsers "${engines[@]}"
    fi
}
