// The command line that Chromium gets wherever this project drives it (the page's tests, the web
// benchmark): WebGL in software through SwiftShader, none of the background traffic that a
// closed network refuses, a profile of its own, and no sandbox only for root, as whom Chromium's
// sandbox cannot run. Users are not root, and keep it.
export function chromiumArgs(profileDir) {
    const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-quic", `--user-data-dir=${profileDir}`];
    if (process.getuid?.() === 0) {
        args.push("--no-sandbox");
    }
    return args;
}
