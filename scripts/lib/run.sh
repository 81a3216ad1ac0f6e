# A run that can be interrupted and leaves nothing behind, as scripts/test makes it. Sourced on
# its own, not through common.sh, which it does not need: by scripts/test and the checks of such
# a run, and by tests/windows/prepare-wine-prefix, for its run_step and at_run_end.
# shellcheck shell=bash

# A run that can be interrupted (scripts/test): begin_run, then each long step through
# run_step. The run keeps its temporary files in a folder of its own, which every step gets as
# TMPDIR (the browsers' profiles, Lighthouse's, the tests' scratch files) and which holds what
# they would write in the home (keep_home_in), and which goes when
# the run ends, however it ends. That folder is in TMPDIR (or /tmp), not in the build tree:
# Chromium keeps a socket a few folders down in TMPDIR, and refuses to start where that path is
# longer than a socket's name may be (107 bytes), as under a checkout's build tree it soon is.
# As it ends, the run also ends what its steps registered with at_run_end (the servers of the
# test wine prefixes, which run without TMPDIR, their sockets in /tmp or /run/user).
# On SIGINT or SIGTERM, whether it reaches this script alone or its whole process group, the
# step under way is stopped, the run ends as above, says in one line that it was interrupted,
# and by what, and exits with 128 and the signal's number.
RUN_TMP=""
RUN_STEP=""
begin_run() {
    RUN_TMP=$(mktemp -d "${TMPDIR:-/tmp}/st-run.XXXXXX")
    export TMPDIR=$RUN_TMP
    # Where at_run_end registers, for the steps and every test that they run.
    export SPINNING_TRIANGLE_RUN_ENDS=$RUN_TMP/ends
    mkdir "$SPINNING_TRIANGLE_RUN_ENDS"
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

# at_run_end COMMAND...: COMMAND runs as the run under way ends, however it ends: for what a
# step leaves running outside the run's folder, whose users kill_users_of finds, such as the
# server of a wine prefix in the build tree, which runs on in a session of its own after a wine
# test was killed. The run under way is the one that exported SPINNING_TRIANGLE_RUN_ENDS, so
# that a test that a step's ctest runs registers with it too; where no run is under way (ctest
# alone), nothing is registered, and the caller's own clean-up is all there is. Each
# registration is a file there, COMMAND a word a line.
at_run_end() {
    local ends=${SPINNING_TRIANGLE_RUN_ENDS:-}
    [ -n "$ends" ] && [ -d "$ends" ] || return 0
    printf '%s\n' "$@" >"$(mktemp "$ends/end.XXXXXX")"
}

# What still runs with the run's folder on its command line first, then what was registered,
# then the folder.
end_run() {
    kill_users_of "$RUN_TMP"
    if [ -n "$RUN_TMP" ]; then
        local end words
        for end in "$RUN_TMP"/ends/end.*; do
            [ -f "$end" ] || continue
            mapfile -t words <"$end"
            [ ${#words[@]} -eq 0 ] || "${words[@]}" || true
        done
        rm -rf "$RUN_TMP"
    fi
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
