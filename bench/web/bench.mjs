// Measures the web page against two hand-written pages in headless Chromium: the floor
// (floor.html, clears the canvas every frame) and a peer (peer.html, the same triangle from a
// vertex buffer). Each run is a fresh browser whose GPU process is already running when the page
// loads; the runs are interleaved round by round, and each ratio is the median of the ratios
// within a round. Prints a Markdown table through bench/report.mjs.
// Usage: node bench.mjs DIST ANCHORS ROUNDS SECONDS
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
import { launchBrowser, removeFolder, serve, temporaryFolder } from "../../tools/browser.mjs";
import { audit } from "../../tools/lighthouse.mjs";
import { printComparison, printLighthouse, printTable } from "../report.mjs";

const here = path.dirname(process.argv[1]);
const { values: mode, positionals } = parseArgs({
    options: { soak: { type: "string" }, hidden: { type: "string" }, compare: { type: "boolean" } },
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
const { dist, anchors, rounds, seconds, minutes, result, tools, variantList } = settings();
let version = "Chromium"; // the browser's own words, once it has started
// A dist/'s files but its notices, which no page asks for; index.html, which its address
// serves, first.
const distFiles = (folder) => fs.readdirSync(folder).filter((f) => f !== "NOTICES.txt")
    .sort((a, b) => (b === "index.html") - (a === "index.html"));
// Each page's files, its first the one its address serves: for the program, all of dist/.
const pages = {
    program: { folder: path.resolve(dist), files: distFiles(dist) },
    floor: { folder: path.resolve(anchors), files: ["floor.html"] },
    peer: { folder: path.resolve(anchors), files: ["peer.html"] },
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

// The resident memory of the browser's GPU process, found among the browser's descendants.
function gpuProcessMiB(browserPid) {
    const processes = [];
    for (const pid of fs.readdirSync("/proc").filter((p) => /^\d+$/.test(p))) {
        try {
            const status = fs.readFileSync(`/proc/${pid}/status`, "utf8");
            processes.push({
                pid: Number(pid),
                parent: Number(status.match(/^PPid:\s+(\d+)/m)[1]),
                rssKiB: Number(status.match(/^VmRSS:\s+(\d+)/m)?.[1] ?? 0),
                gpu: fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes("--type=gpu-process"),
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
    const gpu = processes.find((p) => p.gpu && family.has(p.pid));
    return gpu ? gpu.rssKiB / 1024 : NaN;
}

async function measure(name, port) {
    const workDir = temporaryFolder("spinning-triangle-bench-");
    let browser;
    try {
        // The heap is read after a collection, so it counts what the page keeps, not its litter.
        browser = await launchBrowser("chromium", { workDir, chromiumFlags: ["--js-flags=--expose-gc"] });
        version = await browser.version();
        // Start the GPU process first, from a page of the same site in the same tab, as a
        // visitor's browser has it running already.
        const page = await browser.newPage();
        await page.goto(`http://127.0.0.1:${port}/warm/`);
        await page.evaluateOnNewDocument(countFrames);
        await page.goto(`http://127.0.0.1:${port}/${name}/`);
        await page.waitForFunction(() => window.framesDrawn > 50, { timeout: 60000 });
        // From the arrival of the page's HTML, so that starting the tab's process, which takes
        // as long for every page, does not blur the figure.
        // The floor draws nothing: its first frame is all a visitor sees of it.
        const [first, firstDraw] = await page.evaluate(() => {
            const html = performance.getEntriesByType("navigation")[0].responseStart;
            return [window.firstFrameMs - html, (window.firstDrawMs ?? window.firstFrameMs) - html];
        });
        const sample = async () => ({
            metrics: await page.metrics(),
            ...(await page.evaluate(() => ({ frames: window.framesDrawn, at: performance.now() }))),
        });
        const before = await sample();
        await new Promise((resolve) => setTimeout(resolve, Number(seconds) * 1000));
        const after = await sample();
        await page.evaluate(() => window.collectGarbage());
        const heap = (await page.metrics()).JSHeapUsedSize;
        const frames = after.frames - before.frames;
        return {
            "first clear after the HTML arrived, ms (lower is better)": first,
            "first triangle after the HTML arrived, ms (lower is better)": firstDraw,
            "frames per second (higher is better)": frames / ((after.at - before.at) / 1000),
            "main-thread CPU per frame, ms (lower is better)":
                (after.metrics.TaskDuration - before.metrics.TaskDuration) * 1000 / frames,
            "main-thread CPU per second, ms (lower is better)":
                (after.metrics.TaskDuration - before.metrics.TaskDuration) * 1000 /
                ((after.at - before.at) / 1000),
            "JS heap after a collection, MiB (lower is better)": heap / 1048576,
            "GPU process, MiB (lower is better)": gpuProcessMiB(browser.process().pid),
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
    printComparison(`Headless ${version}; cores: ${os.cpus().length}; runs: ${rounds} of each, ` +
        `${seconds}s of steady state each`, compared, variants[0][0]);
    process.exit(0);
}
const results = { program: [], floor: [], peer: [] };
const audits = {};
try {
    for (let round = 0; round < Number(rounds); round += 1) {
        for (const name of ["program", "floor", "peer"]) {
            results[name].push({ ...sizes(name), ...(await measure(name, server.address().port)) });
        }
    }
    // Lighthouse on each preset, the page and the peer in turn: 5 runs, since one score moves
    // by several points from run to run (one run for a single round, as --quick asks).
    const lighthouseRuns = Number(rounds) > 1 ? 5 : 1;
    for (const preset of ["mobile", "desktop"]) {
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

printTable(`Headless ${version}; cores: ${os.cpus().length}; runs: ${rounds} of each, ` +
    `${seconds}s of steady state each`, results, "pages");
printLighthouse(`Lighthouse in headless ${version}`, audits);
