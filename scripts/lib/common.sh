# Shared by the scripts in scripts/: messages, package installation and running a workflow
# preset. Sourced, not run; the packages of each build are in cmake/packages.txt.
# shellcheck shell=bash

step() { printf '==> %s\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

# The checkout, from this file's own resolved path: a script reached through a symlink (say
# ~/bin/st-run) sources this file from the checkout too, since each finds it with readlink -f.
repo_root() { cd "$(dirname "$(readlink -f "${BASH_SOURCE[0]}")")/../.." && pwd; }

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

# Whether this is Ubuntu, whose archive has no browser package that installs a browser (its
# chromium and firefox are snaps).
on_ubuntu() { [ -r /etc/os-release ] && grep -qx 'ID=ubuntu' /etc/os-release; }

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

# Installs the Debian packages among "$@" that are not installed yet, through sudo when not root.
# Without dpkg and apt-get (another distribution, macOS) it installs nothing: it names the
# packages, by their Debian names, and goes on, so a machine that has the tools works and one
# that lacks something fails at that tool with the tool's own error.
install_packages() {
    if ! command -v dpkg-query >/dev/null || ! command -v apt-get >/dev/null; then
        step "no apt here; not installing (Debian names): $*"
        return 0
    fi
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    # sudo drops the environment, so the non-interactive setting goes in through env.
    local as_root=(env DEBIAN_FRONTEND=noninteractive)
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || die "not root and no sudo; install by hand: ${missing[*]}"
        as_root=(sudo "${as_root[@]}")
    fi
    step "installing ${missing[*]}"
    wait_for_package_manager
    # apt's own wait for dpkg's lock covers one taken between that wait and this call.
    local apt=("${as_root[@]}" apt-get -o "DPkg::Lock::Timeout=$APT_LOCK_WAIT")
    # Once a run: the scripts that this one starts inherit the mark.
    if [ -z "${SPINNING_TRIANGLE_APT_UPDATED:-}" ]; then
        run_apt "apt-get update" "${apt[@]}" update -q
        export SPINNING_TRIANGLE_APT_UPDATED=1
    fi
    run_apt "apt-get install of ${missing[*]}" "${apt[@]}" install -y -q --no-install-recommends \
        "${missing[@]}"
}

# How often, in seconds, an apt that runs shows its latest line.
APT_PROGRESS_EVERY=5

# run_apt WHAT COMMAND...: one call of apt-get, in the foreground, with its output in a log of its
# own. While it runs, its latest line is shown every few seconds: a first install downloads about
# 1 GB, minutes that must not pass in silence. When it fails, its last lines are shown, since they
# say why (dpkg's "No space left on device", a mirror that cannot be reached), with what to do and
# where the whole log is; otherwise the log goes.
run_apt() {
    local what=$1 log status=0 ticker
    shift
    log=$(mktemp "${TMPDIR:-/tmp}/spinning-triangle-apt.XXXXXX")
    show_progress "$log" &
    ticker=$!
    "$@" >"$log" 2>&1 || status=$?
    kill "$ticker" 2>/dev/null || true
    wait "$ticker" 2>/dev/null || true
    if [ "$status" -ne 0 ]; then
        {
            printf 'error: %s failed (status %s); what apt said last:\n' "$what" "$status"
            tail -n 15 "$log" | sed 's/^/    /'
            printf 'error: mend what apt says above (a full disk: free some space; a mirror it cannot reach: check the network and /etc/apt/sources.list), then run this again; all it said is in %s\n' "$log"
        } >&2
        exit 1
    fi
    rm -f "$log"
}

# show_progress LOG: every APT_PROGRESS_EVERY seconds, LOG's last line, if it is new, until the
# script that started this has ended (a background job ignores the terminal's Ctrl+C, so it must
# not outlive its script).
show_progress() {
    local line shown=""
    # sleep holds none of the output: a sleep left for a moment after its loop ends must not keep
    # the output of the script open.
    while sleep "$APT_PROGRESS_EVERY" >/dev/null 2>&1 && kill -0 "$$" 2>/dev/null; do
        line=$(tail -n 1 "$1" 2>/dev/null) || line=""
        if [ -n "$line" ] && [ "$line" != "$shown" ]; then
            printf '    %s\n' "$line"
            shown=$line
        fi
    done
}

# How long, in seconds, the scripts wait for another package manager to let go of apt's locks
# (on a freshly booted machine unattended-upgrades may hold them for minutes).
APT_LOCK_WAIT=600

# apt's and dpkg's locks: dpkg's frontend lock and its own, the package lists', the downloads'.
APT_LOCK_FILES=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/lib/apt/lists/lock
    /var/cache/apt/archives/lock)

# The processes that hold one of APT_LOCK_FILES now, as "PID (COMMAND)", from /proc/locks, which
# anyone may read. apt takes fcntl locks, which that file lists by device and inode.
apt_lock_holders() {
    [ -r /proc/locks ] || return 0
    local file dev inode key pid
    for file in "${APT_LOCK_FILES[@]}"; do
        read -r dev inode < <(stat -c '%D %i' "$file" 2>/dev/null) || continue
        dev=$((16#$dev))
        # /proc/locks writes the device as major:minor in hex, the kernel's split of its number.
        key=$(printf '%02x:%02x:%s' $(((dev >> 8) & 0xfff)) $(((dev & 0xff) | ((dev >> 12) & 0xfff00))) \
            "$inode")
        # The pid is the field before the key (-1 for an open file description's lock).
        awk -v key="$key" '{ for (i = 2; i <= NF; i++) if ($i == key) print $(i - 1) }' /proc/locks |
            while read -r pid; do
                [ "$pid" -gt 0 ] 2>/dev/null || continue
                printf '%s (%s)\n' "$pid" "$(cat "/proc/$pid/comm" 2>/dev/null || echo gone)"
            done
    done | sort -u
}

# Waits while another package manager holds apt's locks, saying so once, and stops after
# APT_LOCK_WAIT seconds. apt-get update would fail at once on a held lock, and apt-get install
# waits silently, so the wait is here.
wait_for_package_manager() {
    local holders deadline=$((SECONDS + APT_LOCK_WAIT)) said=""
    while holders=$(apt_lock_holders) && [ -n "$holders" ]; do
        if [ -z "$said" ]; then
            step "waiting for another package manager to finish: $(paste -sd ' ' <<<"$holders") holds apt's lock (at most $((APT_LOCK_WAIT / 60)) minutes)"
            said=1
        fi
        [ "$SECONDS" -lt "$deadline" ] \
            || die "another package manager still holds apt's lock after $((APT_LOCK_WAIT / 60)) minutes: $(paste -sd ' ' <<<"$holders"); run this again once it is done"
        sleep 1
    done
}

# node and npm, for the web build, the browser tests and the workflow lint. Some machines have
# them from another packager, with which Debian's npm package conflicts: so the commands decide.
node_packages() {
    command -v node >/dev/null || echo nodejs
    command -v npm >/dev/null || echo npm
}

# The npm packages that package-lock.json pins, exactly, into node_modules/, unless they are there
# already from this lock file. Nothing else is downloaded: puppeteer-core brings no browser, the
# tests use the machine's Chromium and Firefox.
install_npm_packages() {
    require_node
    require_writable_checkout
    local stamp="$1/node_modules/.package-lock.json"
    if [ -f "$stamp" ] && [ "$stamp" -nt "$1/package-lock.json" ] && [ "$stamp" -nt "$1/package.json" ]; then
        return 0
    fi
    step "installing the pinned npm packages (npm ci; package.json says what each is for)"
    (cd "$1" && npm ci --no-audit --no-fund --loglevel=error >/dev/null) || die "npm ci failed"
}

# The packages that give this machine a browser for the page: Debian's chromium unless
# harness/browser/browser.mjs, the one lookup of the browsers, finds a Chromium or Chrome (it needs
# node, which node_packages brings first), and, for a user who is not root, Chromium's setuid
# sandbox, which it needs where user namespaces are not to be had (containers, chroots).
# On Ubuntu there is no such package: the lookup takes what the system has (Chrome, or the
# snap's chromium in /snap/bin), and without one the script stops and names the snap.
chromium_packages() {
    local browser
    browser=$(node "$(repo_root)/harness/browser/browser.mjs" which chromium 2>/dev/null) || browser=""
    if [ -z "$browser" ] && on_ubuntu; then
        die "no Chromium or Chrome here: sudo snap install chromium (or install Google Chrome)"
    fi
    on_ubuntu && return 0
    [ -n "$browser" ] || { browser=chromium; echo chromium; }
    if [ "$(basename "$browser")" = chromium ] && [ "$(id -u)" -ne 0 ]; then
        echo chromium-sandbox
    fi
}

# Firefox for the page's tests, the same way: Debian's firefox-esr unless there is a Firefox.
firefox_packages() {
    node "$(repo_root)/harness/browser/browser.mjs" which firefox >/dev/null 2>&1 && return 0
    on_ubuntu && die "no Firefox here: sudo snap install firefox"
    echo firefox-esr
}

# install_browsers ENGINE...: node, then the browsers named (chromium, firefox): the browser
# packages ask node which browsers are there.
install_browsers() {
    local packages engine
    mapfile -t packages < <(node_packages)
    [ ${#packages[@]} -eq 0 ] || install_packages "${packages[@]}"
    require_node
    # One engine at a time, so that a lookup that stops the script stops it here.
    local wanted
    for engine in "$@"; do
        case $engine in
            chromium) wanted=$(chromium_packages) || exit 1 ;;
            firefox) wanted=$(firefox_packages) || exit 1 ;;
            *) die "no such browser engine: $engine" ;;
        esac
        mapfile -t packages <<<"$wanted"
        [ -z "$wanted" ] || install_packages "${packages[@]}"
    done
}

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

# run_workflow SOURCE NAME: runs the steps of the workflow preset NAME of SOURCE/CMakePresets.json
# one by one, each with its own tool (cmake, ctest, cpack), and trusts each tool's own exit
# status. Not `cmake --workflow`: CMake 3.25's returns 0 when its test step's ctest is killed by
# a signal, which would pass a killed test run as green. The tests run as many at a time as
# their test preset says (its hidden base, the one place that says it), or CTEST_PARALLEL_LEVEL
# where it is set: ctest itself lets a preset's number win over that variable.
run_workflow() {
    local source=$1 name=$2 steps type preset status jobs=()
    [ -z "${CTEST_PARALLEL_LEVEL:-}" ] || jobs=(-j "$CTEST_PARALLEL_LEVEL")
    steps=$(cmake -DPRESETS="$source/CMakePresets.json" -DWORKFLOW="$name" \
        -P "$(repo_root)/cmake/workflow-steps.cmake") || return 1
    while read -r -u 3 type preset; do
        status=0
        case $type in
            configure) (cd "$source" && cmake --preset "$preset") || status=$? ;;
            build) (cd "$source" && cmake --build --preset "$preset") || status=$? ;;
            test) (cd "$source" && ctest --preset "$preset" "${jobs[@]}") || status=$? ;;
            package) (cd "$source" && cpack --preset "$preset") || status=$? ;;
            *) printf 'error: the workflow %s has a step of unknown type %s\n' "$name" "$type"; return 1 ;;
        esac
        if [ "$status" -ne 0 ]; then
            printf 'error: the %s step %s of the workflow %s failed (status %s)\n' \
                "$type" "$preset" "$name" "$status"
            return 1
        fi
    done 3<<<"$steps"
}

# workflow NAME [--show]: runs the workflow preset NAME of CMakePresets.json (configure, build,
# and test or package where it has them), building with as many jobs at a time as there are
# cores. Its output goes to build/NAME.log; it is shown as it comes with --show, and otherwise
# when it fails.
workflow() {
    local name=$1 show=${2:-} root
    require_cmake
    require_writable_checkout
    root=$(repo_root)
    mkdir -p "$root/build"
    local log="$root/build/$name.log"
    export CMAKE_BUILD_PARALLEL_LEVEL=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
    if [ "$show" = --show ]; then
        run_workflow "$root" "$name" 2>&1 | tee "$log" \
            || die "the workflow $name failed (its output is above and in $log)"
    else
        run_workflow "$root" "$name" >"$log" 2>&1 \
            || { cat "$log"; die "the workflow $name failed (its output is above and in $log)"; }
    fi
}

# A run that can be interrupted (scripts/test): begin_run BUILD, then each long step through
# run_step. The run keeps its temporary files in a folder of its own, which every step gets as
# TMPDIR (the browsers' profiles, Lighthouse's, the tests' scratch files) and which holds what
# they would write in the home (keep_home_in), and which goes when
# the run ends, however it ends. That folder is in TMPDIR (or /tmp), not in BUILD: Chromium
# keeps a socket a few folders down in TMPDIR, and refuses to start where that path is longer
# than a socket's name may be (107 bytes), as under a checkout's build tree it soon is.
# On SIGINT or SIGTERM, whether it reaches this script alone or its whole process group, the
# step under way is stopped, the servers of the test wine prefixes in BUILD are ended (wine runs
# without TMPDIR, its socket in /tmp or /run/user), and the run says in one line that it was
# interrupted, and by what, and exits with 128 and the signal's number.
RUN_TMP=""
RUN_FOLDER=""
RUN_STEP=""
begin_run() {
    RUN_FOLDER=$1
    RUN_TMP=$(mktemp -d "${TMPDIR:-/tmp}/st-run.XXXXXX")
    export TMPDIR=$RUN_TMP
    keep_home_in "$RUN_TMP/home"
    trap end_run EXIT
    trap 'interrupted INT 130' INT
    trap 'interrupted TERM 143' TERM
}

# keep_home_in FOLDER: what the tools of a run would write in the user's home goes in FOLDER
# instead, through the XDG base directories that they all follow: the browsers' settings and
# crash reports, dconf's and Mesa's caches, wine's menu entries. Firefox also makes the user's
# Downloads folder as it starts, unless user-dirs.dirs names another.
keep_home_in() {
    export XDG_CONFIG_HOME=$1/config XDG_CACHE_HOME=$1/cache XDG_DATA_HOME=$1/data \
        XDG_STATE_HOME=$1/state
    mkdir -p "$XDG_CONFIG_HOME"
    printf 'XDG_DOWNLOAD_DIR="%s"\n' "$1/downloads" >"$XDG_CONFIG_HOME/user-dirs.dirs"
}

# kill_users_of FOLDER: SIGKILL for every process whose command line names FOLDER. A browser
# that a test started in a process group of its own, unbound to the test (the benchmark's
# Chromium), outlives a test that was killed; its profile is in the run's folder, and it goes
# with it.
kill_users_of() {
    local cmdline pid
    [ -n "$1" ] || return 0
    for cmdline in /proc/[0-9]*/cmdline; do
        pid=${cmdline#/proc/}
        pid=${pid%/cmdline}
        [ "$pid" != "$$" ] || continue
        if { tr '\0' ' ' <"$cmdline"; } 2>/dev/null | grep -qF -- "$1"; then
            kill -s KILL "$pid" 2>/dev/null || true
        fi
    done
}

end_run() {
    kill_users_of "$RUN_TMP"
    local prefix
    for prefix in "$RUN_FOLDER"/*/tests/windows/wineprefix; do
        [ -d "$prefix" ] || continue
        "$(repo_root)/scripts/lib/stop-wine-prefix" "$prefix" || true
    done
    [ -z "$RUN_TMP" ] || rm -rf "$RUN_TMP"
    RUN_TMP=""
}

# The step runs in a process group of its own, in the background, so that the signal's trap runs
# at once (bash runs a trap only between commands, but at once in `wait`) and can end the whole
# step, whichever of its processes the signal did or did not reach.
run_step() {
    local status=0
    set -m
    "$@" </dev/null &
    RUN_STEP=$!
    set +m
    wait "$RUN_STEP" || status=$?
    RUN_STEP=""
    return "$status"
}

# group_alive PGID: some process of the group PGID still runs (a zombie does not count).
group_alive() {
    local stat fields
    for stat in /proc/[0-9]*/stat; do
        fields=$(cat "$stat" 2>/dev/null) || continue
        # After the command's name, which may hold anything, in parentheses: state, ppid, pgrp.
        read -r -a fields <<<"${fields##*) }"
        [ "${fields[2]}" = "$1" ] && [ "${fields[0]}" != Z ] && return 0
    done
    return 1
}

interrupted() {
    trap '' INT TERM
    if [ -n "$RUN_STEP" ]; then
        kill -s "$1" -- "-$RUN_STEP" 2>/dev/null || true
        # What still runs after a few seconds (a process that a shell started in the background
        # ignores SIGINT) gets SIGTERM, and after 20 SIGKILL, so that the clean-up is the last
        # thing that happens. The group counts as gone only when two looks in a row find
        # nothing: a look can miss a process forked while it reads /proc.
        local started=$SECONDS termed="" empty=0
        # bash's own report of a step that a signal ended ("Killed") is no news here.
        exec 3>&2 2>/dev/null
        while [ "$empty" -lt 2 ]; do
            if group_alive "$RUN_STEP"; then
                empty=0
            else
                empty=$((empty + 1))
            fi
            if [ -z "$termed" ] && [ $((SECONDS - started)) -ge 5 ]; then
                kill -s TERM -- "-$RUN_STEP" 2>/dev/null || true
                termed=1
            fi
            if [ $((SECONDS - started)) -ge 20 ]; then
                kill -s KILL -- "-$RUN_STEP" 2>/dev/null || true
                break
            fi
            sleep 0.2
        done
        wait "$RUN_STEP" || true
        exec 2>&3 3>&-
    fi
    end_run
    printf 'error: %s was interrupted by SIG%s\n' "$(basename "$0")" "$1" >&2
    exit "$2"
}
