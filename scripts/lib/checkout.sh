# The checkout the scripts run in: where it is, its version and its time, and whether the
# scripts can build in it. Sourced through common.sh, after messages.sh.
# shellcheck shell=bash

# The checkout, from this file's own resolved path: a script reached through a symlink (say
# ~/bin/st-run) sources this file from the checkout too, since each finds it with readlink -f.
repo_root() { cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../.." && pwd; }

# The version, from project(spinning-triangle VERSION X) of the top CMakeLists.txt, where it is
# written once: for what must know it before CMake runs.
project_version() {
    sed -nE 's/^project\(spinning-triangle VERSION ([0-9]+\.[0-9]+\.[0-9]+)\b.*/\1/p' \
        "$(repo_root)/CMakeLists.txt"
}

# The time that every file of a download carries, as Debian's reproducible builds have it
# (SOURCE_DATE_EPOCH): the one given, or the last commit's, or, in a source archive without
# .git, the day of the version's entry in CHANGELOG.md, or, for a version not released yet, the
# newest time of the archive's files.
source_date_epoch() {
    local root version day
    root=$(repo_root)
    if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
        echo "$SOURCE_DATE_EPOCH"
    elif command -v git >/dev/null && [ -e "$root/.git" ] && git -C "$root" rev-parse -q --verify HEAD >/dev/null 2>&1; then
        git -C "$root" log -1 --format=%ct
    else
        version=$(project_version)
        day=$(sed -nE "s/^## \[${version//./\\.}\] - ([0-9]{4}-[0-9]{2}-[0-9]{2})\b.*/\1/p" "$root/CHANGELOG.md" | head -n 1)
        if [ -n "$day" ]; then
            date -u -d "$day" +%s
        else
            # A version not released yet, from a source archive: the newest of its files' times,
            # which git archive sets to its commit's (what a build makes, or npm, is not a source).
            find "$root" \( -path "$root/build" -o -path "$root/node_modules" \) -prune -o -type f \
                -printf '%T@\n' | sort -n | tail -n 1 | cut -d . -f 1
        fi
    fi
}

# The scripts build in build/ and install npm packages into node_modules/ of the checkout.
require_writable_checkout() {
    local root owner
    root=$(repo_root)
    [ -w "$root" ] || die "this checkout ($root) cannot be written, and the scripts build in it:" \
        "clone it somewhere writable (git clone $root ~/spinning-triangle) and run them there"
    # A build/ of another user's, as a run through sudo leaves it.
    if [ -e "$root/build" ] && [ ! -w "$root/build" ]; then
        owner=$(stat -c %U "$root/build")
        die "$root/build cannot be written (it belongs to $owner), and the scripts build in it:" \
            "make it yours (sudo chown -R $(id -un) $root/build) or remove it"
    fi
}
