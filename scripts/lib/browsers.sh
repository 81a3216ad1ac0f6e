# node and npm, the pinned npm packages, and the browsers that the page's tests drive: each
# taken from the machine where it has it, installed from Debian where not. Sourced through
# common.sh, after messages.sh, checkout.sh, versions.sh and apt.sh.
# shellcheck shell=bash

# Whether this is Ubuntu, whose archive has no browser package that installs a browser (its
# chromium and firefox are snaps).
on_ubuntu() { [ -r /etc/os-release ] && grep -qx 'ID=ubuntu' /etc/os-release; }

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
