# Running a workflow preset of CMakePresets.json step by step. Sourced through common.sh, after
# messages.sh, checkout.sh and versions.sh.
# shellcheck shell=bash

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
