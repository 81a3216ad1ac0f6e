// The one driver of the browsers that this project uses (the page's tests, the web benchmark,
// scripts/run --web): finding Chromium or Firefox, Chromium's command line, a static server for a
// folder (through which the page's tests plant their faults), and starting a browser through
// puppeteer-core, Firefox on a private virtual display (headless, it gets no WebGL from a
// software GL). The visitor's settings (reduced motion, pointers, font size and the rest), as each
// browser takes them, are visitor.mjs's.
//
// As a command:
//   node browser.mjs which chromium|firefox      the browser's path; exits 1 if there is none
//   node browser.mjs serve DIST                  serves DIST on 127.0.0.1, prints the address
//   node browser.mjs screenshot DIST FILE.png    the page's window in headless Chromium, after
//                                                it has drawn for two seconds
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";

// The temporary folders of this process (browser profiles, work folders), removed when it ends,
// however it ends: normally, by an error, or by Ctrl+C or SIGTERM, which would otherwise end node
// without running its finally blocks.
// The browsers are stopped first, so that none writes into its profile while it goes.
const temporaryFolders = new Set();
const browserProcesses = new Set();

export function removeFolder(dir) {
    fs.rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 });
    temporaryFolders.delete(dir);
}

process.on("exit", () => {
    for (const child of browserProcesses) {
        child.kill("SIGKILL");
    }
    [...temporaryFolders].forEach(removeFolder);
});
for (const [signal, number] of [["SIGINT", 2], ["SIGTERM", 15]]) {
    process.on(signal, () => process.exit(128 + number));
}

// A new folder in the system's temporary folder, named PREFIX and a random part, which goes
// when this process ends.
export function temporaryFolder(prefix) {
    const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
    temporaryFolders.add(dir);
    return dir;
}

// Chrome before chromium: Ubuntu's CI runners bring Google Chrome, and their chromium, where
// there is one, cannot start its sandbox there.
const candidates = {
    chromium: ["google-chrome", "google-chrome-stable", "chromium"],
    firefox: ["firefox-esr", "firefox"],
};

// The browser's full path for `engine`, or null. SPINNING_TRIANGLE_CHROMIUM or
// SPINNING_TRIANGLE_FIREFOX, when set, names the only one to take: a path or a command.
export function findBrowser(engine) {
    const setting = process.env[`SPINNING_TRIANGLE_${engine.toUpperCase()}`];
    for (const name of setting ? [setting] : candidates[engine] ?? []) {
        if (path.isAbsolute(name)) {
            if (fs.existsSync(name)) {
                return name;
            }
            continue;
        }
        for (const dir of (process.env.PATH ?? "").split(path.delimiter).filter(Boolean)) {
            const file = path.join(dir, name);
            try {
                fs.accessSync(file, fs.constants.X_OK);
                return file;
            } catch {
                // not in this folder
            }
        }
    }
    return null;
}

// Chromium's command line: WebGL in software through SwiftShader, none of the background traffic
// that a closed network refuses, a profile of its own, and no sandbox only for root, as whom
// Chromium's sandbox cannot run. Users are not root, and keep it.
export function chromiumArgs(profileDir) {
    const args = ["--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--no-first-run",
        "--disable-background-networking", "--disable-component-update", "--disable-sync",
        "--disable-quic", `--user-data-dir=${profileDir}`];
    if (process.getuid?.() === 0) {
        args.push("--no-sandbox");
    }
    return args;
}

const types = { ".html": "text/html", ".css": "text/css", ".js": "text/javascript",
    ".wasm": "application/wasm" };

// Serves folders over HTTP on 127.0.0.1 at a free port; resolves to the server. `routes` maps a
// path prefix to { folder, index } (index.html by default) or to { html } for a page of its own;
// a plain folder serves it at "/". `headers` go with every response (a Content-Security-Policy,
// say). `alter`, when given, is asked for each file it serves: undefined serves the file as it
// is, null answers 404, bytes are served instead of the file's, and a function answers the rest
// itself, given the response once its head is written (the page's tests plant a broken
// deployment's faults through it, a connection that drops in the middle of a file among them).
export function serve(routes, { headers = {}, alter = () => undefined } = {}) {
    const table = typeof routes === "string" ? { "/": { folder: routes } } : routes;
    const prefixes = Object.keys(table).sort((a, b) => b.length - a.length);
    const server = http.createServer((request, response) => {
        const name = new URL(request.url, "http://localhost").pathname;
        const prefix = prefixes.find((p) => name.startsWith(p));
        const route = table[prefix];
        if (route?.html !== undefined) {
            response.writeHead(200, { ...headers, "Content-Type": "text/html" }).end(route.html);
            return;
        }
        const folder = route && path.resolve(route.folder);
        const rest = route && name.slice(prefix.length);
        const file = route && path.join(folder, rest === "" ? route.index ?? "index.html"
            : path.normalize(rest));
        const isFile = file && fs.statSync(file, { throwIfNoEntry: false })?.isFile();
        const altered = isFile ? alter(file) : undefined;
        if (!isFile || !file.startsWith(folder + path.sep) || altered === null) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { ...headers, "Content-Type": types[path.extname(file)] ?? "text/plain" });
        if (typeof altered === "function") {
            altered(response);
            return;
        }
        if (altered !== undefined) {
            response.end(altered);
            return;
        }
        fs.createReadStream(file).pipe(response);
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
}

// Starts `engine` through puppeteer-core; resolves to the browser, whose output so far
// `browser.output()` gives. With `tools` (the folder of die-with-parent and on-virtual-display)
// the browser goes down with this process however it ends, and Firefox gets a private virtual
// display; without them only Chromium, headless, can start. With `headful`, Chromium too has a
// window on a private virtual display, and neither engine's viewport is emulated, so that the
// browser's own zoom sets the page's pixel ratio as on a desktop; `browser.display()` gives the
// display's name and the browser's process, whose windows it is, for the keys a case sends to
// the browser's window (xdotool). With `throttled`, Chromium keeps its own throttling of hidden
// tabs, which puppeteer turns off by default.
export async function launchBrowser(engine, { workDir, tools, chromiumFlags = [],
    firefoxPrefs = {}, throttled = false, headful = false }) {
    const { default: puppeteer } = await import("puppeteer-core");
    const executable = findBrowser(engine);
    if (!executable) {
        throw new Error(`no ${engine} here: ${engine === "chromium"
            ? "install chromium (Debian) or Google Chrome" : "install firefox-esr (Debian) or Firefox"}` +
            ", or name one in SPINNING_TRIANGLE_" + engine.toUpperCase());
    }
    let command = `"${executable}"`;
    const onADisplay = engine === "firefox" || headful;
    const displayFile = path.join(workDir, "display");
    if (onADisplay) {
        if (!tools) {
            throw new Error(`${headful ? "A headful browser" : "Firefox"} needs a virtual ` +
                "display: give the tools' folder");
        }
        // The display's name, as on-virtual-display gives it to the browser, and the process
        // that becomes the browser go to a file.
        const onDisplay = path.join(workDir, "on-display");
        fs.writeFileSync(onDisplay, `#!/bin/sh\nprintf '%s %s\\n' "$DISPLAY" "$$" >"${displayFile}"\n` +
            `exec ${command} "$@"\n`);
        fs.chmodSync(onDisplay, 0o755);
        command = `"${path.join(tools, "on-virtual-display")}" --run -- "${onDisplay}"`;
    }
    if (tools) {
        command = `"${path.join(tools, "die-with-parent")}" ${process.pid} ${command}`;
    }
    const wrapper = path.join(workDir, "browser");
    fs.writeFileSync(wrapper, `#!/bin/sh\nexec ${command} "$@"\n`);
    fs.chmodSync(wrapper, 0o755);
    // Firefox's profile is in the work folder too, not in one of puppeteer's own, which it
    // removes on a close but leaves behind when the process is interrupted.
    const options = engine === "firefox"
        ? { browser: "firefox", headless: false, extraPrefsFirefox: firefoxPrefs,
            userDataDir: path.join(workDir, "profile") }
        : { headless: !headful, args: [...chromiumArgs(path.join(workDir, "profile")), ...chromiumFlags] };
    if (headful) {
        options.defaultViewport = null;
    }
    const ignoreDefaultArgs = throttled ? ["--disable-background-timer-throttling",
        "--disable-backgrounding-occluded-windows", "--disable-renderer-backgrounding"] : [];
    // The browser's own temporary files (Chromium's singleton socket, say) go in the work folder
    // too, so that they go with it.
    const browser = await puppeteer.launch({ executablePath: wrapper, timeout: 60000,
        ignoreDefaultArgs, env: { ...process.env, TMPDIR: workDir }, ...options });
    const child = browser.process();
    if (child) {
        browserProcesses.add(child);
        child.once("exit", () => browserProcesses.delete(child));
    }
    let output = "";
    browser.process()?.stderr?.on("data", (data) => { output += data; });
    browser.process()?.stdout?.on("data", (data) => { output += data; });
    browser.output = () => output;
    browser.display = () => {
        if (!onADisplay) {
            return null;
        }
        const [name, pid] = fs.readFileSync(displayFile, "utf8").trim().split(" ");
        return { name, pid };
    };
    return browser;
}

// The page's window as headless Chromium shows it after two seconds of drawing, as a PNG. The
// browser's own output is printed whenever anything fails, so the reason is never lost.
async function screenshot(dist, file) {
    const workDir = temporaryFolder("spinning-triangle-shot-");
    const server = await serve(dist);
    let browser;
    try {
        browser = await launchBrowser("chromium", { workDir });
        const page = await browser.newPage();
        await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: "load" });
        await new Promise((resolve) => setTimeout(resolve, 2000));
        const canvas = await page.$("#canvas");
        if (!canvas) {
            throw new Error("the page has no window (#canvas)");
        }
        await canvas.screenshot({ path: file });
        console.log(file);
    } catch (error) {
        console.error(browser?.output() ?? "");
        throw error;
    } finally {
        await browser?.close().catch(() => {});
        server.close();
        try {
            removeFolder(workDir);
        } catch (error) {
            console.error(`could not remove ${workDir}: ${error.message}`);
        }
    }
}

async function command([verb, ...args]) {
    if (verb === "which") {
        const found = findBrowser(args[0]);
        if (!found) {
            const setting = process.env[`SPINNING_TRIANGLE_${String(args[0]).toUpperCase()}`];
            console.error(`browser.mjs: no ${args[0]} here` +
                (setting ? ` (SPINNING_TRIANGLE_${args[0].toUpperCase()} names ${setting})` : ""));
            process.exit(1);
        }
        console.log(found);
    } else if (verb === "serve") {
        const server = await serve(args[0]);
        console.log(`http://127.0.0.1:${server.address().port}/`);
    } else if (verb === "screenshot") {
        await screenshot(args[0], path.resolve(args[1]));
    } else {
        console.error("usage: node browser.mjs which ENGINE | serve DIST | screenshot DIST FILE.png");
        process.exit(2);
    }
}

if (process.argv[1] && pathToFileURL(path.resolve(process.argv[1])).href === import.meta.url) {
    command(process.argv.slice(2)).catch((error) => {
        console.error(`browser.mjs: ${error.message}`);
        process.exit(1);
    });
}
