// Measures the web page against three hand-written pages in headless Chromium, or in Firefox on
// a virtual display (--engine firefox --tools TOOLS, the folder of die-with-parent and
// on-virtual-display): the floor (floor.html, clears the canvas every frame), a peer (peer.html,
// the same triangle from a vertex buffer) and a plain page (plain.html, the same in a page of a
// few lines, three WebGL calls a frame). Each run is a fresh browser: the page's first triangle
// there is the cold one (the browser's first WebGL context); then the page is visited again,
// its files cached and the GPU process warm, for the warm first triangle and the steady state,
// where the CPU time of the page's main thread (by Chromium's task durations and by the OS), of
// the GPU process and of the whole browser is counted. Firefox here has no GPU process: it
// composites in its parent process, whose CPU time takes the GPU process's place, and it gives
// no task durations and no heap. The runs are interleaved round by round, and each ratio is the
// median of the ratios within a round. Prints a Markdown table through bench/report.mjs.
// Usage: node bench.mjs [--engine firefox --tools TOOLS] DIST ANCHORS ROUNDS SECONDS
//        node bench.mjs --soak MINUTES DIST RESULT.json   (the page alone for MINUTES: its JS heap
//        after a collection once it has run 10 s and at the end, and the frames it drew)
//        node bench.mjs --hidden SECONDS DIST TOOLS   (frames per second in a visible tab and in a
//        hidden one, in Chromium with its own throttling and with puppeteer's default flags, which
//        turn it off, and in Firefox on a virtual display)
//        node bench.mjs --compare ROUNDS SECONDS BASE=DIST NAME=DIST...   (variants of the page
//        against BASE, round by round; give an unchanged copy of BASE as one of them, the control)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";
import zlib from "node:zlib";
import { launchBrowser, removeFolder, serve, temporaryFolder } from "../../harness/browser/browser.mjs";
import { audit } from "../../harness/browser/lighthouse.mjs";
import { printComparison, printLighthouse, printTable } from "../report.mjs";

const here = path.dirname(process.argv[1]);
const { values: mode, positionals } = parseArgs({
    options: { soak: { type: "string" }, hidden: { type: "string" }, compare: { type: "boolean" },
        engine: { type: "string", default: "chromium" }, tools: { type: "string" } },
    allowPositionals: true,
});
const soak = mode.soak !== undefined;
const hidden = mode.hidden !== undefined;
const compare = mode.compare === true;
// What each way of calling it says, by name: see the usage above.
function settings() {
    if (soak) {
        const [dist, result] = positionals;
        return { dist, anchors: here, rounds: 0, seconds: 0, minutes: mode.soak, result };
    }
    if (hidden) {
        const [dist, tools] = positionals;
        return { dist, anchors: here, rounds: 0, seconds: mode.hidden, tools };
    }
    if (compare) {
        const [rounds, seconds, ...variantArgs] = positionals;
        const variantList = variantArgs.map((arg) => arg.split("="));
        return { dist: variantList[0][1], anchors: here, rounds, seconds, variantList };
    }
    const [dist, anchors, rounds, seconds] = positionals;
    return { dist, anchors, rounds, seconds };
}
const { dist, anchors, rounds, seconds, minutes, result, tools = mode.tools, variantList } =
    settings();
const engine = mode.engine;
if (!["chromium", "firefox"].includes(engine) || (engine === "firefox" && !tools)) {
    console.error("bench.mjs: --engine takes chromium, or firefox with --tools TOOLS");
    process.exit(2);
}
const firefox = engine === "firefox";
let version = engine; // the browser's own words, once it has started
// A dist/'s files but its notices, which no page asks for; index.html, which its address
// serves, first.
const distFiles = (folder) => fs.readdirSync(folder).filter((f) => f !== "NOTICES.txt")
    .sort((a, b) => (b === "index.html") - (a === "index.html"));
// Each page's files, its first the one its address serves: for the program, all of dist/.
const pages = {
    program: { folder: path.resolve(dist), files: distFiles(dist) },
    floor: { folder: path.resolve(anchors), files: ["floor.html"] },
    peer: { folder: path.resolve(anchors), files: ["peer.html"] },
    plain: { folder: path.resolve(anchors), files: ["plain.html"] },
};
// The variants to compare, each a dist/ of its own.
const variants = variantList ?? [];
for (const [name, folder] of variants) {
    pages[name] = { folder: path.resolve(folder), files: distFiles(folder) };
}
// Each page at /NAME/, and a page that only starts WebGL, to warm the GPU process up.
const routes = {
    "/warm/": { html: "<canvas></canvas><script>document.querySelector('canvas')" +
        ".getContext('webgl').clear(0x4000)</script>" },
};
for (const [name, page] of Object.entries(pages)) {
    routes[`/${name}/`] = { folder: page.folder, index: page.files[0] };
}

// Runs in each page before its scripts: a frame is a clear of the canvas, which every page
// makes once a frame; the time of the first is kept, and that of the first draw call, when the
// triangle first shows (the GL emulation compiles its shaders there, after the first clear).
function countFrames() {
    // Kept before the page's scripts run: minified code may take the global name gc for its own.
    window.collectGarbage = window.gc;
    window.framesDrawn = 0;
    const prototype = WebGLRenderingContext.prototype;
    const clear = prototype.clear;
    prototype.clear = function (mask) {
        window.framesDrawn += 1;
        if (window.framesDrawn === 1) {
            window.firstFrameMs = performance.now();
        }
        return clear.call(this, mask);
    };
    for (const name of ["drawArrays", "drawElements"]) {
        const draw = prototype[name];
        prototype[name] = function (...args) {
            window.firstDrawMs ??= performance.now();
            return draw.apply(this, args);
        };
    }
}

// The browser's processes: itself and its descendants, each with its parent, resident memory,
// CPU time (user and system, in clock ticks) and whether it composites (Chromium's GPU process,
// Firefox's parent process), and for each process that shows pages (Chromium's renderers,
// Firefox's content processes) the CPU time of its main thread. The harness's own processes
// that start Firefox, its virtual display among them, are not the browser's.
function browserProcesses(browserPid) {
    const processes = [];
    for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
        try {
            const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
            const cmdline = fs.readFileSync(`/proc/${pid}/cmdline`, "utf8");
            const command = cmdline.split("\0")[0];
            processes.push({
                pid: Number(pid),
                parent: Number(status.match(/^PPid:\s+(\d+)/m)[1]),
                rssKiB: Number(status.match(/^VmRSS:\s+(\d+)/m)?.[1] ?? 0),
                gpu: firefox ? /firefox/.test(command) && !cmdline.includes("-contentproc")
                    : cmdline.includes("--type=gpu-process"),
                harness: /(^|\/)(Xvfb|on-virtual-display|die-with-parent)$/.test(command),
                ticks: ticks(`/proc/${pid}/stat`),
                // A process's main thread is the task of its own id.
                mainThread: cmdline.includes(firefox ? "-isForBrowser" : "--type=renderer")
                    ? ticks(`/proc/${pid}/task/${pid}/stat`) : 0,
            });
        } catch {
            // the process ended while it was read
        }
    }
    const family = new Set([browserPid]);
    for (let grown = true; grown;) {
        grown = false;
        for (const p of processes) {
            if (family.has(p.parent) && !family.has(p.pid)) {
                family.add(p.pid);
                grown = true;
            }
        }
    }
    return processes.filter((p) => family.has(p.pid) && !p.harness);
}
// A process's or a thread's CPU time, user and system, in clock ticks (the stat file's 14th and
// 15th fields, counted after the command's name, which may hold spaces).
function ticks(statFile) {
    const fields = fs.readFileSync(statFile, "utf8").split(") ")[1].split(" ");
    return Number(fields[11]) + Number(fields[12]);
}
const tickMs = 10; // Linux's clock tick, USER_HZ, is 100 a second on every architecture it runs on
// What the browser's processes spent between two looks at them, in ms: the GPU process, the
// whole browser, and the busiest renderer's main thread (the page's: the others idle).
function cpuSpent(before, after) {
    const at = (list, pid) => list.find((p) => p.pid === pid);
    const spent = (key, filter) => after.filter(filter).map((p) => p[key]
        - (at(before, p.pid)?.[key] ?? 0));
    return {
        gpu: spent("ticks", (p) => p.gpu).reduce((a, b) => a + b, 0) * tickMs,
        browser: spent("ticks", () => true).reduce((a, b) => a + b, 0) * tickMs,
        mainThread: Math.max(0, ...spent("mainThread", (p) => p.mainThread > 0)) * tickMs,
    };
}

async function measure(name, port) {
    const workDir = temporaryFolder("spinning-triangle-bench-");
    let browser;
    try {
        // The heap is read after a collection, so it counts what the page keeps, not its litter.
        browser = await launchBrowser(engine, firefox ? { workDir, tools }
            : { workDir, chromiumFlags: ["--js-flags=--expose-gc"] });
        version = await browser.version();
        const page = await browser.newPage();
        await page.evaluateOnNewDocument(countFrames);
        // From the arrival of the page's HTML, so that starting the tab's process, which takes
        // as long for every page, does not blur the figure. The floor draws nothing: its first
        // frame is all a visitor sees of it.
        const firstTriangle = async () => {
            await page.goto(`http://127.0.0.1:${port}/${name}/`);
            // Polled on a timer: puppeteer's default, a poll on every animation frame, would
            // have the browser make frames while a page waits for its GPU, as no visitor's does,
            // and they would slow the GPU process's work for the page down.
            await page.waitForFunction(() => window.framesDrawn > 50,
                { timeout: 60000, polling: 100 });
            return page.evaluate(() => (window.firstDrawMs ?? window.firstFrameMs)
                - performance.getEntriesByType("navigation")[0].responseStart);
        };
        // The browser's first WebGL context: cold. Then another page of the site, and this one
        // again, as a visitor comes back: its files cached, the GPU process warm.
        const cold = await firstTriangle();
        await page.goto(`http://127.0.0.1:${port}/warm/`);
        const warm = await firstTriangle();
        const sample = async () => ({
            metrics: firefox ? {} : await page.metrics(),
            processes: browserProcesses(browser.process().pid),
            ...(await page.evaluate(() => ({ frames: window.framesDrawn, at: performance.now() }))),
        });
        const before = await sample();
        await new Promise((resolve) => setTimeout(resolve, Number(seconds) * 1000));
        const after = await sample();
        const frames = after.frames - before.frames;
        const cpu = cpuSpent(before.processes, after.processes);
        const figures = {
            "first triangle, a fresh browser, ms after the HTML arrived (lower is better)": cold,
            "first triangle, a second visit, ms after the HTML arrived (lower is better)": warm,
            "frames per second (higher is better)": frames / ((after.at - before.at) / 1000),
            ...(firefox ? {} : { "main-thread CPU per frame, Chromium's tasks, ms (lower is better)":
                (after.metrics.TaskDuration - before.metrics.TaskDuration) * 1000 / frames }),
            "main-thread CPU per frame, the OS's figure, ms (lower is better)":
                cpu.mainThread / frames,
            [firefox ? "the parent process's (its compositor's) CPU per frame, ms (lower is better)"
                : "GPU process's CPU per frame, ms (lower is better)"]: cpu.gpu / frames,
            "the whole browser's CPU per frame, ms (lower is better)": cpu.browser / frames,
        };
        if (firefox) {
            return figures;
        }
        await page.evaluate(() => window.collectGarbage());
        const heap = (await page.metrics()).JSHeapUsedSize;
        return {
            ...figures,
            "JS heap after a collection, MiB (lower is better)": heap / 1048576,
            "GPU process, MiB (lower is better)": (after.processes.find((p) => p.gpu)?.rssKiB
                ?? NaN) / 1024,
        };
    } finally {
        await browser?.close();
        removeFolder(workDir);
    }
}

function sizes(name) {
    const { folder, files } = pages[name];
    let raw = 0;
    let gzip = 0;
    for (const file of files) {
        const bytes = fs.readFileSync(path.join(folder, file));
        raw += bytes.length;
        gzip += zlib.gzipSync(bytes, { level: 9 }).length;
    }
    return { "size, bytes (lower is better)": raw, "size gzipped, bytes (lower is better)": gzip };
}

// The page for `minutes`: its heap after a collection at 10 s and at the end, and its frames.
async function soakPage(minutes, port) {
    const workDir = temporaryFolder("spinning-triangle-bench-");
    let browser;
    try {
        browser = await launchBrowser("chromium", { workDir, chromiumFlags: ["--js-flags=--expose-gc"] });
        const page = await browser.newPage();
        await page.evaluateOnNewDocument(countFrames);
        await page.goto(`http://127.0.0.1:${port}/program/`);
        const heapNow = async () => {
            await page.evaluate(() => window.collectGarbage());
            return (await page.metrics()).JSHeapUsedSize / 1048576;
        };
        await new Promise((resolve) => setTimeout(resolve, 10000));
        const start = await heapNow();
        await new Promise((resolve) => setTimeout(resolve, minutes * 60000 - 10000));
        const end = await heapNow();
        const frames = await page.evaluate(() => window.framesDrawn);
        return { what: "JS heap after a collection", unit: "MiB", start, end, frames, minutes };
    } finally {
        await browser?.close();
        removeFolder(workDir);
    }
}

// Frames per second of the page in a visible tab, then in a tab that another one hides.
async function hiddenTab(engine, throttled, port) {
    const workDir = temporaryFolder("spinning-triangle-bench-");
    let browser;
    try {
        browser = await launchBrowser(engine, { workDir, tools, throttled });
        const page = await browser.newPage();
        await page.evaluateOnNewDocument(countFrames);
        await page.goto(`http://127.0.0.1:${port}/program/`);
        await page.waitForFunction(() => window.framesDrawn > 50, { timeout: 60000 });
        const rate = async () => {
            const at = () => page.evaluate(() => [window.framesDrawn, performance.now(),
                document.visibilityState]);
            const before = await at();
            await new Promise((resolve) => setTimeout(resolve, Number(seconds) * 1000));
            const after = await at();
            const fps = (after[0] - before[0]) / ((after[1] - before[1]) / 1000);
            return { fps, state: after[2] };
        };
        const visible = await rate();
        const other = await browser.newPage();
        await other.bringToFront();
        const hiddenRate = await rate();
        return { engine, throttled, visible, hidden: hiddenRate };
    } finally {
        await browser?.close();
        removeFolder(workDir);
    }
}

// The machine's load, which the figures move with: its 1-minute average as the runs begin, and
// again as they end.
const loadAtStart = os.loadavg()[0];
// The browser, in its own words, and how it ran.
const browserName = () => (firefox ? `${version} on a virtual display` : `Headless ${version}`);
const load = () => `load ${loadAtStart.toFixed(1)} at the start, ${os.loadavg()[0].toFixed(1)} ` +
    "at the end";

const server = await serve(routes);
if (hidden) {
    try {
        console.log("| browser | visible tab, frames per second | hidden tab, frames per second |");
        console.log("|---|---|---|");
        for (const [engine, throttled, what] of [["chromium", true, "Chromium, its own settings"],
            ["chromium", false, "Chromium, puppeteer's default flags"],
            ["firefox", true, "Firefox, its own settings"]]) {
            const r = await hiddenTab(engine, throttled, server.address().port);
            console.log(`| ${what} | ${r.visible.fps.toFixed(1)} (${r.visible.state}) | ` +
                `${r.hidden.fps.toFixed(1)} (${r.hidden.state}) |`);
        }
    } finally {
        server.close();
    }
    process.exit(0);
}
if (soak) {
    try {
        fs.writeFileSync(result, JSON.stringify(await soakPage(Number(minutes),
            server.address().port)));
    } finally {
        server.close();
    }
    process.exit(0);
}
if (compare) {
    const compared = Object.fromEntries(variants.map(([name]) => [name, []]));
    try {
        for (let round = 0; round < Number(rounds); round += 1) {
            for (const [name] of variants) {
                const measured = await measure(name, server.address().port);
                compared[name].push({ ...sizes(name), ...measured });
            }
        }
    } finally {
        server.close();
    }
    printComparison(`${browserName()}; cores: ${os.cpus().length}; ${load()}; runs: ` +
        `${rounds} of each, ${seconds}s of steady state each`, compared, variants[0][0]);
    process.exit(0);
}
const results = { program: [], floor: [], peer: [], plain: [] };
const audits = {};
try {
    for (let round = 0; round < Number(rounds); round += 1) {
        for (const name of Object.keys(results)) {
            results[name].push({ ...sizes(name), ...(await measure(name, server.address().port)) });
        }
    }
    // Lighthouse on each preset, the page and the peer in turn: 5 runs, since one score moves
    // by several points from run to run (one run for a single round, as --quick asks). It runs
    // in Chromium only.
    const lighthouseRuns = Number(rounds) > 1 ? 5 : 1;
    for (const preset of firefox ? [] : ["mobile", "desktop"]) {
        audits[preset] = { program: [], peer: [] };
        for (let run = 0; run < lighthouseRuns; run += 1) {
            for (const name of ["program", "peer"]) {
                const workDir = temporaryFolder("spinning-triangle-bench-");
                try {
                    audits[preset][name].push(await audit(
                        `http://127.0.0.1:${server.address().port}/${name}/`, preset, workDir));
                } finally {
                    removeFolder(workDir);
                }
            }
        }
    }
} catch (error) {
    console.error(`bench.mjs: ${error.message}`);
    process.exit(1);
} finally {
    server.close();
}

printTable(`${browserName()}; cores: ${os.cpus().length}; ${load()}; runs: ${rounds} of each, ` +
    `${seconds}s of steady state each`, results, "pages");
if (!firefox) {
    printLighthouse(`Lighthouse in headless ${version}; ${load()}`, audits);
}
