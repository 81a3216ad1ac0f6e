// Measures the web page against two hand-written pages in headless Chromium: the floor
// (floor.html, clears the canvas every frame) and a peer (peer.html, the same triangle from a
// vertex buffer). Each run is a fresh browser whose GPU process is already running when the page
// loads; the runs are interleaved round by round, and each ratio is the median of the ratios
// within a round. Prints a Markdown table.
// Usage: node bench.mjs DIST ANCHORS CHROMIUM ROUNDS SECONDS
import fs from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";
import puppeteer from "puppeteer-core";
import { chromiumArgs } from "../../tests/web/chromium.mjs";

const [dist, anchors, chromium, rounds, seconds] = process.argv.slice(2);
let version = "Chromium"; // the browser's own words, once it has started
const pages = {
    program: { folder: path.resolve(dist), files: ["index.html", "spinning-triangle.js", "spinning-triangle.wasm"] },
    floor: { folder: path.resolve(anchors), files: ["floor.html"] },
    peer: { folder: path.resolve(anchors), files: ["peer.html"] },
};

// Serves /NAME/FILE from that page's folder.
function serve() {
    const types = { ".html": "text/html", ".js": "text/javascript", ".wasm": "application/wasm" };
    const server = http.createServer((request, response) => {
        const [, name, file = ""] = new URL(request.url, "http://localhost").pathname.split("/");
        if (name === "warm") {
            response.writeHead(200, { "Content-Type": "text/html" });
            response.end("<canvas></canvas><script>document.querySelector('canvas')" +
                ".getContext('webgl').clear(0x4000)</script>");
            return;
        }
        const page = pages[name];
        const wanted = file === "" ? page?.files[0] : file;
        if (!page || !page.files.includes(wanted)) {
            response.writeHead(404).end();
            return;
        }
        response.writeHead(200, { "Content-Type": types[path.extname(wanted)] });
        fs.createReadStream(path.join(page.folder, wanted)).pipe(response);
    });
    return new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(server)));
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
    const profile = fs.mkdtempSync(path.join(os.tmpdir(), "spinning-triangle-bench-"));
    // The heap is read after a collection, so it counts what the page keeps, not its litter.
    const args = [...chromiumArgs(profile), "--js-flags=--expose-gc"];
    let browser;
    try {
        browser = await puppeteer.launch({ executablePath: chromium, headless: true, args });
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
        fs.rmSync(profile, { recursive: true, force: true });
    }
}

const median = (values) => {
    const v = [...values].sort((a, b) => a - b);
    return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const fmt = (x) => (Math.abs(x) >= 100 ? x.toFixed(0) : Math.abs(x) >= 10 ? x.toFixed(1) : x.toFixed(3));
const spread = (values) => `${fmt(median(values))} (${fmt(Math.min(...values))}-${fmt(Math.max(...values))})`;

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

const server = await serve();
const results = { program: [], floor: [], peer: [] };
try {
    for (let round = 0; round < Number(rounds); round += 1) {
        for (const name of ["program", "floor", "peer"]) {
            results[name].push({ ...sizes(name), ...(await measure(name, server.address().port)) });
        }
    }
} finally {
    server.close();
}

const row = (metric) => {
    const of = (name) => results[name].map((r) => r[metric]);
    const ratio = (name) => results.program.map((r, i) => r[metric] / results[name][i][metric]);
    return `| ${metric} | ${spread(of("program"))} | ${spread(of("floor"))} | ${spread(of("peer"))} | ` +
        `${spread(ratio("floor"))} | ${spread(ratio("peer"))} |`;
};
console.log(`Headless ${version}; cores: ${os.cpus().length}; runs: ${rounds} of each, ` +
    `${seconds}s of steady state each`);
console.log("");
console.log("| measure | program | floor | peer | program / floor | program / peer |");
console.log("|---|---|---|---|---|---|");
for (const metric of Object.keys(results.program[0])) {
    console.log(row(metric));
}
console.log("");
console.log("Each figure: median (lowest-highest) over the runs. Each ratio: the median " +
    "(lowest-highest) of the ratios within one round, whose pages run back to back.");
