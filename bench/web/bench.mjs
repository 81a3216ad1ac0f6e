// Measures the web page against two hand-written pages in headless Chromium: the floor
// (floor.html, clears the canvas every frame) and a peer (peer.html, the same triangle from a
// vertex buffer). Each run is a fresh browser whose GPU process is already running when the page
// loads; the runs are interleaved round by round, and each ratio is the median of the ratios
// within a round. Prints a Markdown table through bench/report.mjs.
// Usage: node bench.mjs DIST ANCHORS ROUNDS SECONDS
//        node bench.mjs --soak MINUTES DIST RESULT.json   (the page alone for MINUTES: its JS heap
//        after a collection once it has run 10 s and at the end, and the frames it drew)
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import { launchBrowser, removeFolder, serve, temporaryFolder } from "../../tools/browser.mjs";
import { audit } from "../../tools/lighthouse.mjs";
import { printLighthouse, printTable } from "../report.mjs";

const soak = process.argv[2] === "--soak";
const [dist, anchors, rounds, seconds] = soak
    ? [process.argv[4], path.join(path.dirname(process.argv[1]), "."), 0, 0]
    : process.argv.slice(2);
let version = "Chromium"; // the browser's own words, once it has started
// Each page's files, its first the one its address serves: for the program, all of dist/.
const pages = {
    program: { folder: path.resolve(dist), files: fs.readdirSync(dist).sort((a, b) =>
        (b === "index.html") - (a === "index.html")) },
    floor: { folder: path.resolve(anchors), files: ["floor.html"] },
    peer: { folder: path.resolve(anchors), files: ["peer.html"] },
};
// Each page at /NAME/, and a page that only starts WebGL, to warm the GPU process up.
const routes = {
    "/warm/": { html: "<canvas></canvas><script>document.querySelector('canvas')" +
        ".getContext('webgl').clear(0x4000)</script>" },
};
for (const [name, page] of Object.entries(pages)) {
    routes[`/${name}/`] = { folder: page.folder, index: page.files[0] };
}

// Runs in each page before its scripts: a frame is a clear of the canvas, which every page
// makes once a frame; the time of the first is kept.
function countFrames() {
    // Kept before the page's scripts run: minified code may take the global name gc for its own.
    window.collectGarbage = window.gc;
    window.framesDrawn = 0;
    const clear = WebGLRenderingContext.prototype.clear;
    WebGLRenderingContext.prototype.clear = function (mask) {
        window.framesDrawn += 1;
        if (window.framesDrawn === 1) {
            window.firstFrameMs = performance.now();
        }
        return clear.call(this, mask);
    };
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
        const first = await page.evaluate(() =>
            window.firstFrameMs - performance.getEntriesByType("navigation")[0].responseStart);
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
            "first frame after the HTML arrived, ms (lower is better)": first,
            "frames per second (higher is better)": frames / ((after.at - before.at) / 1000),
            "main-thread CPU per frame, ms (lower is better)":
                (after.metrics.TaskDuration - before.metrics.TaskDuration) * 1000 / frames,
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

const server = await serve(routes);
if (soak) {
    try {
        fs.writeFileSync(process.argv[5], JSON.stringify(await soakPage(Number(process.argv[3]),
            server.address().port)));
    } finally {
        server.close();
    }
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
    // Lighthouse's mobile preset, once for the page and once for the peer.
    for (const name of ["program", "peer"]) {
        const workDir = temporaryFolder("spinning-triangle-bench-");
        try {
            audits[name] = await audit(`http://127.0.0.1:${server.address().port}/${name}/`,
                "mobile", workDir);
        } finally {
            removeFolder(workDir);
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
printLighthouse(`Lighthouse, mobile preset, in headless ${version}`, audits);
