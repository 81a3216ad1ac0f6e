# Installing Debian packages: apt-get in the foreground with its progress shown, after a wait
# for another package manager that holds apt's locks (their holders read from /proc/locks).
# Sourced through common.sh, after messages.sh.
# shellcheck shell=bash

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
