# Shared by the scripts in this folder: messages, package installation and a private X server.
# Sourced, not run.

step() { printf '==> %s\n' "$*"; }
die() { printf 'error: %s\n' "$*" >&2; exit 1; }

repo_root() { cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd; }

# Installs the Debian packages among "$@" that are not installed yet, through sudo when not root.
install_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' \
            || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    command -v apt-get >/dev/null || die "apt-get not found; install by hand: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || die "not root and no sudo; install by hand: ${missing[*]}"
        sudo=(sudo)
    fi
    step "installing ${missing[*]}"
    "${sudo[@]}" apt-get update -qq || die "apt-get update failed"
    DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null || die "apt-get install failed for: ${missing[*]}"
}

# What building the program needs.
BUILD_PACKAGES=(g++ make cmake pkg-config freeglut3-dev libgl-dev libglu1-mesa-dev
    libgl1-mesa-dri libglx-mesa0)

# Starts Xvfb on a free display number; sets XVFB_PID and XVFB_DISPLAY (":N").
start_xvfb() {
    local fifo
    fifo=$(mktemp -u) && mkfifo "$fifo" || die "cannot make a fifo"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
    XVFB_PID=$!
    local number=""
    read -r -t 15 number <"$fifo" || true
    rm -f "$fifo"
    [ -n "$number" ] || { kill "$XVFB_PID" 2>/dev/null; die "Xvfb did not start"; }
    XVFB_DISPLAY=":$number"
}

stop_xvfb() {
    if [ -n "${XVFB_PID:-}" ]; then
        kill "$XVFB_PID" 2>/dev/null || true
        wait "$XVFB_PID" 2>/dev/null || true
        XVFB_PID=""
    fi
}
