// The web page in a browser driven by puppeteer-core through harness/browser/browser.mjs: Chromium
// headless, or Firefox on a private virtual display. The page is served from the built dist/
// folder by a small server in this process, and looked at through the canvas's pixels (judged by
// judge-picture, the desktop tests' own expectation) and the page's own WebGL draw calls, which
// count the frames from outside the program. Each case is a node:test test, run in a browser and
// a server of its own; CTest finds the cases in this file (tests/web/CMakeLists.txt).
// Usage: node --test-name-pattern='^CASE$' page_test.mjs ENGINE DIST TOOLS
//   ENGINE: chromium | firefox; TOOLS: the folder of judge-picture, die-with-parent and
//   on-virtual-display. With SPINNING_TRIANGLE_LIST_CASES=1 every case is skipped, which lists
//   them in the test runner's report.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import { createRequire } from "node:module";
import { test } from "node:test";
import { fileURLToPath, pathToFileURL } from "node:url";
import { launchBrowser, removeFolder, serve, temporaryFolder } from "../../harness/browser/browser.mjs";
import { applyVisitor, visitorLaunch } from "../../harness/browser/visitor.mjs";
import { waitUntil } from "../../harness/browser/wait.mjs";

const [engine, dist, tools] = process.argv.slice(2);
// axe-core, pinned in package-lock.json, run inside the page.
const axeSource = fs.readFileSync(createRequire(import.meta.url).resolve("axe-core/axe.min.js"),
    "utf8");
// What the status line says while the program runs, and after an error.
const runningText = "Running: press Escape or Stop to end it.";
const stoppedWithAnError = "The program stopped with an error; Run again starts it anew.";
const listOnly = process.env.SPINNING_TRIANGLE_LIST_CASES === "1";
const judgePicture = tools ? path.join(tools, "judge-picture") : "";

// How long each kind of wait may take. A deadline only stops a wait that would otherwise never
// end, so each is generous: a loaded machine still gets there, and only a fault pays for it.
// A program's start on a page: the page, the program's download and compile, and its first
// frames or its message; and its start again, after Run again, Back or a reload.
const startPatienceMs = 20000;
// A change on a page already shown: one more frame, a new state on its status line, a new size.
const changePatienceMs = 10000;
// The program's download on a slow line (the cases that act while it loads), and what follows.
const slowLinePatienceMs = 60000;
// xdotool's search for the browser's window, and its key presses there.
const xdotoolPatienceMs = 30000;

// Runs in the page before its own scripts: counts WebGL draw calls (one per frame), keeps the
// drawing buffer, so the canvas can be read back between frames, and notes every state the page
// shows as it changes (statesShown): the status line, the control offered, where the two stand
// on the page (their tops, in CSS pixels, wherever the page is scrolled to: a focus that moves to
// the control scrolls it into view, which moves nothing on the page), and how far the page then
// scrolls sideways.
function instrumentPage() {
    window.drawCalls = 0;
    window.statesShown = [];
    new MutationObserver(() => {
        const status = document.getElementById("status");
        const control = document.getElementById("control");
        // Until page.js has run, the page is still being parsed and styled.
        if (!status?.textContent || !control) {
            return;
        }
        const state = { status: status.textContent,
            control: control.hidden ? "" : control.textContent,
            statusTop: status.getBoundingClientRect().top + scrollY,
            controlTop: control.getBoundingClientRect().top + scrollY,
            overflow: document.documentElement.scrollWidth - innerWidth };
        const last = window.statesShown.at(-1);
        if (!last || last.status !== state.status || last.control !== state.control) {
            window.statesShown.push(state);
        }
    }).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, attributes) {
        if (/webgl/.test(type)) {
            attributes = { ...attributes, preserveDrawingBuffer: true };
        }
        return getContext.call(this, type, attributes);
    };
    const prototypes = [window.WebGLRenderingContext, window.WebGL2RenderingContext]
        .filter(Boolean).map((c) => c.prototype);
    for (const prototype of prototypes) {
        for (const name of ["drawArrays", "drawElements"]) {
            const draw = prototype[name];
            prototype[name] = function (...args) {
                window.drawCalls += 1;
                return draw.apply(this, args);
            };
        }
    }
}

// The frame count and the canvas's pixels, read in one go, so no frame comes between them.
function readCanvas() {
    const canvas = document.getElementById("canvas");
    const copy = document.createElement("canvas");
    copy.width = canvas.width;
    copy.height = canvas.height;
    const context = copy.getContext("2d");
    context.drawImage(canvas, 0, 0);
    const rgba = context.getImageData(0, 0, copy.width, copy.height).data;
    let rgb = "";
    for (let i = 0; i < rgba.length; i += 4) {
        rgb += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    }
    return { draws: window.drawCalls, width: copy.width, height: copy.height, rgb: btoa(rgb) };
}

class PageTest {
    constructor(page, workDir, caseName) {
        this.page = page;
        // The frame that shows the page: the tab's own, or a frame in another page (set then).
        this.frame = null;
        this.workDir = workDir;
        this.caseName = caseName;
        this.problems = []; // console messages, page errors, failed requests
        page.on("console", (m) => this.problems.push(`console ${m.type()}: ${m.text()}`));
        page.on("pageerror", (e) => this.problems.push(`page error: ${e.message}`));
        page.on("requestfailed", (r) => this.problems.push(`request failed: ${r.url()}`));
        this.requests = []; // every URL the page asked for
        this.served = []; // every path the server was asked for
        page.on("request", (r) => this.requests.push(r.url()));
        page.on("response", (r) => {
            if (r.status() >= 400) {
                this.problems.push(`HTTP ${r.status()}: ${r.url()}`);
            }
        });
    }

    get view() {
        return this.frame ?? this.page;
    }

    // The canvas's drawing buffer and its box in CSS pixels: "width,height,box width,box height".
    canvasSize() {
        return this.view.$eval("#canvas", (c) => {
            const box = c.getBoundingClientRect();
            return [c.width, c.height, box.width, box.height].join();
        });
    }

    // The angle the canvas shows, judged from its pixels, and the frames drawn so far.
    async shown() {
        const shot = await this.view.evaluate(readCanvas);
        const ppm = path.join(this.workDir, "canvas.ppm");
        fs.writeFileSync(ppm, Buffer.concat([
            Buffer.from(`P6\n${shot.width} ${shot.height}\n255\n`),
            Buffer.from(shot.rgb, "base64"),
        ]));
        const angle = this.judgedFile(ppm, `the canvas (${shot.width}x${shot.height})`,
            `after ${shot.draws} frames`);
        return { angle, draws: shot.draws };
    }

    // The angle that judge-picture finds in a picture file; a failure that keeps the file, and
    // says which angle it comes closest to and how it differs, if it finds none.
    judgedFile(file, what, when) {
        try {
            return Number(execFileSync(judgePicture, [file], { encoding: "utf8",
                stdio: ["ignore", "pipe", "pipe"] }).trim());
        } catch (error) {
            const kept = path.resolve(`Web.${engine}.${this.caseName}.unexpected` +
                path.extname(file));
            fs.copyFileSync(file, kept);
            const why = String(error.stderr ?? "")
                .replace(/^.*shows no triangle at any angle: /s, "");
            return assert.fail(`${what} shows no triangle at any angle ${when} (${why.trim()}); ` +
                `saved as ${kept}`);
        }
    }

    // The angle that a PNG, as a data URL, shows.
    async judged(dataUrl, name) {
        const png = path.join(this.workDir, `${name}.png`);
        fs.writeFileSync(png, Buffer.from(dataUrl.split(",")[1], "base64"));
        return { angle: this.judgedFile(png, `the ${name}`, "") };
    }

    status() {
        return this.view.$eval("#status", (e) => e.textContent);
    }

    drawCalls() {
        return this.view.evaluate(() => window.drawCalls);
    }

    // Waits until at least `count` frames have been drawn.
    async framesDrawn(count, timeoutMs, what) {
        await waitUntil(async () => (await this.drawCalls()) >= count, timeoutMs, what);
    }

    // Waits for the program's first frame, as it starts.
    firstFrame() {
        return this.framesDrawn(1, startPatienceMs, "a frame");
    }

    // Frame k shows the triangle turned by k - 1 degrees, counter-clockwise.
    async showsItsFrame() {
        const { angle, draws } = await this.shown();
        assert.ok(draws > 0, "the page shows a triangle although no frame was drawn");
        assert.ok(angle === (draws - 1) % 360,
            `after ${draws} frames the canvas shows ${angle} degrees, not ${(draws - 1) % 360}`);
        return { angle, draws };
    }

    // At a pixel ratio of `ratio`, the drawing buffer comes to the device pixels of the window's
    // box, round(256 × ratio) a side, and the next frame is the program's. The box is `box` CSS
    // pixels where given; else as the browser lays it out, which Chromium snaps to whole device
    // pixels (255.994 CSS pixels at 1.1), as many device pixels as the buffer has.
    async followsTheRatio(ratio, box) {
        const side = Math.round(256 * ratio);
        await waitUntil(async () => {
            const [width, height, boxWidth, boxHeight] = (await this.canvasSize()).split(",")
                .map(Number);
            const boxFits = box === undefined
                ? Math.round(boxWidth * ratio) === side && Math.round(boxHeight * ratio) === side
                : boxWidth === box && boxHeight === box;
            return width === side && height === side && boxFits;
        }, changePatienceMs, async () => `a buffer of ${side} by ${side} at a ratio of ${ratio}, for a box ` +
            `of ${box ?? "as many device pixels"} (buffer and box now ${await this.canvasSize()})`);
        const before = await this.drawCalls();
        await this.framesDrawn(before + 1, changePatienceMs, `a frame at ${side} by ${side}`);
        await this.showsItsFrame();
    }

    async framesGoOn(what) {
        const before = await this.showsItsFrame();
        await this.framesDrawn(before.draws + 1, changePatienceMs, `a frame after ${what}`);
        await this.showsItsFrame();
        await this.saysItRuns();
    }

    // What the page says of its state: the status line, as a screen reader hears it (where the
    // engine shows its accessibility tree), the window's name, whether the key hint shows, and
    // the control offered.
    async state() {
        const shown = await this.view.evaluate(() => {
            const window = document.querySelector("#window > *");
            const control = document.getElementById("control");
            return {
                status: document.getElementById("status").textContent,
                name: window.getAttribute("aria-label") ?? window.alt,
                hint: getComputedStyle(document.getElementById("keys")).visibility,
                control: control.hidden ? "" : control.textContent,
            };
        });
        if (engine === "chromium") {
            const tree = await this.page.accessibility.snapshot({ interestingOnly: false,
                includeIframes: true });
            const find = (node) => (node.role === "status" ? node
                : (node.children ?? []).map(find).find(Boolean));
            const texts = (node) => [node.role === "StaticText" ? node.name : "",
                ...(node.children ?? []).map(texts)].join("");
            const heard = find(tree);
            assert.ok(heard, "the accessibility tree has no status line");
            assert.equal(texts(heard), shown.status, "what a screen reader hears of the status line");
        }
        return shown;
    }

    // The state of a running program: the status line says so, the window is named for the
    // triangle, the key hint shows, and Stop is offered.
    async saysItRuns() {
        assert.deepEqual(await this.state(), { status: runningText, name: "The turning triangle",
            hint: "visible", control: "Stop" });
    }

    // The page's window as a picture at its own size: the canvas, or after the end the picture
    // of the last frame.
    async windowPicture() {
        return this.view.evaluate(() => {
            const window = document.querySelector("#window > *");
            const copy = document.createElement("canvas");
            copy.width = window.naturalWidth ?? window.width;
            copy.height = window.naturalHeight ?? window.height;
            copy.getContext("2d").drawImage(window, 0, 0);
            return copy.toDataURL();
        });
    }

    // axe-core with every one of its rules on finds nothing on the page as it is now.
    async noAccessibilityViolation(state) {
        if (!(await this.view.evaluate(() => Boolean(window.axe)))) {
            await this.view.evaluate(axeSource);
        }
        const found = await this.view.evaluate(async () => {
            const rules = window.axe.getRules().map((r) => r.ruleId);
            const result = await window.axe.run(document, { rules: Object.fromEntries(
                rules.map((id) => [id, { enabled: true }])) });
            return result.violations.map((v) => `${v.id}: ${v.help} ` +
                `(${v.nodes.map((n) => `${n.target.join(" ")}: ${n.failureSummary}`).join("; ")})`);
        });
        // The findings go in the message itself, where a canary finds them under node 18 too,
        // whose assertion messages leave the values compared out.
        assert.deepEqual(found, [], `axe-core's findings ${state}: ${found.join("; ")}`);
    }

    quiet() {
        assert.ok(this.problems.length === 0, `the page was not quiet:\n  ${this.problems.join("\n  ")}`);
    }

    // The states the page has shown so far, each as "status | control", in order; and neither the
    // status line nor the control ever moved from where it first stood, nor did the page scroll
    // sideways in any of them.
    async statesShown() {
        const shown = await this.view.evaluate(() => window.statesShown);
        // Less than a pixel is no move: a scrolled page's positions are off by rounding.
        const moved = (key) => shown.filter((s) => Math.abs(s[key] - shown[0][key]) >= 1)
            .map((s) => `${s[key] - shown[0][key]} px at "${s.status}"`);
        assert.deepEqual(moved("statusTop"), [], "the status line moved");
        assert.deepEqual(moved("controlTop"), [], "the control moved");
        assert.deepEqual(shown.filter((s) => s.overflow > 0)
            .map((s) => `${s.overflow} px at "${s.status}"`), [], "the page scrolled sideways");
        return shown.map((s) => `${s.status} | ${s.control}`);
    }
}

// A page that could not start the program says why in its status line, draws nothing, and
// leaves the browser's and the toolchain's own messages on the console.
async function failsToStart(t, why) {
    let text;
    try {
        text = await waitUntil(async () => {
            const now = await t.status();
            return !/^Loading/.test(now) && now;
        }, startPatienceMs, "a message on the page");
    } catch (error) {
        assert.fail(`${error.message}; the console had:\n  ${t.problems.join("\n  ")}`);
    }
    assert.ok(why.test(text), `the page says "${text}"`);
    assert.ok((await t.drawCalls()) === 0, "frames were drawn");
    return text;
}

// A .wasm that is missing or damaged: the page says so in plain words (the toolchain's own go to
// the console), fetched it once (once: a page that fetched it again would only waste the
// visitor's data, and say its message twice), and nothing throws after the message.
function failsToLoadTheWasm(how) {
    return async (t) => {
        const text = await failsToStart(t,
            new RegExp(`^The program could not be loaded: spinning-triangle\\.wasm is ${how}`));
        // A file that the site lacks or serves damaged is the site's to mend: a reload would
        // bring it as it is.
        assert.ok(/this site(, which)? must mend it\.$/.test(text) && !/reload/i.test(text),
            `the page does not say that the site must mend it: "${text}"`);
        assert.ok(!/Aborted|ASSERTIONS|RuntimeError|-s /.test(text), `the page shows the toolchain's words: "${text}"`);
        // A moment for anything that would follow the message (a second fetch, an exception).
        await t.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
        const fetched = t.requests.filter((url) => url.endsWith("/spinning-triangle.wasm"));
        assert.ok(fetched.length === 1, `the .wasm was asked for ${fetched.length} times`);
        const thrown = t.problems.filter((p) => p.startsWith("page error"));
        assert.ok(thrown.length === 0, `something was thrown:\n  ${thrown.join("\n  ")}`);
        assert.ok(t.problems.length > 0, "the console has nothing on the failure");
        assert.deepEqual(await t.state(), { status: text, name: "An empty window",
            hint: "hidden", control: "" });
        await t.noAccessibilityViolation("after a failure");
    };
}

// The page's status line, once it says that the program ended with status 0.
const endedWithZero = /^The program has ended \(exit status 0\)\.$/;

// Frames drawn by a program that started in a new document (after a reload).
async function drawsInANewDocument(t, what) {
    await waitUntil(async () => {
        try {
            return await t.page.evaluate(() => window.beforeTheReload === undefined &&
                window.drawCalls > 0);
        } catch {
            return false; // the old document went away under the call
        }
    }, startPatienceMs, what);
}

// Ends the program and checks, as Escape's case does, that no frame is drawn after the end.
async function endsAndDrawsNoMore(t, end, what) {
    await end();
    await waitUntil(async () => endedWithZero.test(await t.status()), changePatienceMs, `the end after ${what}`);
    const atEnd = await t.drawCalls();
    // A quarter of a second is many animation frames: had the program not ended, it would have
    // drawn in them.
    await t.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 250)));
    const later = await t.drawCalls();
    assert.ok(later === atEnd, `${later - atEnd} frames were drawn after ${what}`);
}

// The faults of a broken deployment, for the server to plant: `damage` maps a file's name to
// "missing" (404), "zeroed" (whole, but its second half overwritten with zeros) or "dropped" (its
// first half sent, then the connection dropped, as a train's does in a tunnel). A module whose
// response ends cleanly but short is not offered: Firefox 140 ESR (Debian 12 before its security
// updates) went down whole when it compiled one as it streamed in, which no page can report.
// `rewrite` maps a file's name to a function that changes its text: a fault of the page's own,
// for a canary.
function planting(damage = {}, rewrite = {}) {
    return (file) => {
        const name = path.basename(file);
        const how = damage[name];
        if (how === "missing") {
            return null;
        }
        if (how === "zeroed") {
            const bytes = fs.readFileSync(file);
            return bytes.fill(0, Math.floor(bytes.length / 2));
        }
        if (how === "dropped") {
            // Each download of the file drops; a HEAD request, with no body to send, is answered.
            const bytes = fs.readFileSync(file);
            return (response) => (response.req.method === "HEAD" ? response.end()
                : response.write(bytes.subarray(0, Math.floor(bytes.length / 2)),
                    () => response.socket.destroy()));
        }
        return rewrite[name]?.(fs.readFileSync(file, "utf8"));
    };
}

// The policy that the page must run under: strict, but for WebAssembly.
const strictPolicy = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'; img-src data:";

// Another page of the site, which a case leaves for and comes back from.
const elsewhere = "<!doctype html><html lang=en><link rel=icon href=data:,><title>Elsewhere</title>" +
    "<p>Elsewhere";
// A page of the site that shows the page in a sandboxed frame (scripts allowed, nothing else):
// the frame's origin is opaque, so it has no session storage and can start no worker, and the
// site lets any origin fetch its files (Access-Control-Allow-Origin), as it must for the frame's
// fetch of the .wasm.
const framing = "<!doctype html><html lang=en><link rel=icon href=data:,><title>Framing</title>" +
    "<iframe sandbox=allow-scripts src=/ width=600 height=700 title=Framed></iframe>";

// pageCase(NAME, [SETTINGS,] BODY): a case, which runs BODY on the page in a browser and a server
// of its own. SETTINGS plant a fault, set the visitor's circumstances (the settings that
// harness/browser/visitor.mjs lists, which refuses any other name; on a slow line the case
// starts once the page's script has run) or say how the case runs: damage (a file of dist/ that
// the server leaves out, zeroes or drops halfway: see planting), rewrite (a file of dist/
// changed as served), policy (a Content-Security-Policy), fromDisk (the page opened as a file),
// sandboxedFrame (the page in a frame, sandboxed with scripts allowed, of another page of the
// site), inPage (a function run in the page before its own scripts, after the instrumentation),
// headful (the browser in a window of its own on a virtual display, its viewport not emulated),
// engines (the engines it runs in; all by default).
function pageCase(name, settings, body) {
    if (body === undefined) {
        [settings, body] = [{}, settings];
    }
    // The case's own settings; the rest are the visitor's, for visitor.mjs.
    const { damage, rewrite, policy, sandboxedFrame, inPage, fromDisk, headful, engines,
        ...visitor } = settings;
    if (engines && !engines.includes(engine)) {
        return;
    }
    test(name, { skip: listOnly }, async () => {
        const workDir = temporaryFolder("spinning-triangle-web-");
        let server;
        let browser;
        // Whatever happens from here on, the work folder, the server and the browser go.
        try {
            // dist/, and another page of the site, with an icon of its own, to leave for.
            server = await serve({ "/": { folder: path.resolve(dist) },
                "/elsewhere": { html: elsewhere }, "/framing": { html: framing } }, {
                alter: planting(damage, rewrite),
                headers: {
                    ...(policy ? { "Content-Security-Policy": policy } : {}),
                    ...(sandboxedFrame ? { "Access-Control-Allow-Origin": "*" } : {}),
                } });
            browser = await launchBrowser(engine, { workDir, tools, headful,
                ...visitorLaunch(visitor) });
            const page = await browser.newPage();
            const t = new PageTest(page, workDir, name);
            // Every path the server was asked for, the browser's own requests (an icon) included.
            server.on("request", (request) => t.served.push(request.url));
            await applyVisitor(page, engine, visitor);
            await page.evaluateOnNewDocument(instrumentPage);
            if (inPage) {
                await page.evaluateOnNewDocument(inPage);
            }
            const site = `http://127.0.0.1:${server.address().port}/`;
            const address = fromDisk
                ? pathToFileURL(path.join(path.resolve(dist), "index.html")).href
                : new URL(sandboxedFrame ? "framing" : "", site).href;
            // On a slow line, from the moment the page's script has run.
            await page.goto(address, { waitUntil: visitor.slowLine ? "domcontentloaded" : "load" });
            if (sandboxedFrame) {
                t.frame = await waitUntil(() => page.frames().find((frame) => frame.url() === site),
                    startPatienceMs, "the page in its frame");
            }
            await body(t);
        } finally {
            await browser?.close();
            server?.close();
            removeFolder(workDir);
        }
    });
}

pageCase("loads", async (t) => {
    // The page's title is the window's, as the program must show it.
    assert.equal(await t.page.title(), "OpenGL glut Sample", "the page's title");
    // The tab's icon is the program's first frame: the triangle upright, drawn at 256 by 256.
    const icon = await t.page.evaluate(() => new Promise((resolve, reject) => {
        const picture = new Image();
        picture.onload = () => {
            const copy = document.createElement("canvas");
            copy.width = copy.height = 256;
            copy.getContext("2d").drawImage(picture, 0, 0, 256, 256);
            resolve(copy.toDataURL());
        };
        picture.onerror = () => reject(new Error("the icon does not load as a picture"));
        picture.src = document.querySelector("link[rel=icon]").href;
    }));
    assert.equal((await t.judged(icon, "icon")).angle, 0, "the angle of the tab's icon");
    await t.firstFrame();
    // At a device pixel ratio of 1, a drawing buffer of 256 by 256 for 256 by 256 CSS pixels.
    assert.equal(await t.canvasSize(), "256,256,256,256", "the canvas's buffer and box");
    await t.showsItsFrame();
    // A good while of running, and the console still has nothing to say.
    await t.framesDrawn(100, startPatienceMs, "100 frames");
    await t.showsItsFrame();
    await t.saysItRuns();
    // Stop is offered only once the program can act on it.
    assert.deepEqual(await t.statesShown(), ["Loading the program… | ", `${runningText} | Stop`]);
    // A finger's target: at least 44 by 44 CSS pixels.
    const [width, height] = await t.page.$eval("#control", (b) => {
        const box = b.getBoundingClientRect();
        return [box.width, box.height];
    });
    assert.ok(width >= 44 && height >= 44, `the button is ${width} by ${height} CSS pixels`);
    await t.noAccessibilityViolation("while it runs");
    t.quiet();
});

pageCase("turns", async (t) => {
    await t.firstFrame();
    const first = await t.showsItsFrame();
    await t.framesDrawn(first.draws + 20, changePatienceMs, "20 more frames");
    const second = await t.showsItsFrame();
    const frames = second.draws - first.draws;
    assert.ok(frames < 360, `${frames} frames between the two looks: too many to tell turns apart`);
    const turned = (second.angle - first.angle + 360) % 360;
    assert.ok(turned === frames % 360,
        `turned ${turned} degrees counter-clockwise in ${frames} frames`);
    t.quiet();
});

// One frame per animation frame, as a desktop's swap paces it: from each animation frame that the
// browser makes to the next, the program draws exactly one frame, so each frame shown is turned
// one degree further than the one before. A loaded machine makes fewer animation frames, not
// frames that jump. (On Emscripten GLUT's own 4 ms timers, three to five frames were drawn for
// each one shown.)
pageCase("one-frame-per-animation-frame", async (t) => {
    await t.firstFrame();
    const counts = await t.page.evaluate(() => new Promise((resolve) => {
        const seen = [];
        const look = () => {
            seen.push(window.drawCalls);
            if (seen.length < 120) {
                requestAnimationFrame(look);
            } else {
                resolve(seen);
            }
        };
        requestAnimationFrame(look);
    }));
    const steps = counts.slice(1).map((count, i) => count - counts[i]);
    const jumps = steps.map((step, i) => [i, step]).filter(([, step]) => step !== 1);
    assert.deepEqual(jumps, [], "animation frames (index, frames drawn since the one before) " +
        "that did not draw exactly one frame");
    await t.showsItsFrame();
    t.quiet();
});

// The GL emulation draws each frame from one temporary vertex buffer, two in turn (its double
// buffering), as under the toolchain's own main loop, not from the next of a ring of 64, a new
// buffer bound every frame; and every frame makes the same WebGL calls. Counted over 120
// animation frames, once the program has drawn its first few frames (which make the buffers).
pageCase("one-temporary-buffer", { inPage: () => {
    window.webGlCalls = 0;
    window.buffersBound = [];
    const names = new WeakMap();
    let named = 0;
    const prototype = WebGLRenderingContext.prototype;
    for (const name of Object.getOwnPropertyNames(prototype)) {
        const call = Object.getOwnPropertyDescriptor(prototype, name).value;
        if (typeof call !== "function" || name === "constructor") {
            continue;
        }
        prototype[name] = function (...args) {
            window.webGlCalls += 1;
            if (name === "bindBuffer" && args[1]) {
                if (!names.has(args[1])) {
                    names.set(args[1], named);
                    named += 1;
                }
                window.buffersBound.push(names.get(args[1]));
            }
            return call.apply(this, args);
        };
    }
} }, async (t) => {
    await t.framesDrawn(5, startPatienceMs, "5 frames");
    const seen = await t.page.evaluate(() => new Promise((resolve) => {
        const calls = [];
        const bound = new Set();
        const look = () => {
            calls.push(window.webGlCalls);
            window.buffersBound.splice(0).forEach((buffer) => bound.add(buffer));
            if (calls.length <= 120) {
                requestAnimationFrame(look);
            } else {
                resolve({ calls, buffers: bound.size });
            }
        };
        window.buffersBound.length = 0;
        requestAnimationFrame(look);
    }));
    const perFrame = seen.calls.slice(1).map((count, i) => count - seen.calls[i]);
    assert.ok(seen.buffers <= 2, `${seen.buffers} buffers bound in 120 frames`);
    assert.deepEqual([...new Set(perFrame)], [perFrame[0]], `WebGL calls a frame: ${perFrame}`);
    console.log(`${perFrame[0]} WebGL calls a frame, ${seen.buffers} buffers bound in 120 frames`);
    t.quiet();
});

// Back to the page from another: the program goes on, in Firefox from its back-forward cache
// (or the case would not try what it is for). Chromium asks for no /favicon.ico then. Firefox does,
// whatever the page does: it forgets a page's icons as the page goes into that cache, and guesses
// at /favicon.ico as it shows the page again, before any listener of the page's could add an icon.
pageCase("back-to-the-page", { inPage: () => {
    addEventListener("pageshow", (event) => {
        window.fromTheCache ||= event.persisted;
    });
} }, async (t) => {
    await t.firstFrame();
    // Firefox keeps no page that is still loading, and may keep none for reasons of its own on a
    // busy machine: so the case leaves a page that has loaded, and goes elsewhere and back up to
    // three times, until Firefox shows it from the cache. A page that Firefox cannot keep there
    // (one with an unload listener, say) fails all three.
    const tries = engine === "firefox" ? 3 : 1;
    for (let attempt = 1; ; attempt += 1) {
        await waitUntil(() => t.page.evaluate(() => document.readyState === "complete"),
            startPatienceMs, "the page's load");
        await t.page.goto(new URL("elsewhere", t.page.url()).href, { waitUntil: "load" });
        // history.back(), not puppeteer's goBack, which waits for a load that a page shown from
        // the cache never has.
        await t.page.evaluate(() => history.back());
        await waitUntil(async () => {
            try {
                return await t.page.evaluate(() => location.pathname === "/" && window.drawCalls > 0);
            } catch {
                return false; // the other page went away under the call
            }
        }, startPatienceMs, "the page again, with its frames");
        if (attempt === tries || await t.page.evaluate(() => window.fromTheCache)) {
            break;
        }
    }
    await t.framesGoOn("Back");
    // A moment for the browser's requests that follow the page's showing.
    await t.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
    const icons = t.served.filter((url) => /favicon/.test(url));
    if (engine === "firefox") {
        assert.ok(await t.page.evaluate(() => window.fromTheCache),
            "Firefox did not show the page again from its back-forward cache");
        // Firefox's guess, which the server answers with a 404 (or which Firefox drops, on a
        // busy machine), is the one thing said.
        t.problems = t.problems.filter((problem) =>
            !/^(HTTP 404|request failed): .*\/favicon\.ico$/.test(problem));
    } else {
        assert.deepEqual(icons, [], "asked for an icon");
    }
    t.quiet();
});

// A second visit of the tab (another page of the site, then this one again) finds the GPU warm
// from the first: the page makes the window's context at once, with no warm-up worker, and runs.
pageCase("second-visit", async (t) => {
    await t.firstFrame();
    await t.page.goto(new URL("elsewhere", t.page.url()).href, { waitUntil: "load" });
    await t.page.goto(new URL("/", t.page.url()).href, { waitUntil: "load" });
    await t.framesDrawn(10, startPatienceMs, "10 frames on the second visit");
    await t.showsItsFrame();
    await t.saysItRuns();
    const workers = t.served.filter((url) => url.endsWith("/warm-up.js"));
    assert.equal(workers.length, 1, "the warm-up worker's script was asked for on both visits");
    t.quiet();
});

// The warm-up worker is there to warm WebGL: on a first visit it makes a WebGL context of its
// own, says that it is done, and only then does the page make the window's context. Seen through
// the worker as the server hands it out, with a note of each context it makes and the note sent
// with its answer, and through the page's Worker, which keeps the answers.
const warmUpSeen = (text) => "(() => { const made = []; " +
    "const getContext = OffscreenCanvas.prototype.getContext; " +
    "OffscreenCanvas.prototype.getContext = function (type, ...rest) { " +
    "const context = getContext.call(this, type, ...rest); " +
    "made.push(`${type}: ${context === null ? 'none' : 'made'}`); return context; }; " +
    "const post = postMessage.bind(self); self.postMessage = (message) => post({ message, made }); })();" +
    text;
pageCase("warm-up-warms-webgl", { rewrite: { "warm-up.js": warmUpSeen }, inPage: () => {
    window.warmUpOrder = [];
    const PageWorker = window.Worker;
    window.Worker = class extends PageWorker {
        constructor(...args) {
            super(...args);
            this.addEventListener("message", (event) =>
                window.warmUpOrder.push("the worker's answer, having asked for " +
                    `${event.data.made.join(", ") || "no context"}`));
        }
    };
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
        if (this.id === "canvas" && !window.warmUpOrder.includes("the window's context")) {
            window.warmUpOrder.push("the window's context");
        }
        return getContext.call(this, type, ...rest);
    };
} }, async (t) => {
    await t.firstFrame();
    await t.saysItRuns();
    assert.deepEqual(await t.page.evaluate(() => window.warmUpOrder), [
        "the worker's answer, having asked for webgl: made", "the window's context"]);
    t.quiet();
});

pageCase("other-keys", async (t) => {
    await t.firstFrame();
    for (const key of ["a", " ", "Enter", "ArrowLeft", "F1", "Shift", "Tab"]) {
        await t.page.keyboard.press(key);
        await t.framesGoOn(`pressing ${key}`);
    }
    t.quiet();
});

// Escape ends the program, and its last frame stays in the window.
pageCase("escape", async (t) => {
    await t.firstFrame();
    await endsAndDrawsNoMore(t, () => t.page.keyboard.press("Escape"), "Escape");
    await t.page.keyboard.press("a");
    assert.deepEqual(await t.state(), { status: "The program has ended (exit status 0).",
        name: "The program's last frame", hint: "hidden", control: "Run again" });
    assert.deepEqual(await t.statesShown(), ["Loading the program… | ", `${runningText} | Stop`,
        "The program has ended (exit status 0). | Run again"]);
    const last = (await t.drawCalls() - 1) % 360;
    const picture = await t.windowPicture();
    const { angle } = await t.judged(picture, "last-frame");
    assert.equal(angle, last, "the angle of the picture left in the window");
    await t.noAccessibilityViolation("after the end");
    t.quiet();
});

// A visitor with only a keyboard: Tab reaches the window, with a focus ring, and Escape ends
// the program; the focus goes to Run again, and Enter starts the program anew.
pageCase("keyboard-alone", async (t) => {
    await t.firstFrame();
    await t.page.keyboard.press("Tab");
    const focus = await t.page.evaluate(() => ({
        id: document.activeElement.id,
        name: document.activeElement.getAttribute("aria-label"),
        ring: getComputedStyle(document.activeElement).outlineStyle,
    }));
    assert.ok(focus.id === "canvas", `Tab reached "${focus.id}", not the window`);
    assert.ok(Boolean(focus.name), "the window has no accessible name");
    assert.ok(focus.ring !== "none", "the focused window shows no focus ring");
    await t.framesGoOn("Tab");
    await endsAndDrawsNoMore(t, () => t.page.keyboard.press("Escape"), "Escape");
    const offered = await t.page.evaluate(() => [document.activeElement.textContent,
        document.getElementById("control").hidden]);
    assert.ok(offered.join() === "Run again,false", `after the end the focus is on "${offered[0]}"`);
    await t.page.evaluate(() => { window.beforeTheReload = true; });
    await t.page.keyboard.press("Enter");
    await drawsInANewDocument(t, "the program to run again");
    await t.framesDrawn(2, startPatienceMs, "frames after Run again");
    await t.showsItsFrame();
    // The focus is on the window again, so Escape reaches the program at once, and the focus
    // ring shows it there, as it showed it on Run again.
    const refocused = await t.page.evaluate(() => ({ id: document.activeElement.id,
        visible: document.activeElement.matches(":focus-visible"),
        ring: getComputedStyle(document.activeElement).outlineStyle }));
    assert.deepEqual(refocused, { id: "canvas", visible: true, ring: "solid" },
        "the focus after Run again");
    await endsAndDrawsNoMore(t, () => t.page.keyboard.press("Escape"), "Escape after Run again");
    t.quiet();
});

// Stop, from the keyboard, ends the program as Escape does, with the same status.
pageCase("stop", async (t) => {
    await t.firstFrame();
    const label = await t.page.$eval("#control", (b) => (b.hidden ? "" : b.textContent));
    assert.ok(label === "Stop", `the page offers "${label}", not Stop`);
    await t.page.focus("#control");
    await endsAndDrawsNoMore(t, () => t.page.keyboard.press("Enter"), "Stop");
    assert.deepEqual(await t.state(), { status: "The program has ended (exit status 0).",
        name: "The program's last frame", hint: "hidden", control: "Run again" });
    t.quiet();
});

// On a slow line the page says that the program is loading, and offers Stop only once the
// program can act on it; Stop pressed the moment it is offered ends the program, with status 0,
// before its first frame or right after it.
pageCase("stop-on-a-slow-line", { engines: ["chromium"], slowLine: true, inPage: () => {
    // Stop, pressed the moment it is offered, from before the page's own scripts run: a look
    // from outside could come after the program had loaded, on a slow machine.
    new MutationObserver(() => {
        const control = document.getElementById("control");
        if (control && !control.hidden && control.textContent === "Stop" && !window.drawsAtStop) {
            window.drawsAtStop = window.drawCalls + 1;
            control.click();
        }
    }).observe(document, { subtree: true, attributes: true, childList: true });
} }, async (t) => {
    await waitUntil(async () => endedWithZero.test(await t.status()), slowLinePatienceMs,
        "the end after Stop");
    const draws = await t.drawCalls();
    assert.ok(draws <= 1, `${draws} frames were drawn after Stop, pressed as soon as offered`);
    assert.ok(await t.page.evaluate(() => window.drawsAtStop > 0), "Stop was never offered");
    assert.deepEqual(await t.statesShown(), ["Loading the program… | ", `${runningText} | Stop`,
        "The program has ended (exit status 0). | Run again"], "the states, Stop only once offered");
    // The window is named for what it shows: no frame, or the one frame drawn.
    assert.equal((await t.state()).name, draws === 0 ? "An empty window"
        : "The program's last frame", `the window's name after ${draws} frames`);
    t.quiet();
});

// Escape while the program loads is answered at once: the loading ends, the program never runs,
// and Run again is offered. The key is pressed the moment the page says it loads, from inside
// the page: a press from outside could come after the program had loaded, on a slow machine.
// (While it loads, the page's own listener is all there is to hear the key.) What the status
// line says right after the key is read in the same task, so "at once" means before anything
// else could run.
pageCase("escape-while-loading", { engines: ["chromium"], slowLine: true, inPage: () => {
    new MutationObserver((_, observer) => {
        const status = document.getElementById("status");
        if (status?.textContent === "Loading the program…") {
            observer.disconnect();
            window.dispatchEvent(new KeyboardEvent("keydown", { key: "Escape" }));
            window.answerToEscape = status.textContent;
        }
    }).observe(document, { subtree: true, childList: true, characterData: true });
} }, async (t) => {
    const stopped = "The program was stopped as it loaded; Run again starts it.";
    assert.equal(await waitUntil(() => t.page.evaluate(() => window.answerToEscape),
        slowLinePatienceMs, "Escape while loading"), stopped, "the status line right after Escape");
    // The rest of the program is not run, however long it would have taken to load: the page
    // goes on until the .wasm's request has ended (its abort, or its last byte, which a slow
    // line takes seconds over).
    await waitUntil(() => t.page.evaluate(() => performance.getEntriesByType("resource")
        .filter((entry) => entry.name.endsWith(".wasm") && entry.responseEnd > 0).length > 0),
    slowLinePatienceMs, "the .wasm's request to end");
    await t.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
    assert.equal(await t.drawCalls(), 0, "frames drawn after Escape while loading");
    assert.deepEqual(await t.statesShown(), ["Loading the program… | ", `${stopped} | Run again`]);
    assert.deepEqual(await t.state(), { status: stopped, name: "An empty window",
        hint: "hidden", control: "Run again" });
    t.quiet();
});

// An error while the program runs (here a draw call that throws) stops its frames: the page says
// so in plain words, its last frame stays, and it offers Run again.
pageCase("error-while-running", async (t) => {
    await t.framesDrawn(10, startPatienceMs, "10 frames");
    await t.page.evaluate(() => {
        for (const name of ["drawArrays", "drawElements"]) {
            WebGLRenderingContext.prototype[name] = () => {
                throw new Error("a planted error");
            };
        }
    });
    await waitUntil(async () => /stopped with an error/.test(await t.status()), changePatienceMs,
        "the page to say that the program stopped");
    // The draw call threw after the frame was cleared: the window shows no frame, and says so.
    assert.deepEqual(await t.state(), { status: stoppedWithAnError,
        name: "An empty window", hint: "hidden", control: "Run again" });
    assert.ok(t.problems.some((p) => p.includes("a planted error")),
        `the console has nothing on the error:\n  ${t.problems.join("\n  ")}`);
    await t.statesShown();
    // Run again, as it says, starts the program anew.
    await t.page.evaluate(() => { window.beforeTheReload = true; });
    await t.page.click("#control");
    await drawsInANewDocument(t, "the program to run again after the error");
    await t.framesDrawn(2, startPatienceMs, "frames after Run again");
    await t.showsItsFrame();
    await t.saysItRuns();
});

// The toolchain's abort (what it calls where the program cannot go on, an assertion or memory
// that runs out) as the runtime gives it to the page: the page says that the program stopped,
// keeps its last frame and offers Run again, and the reason goes to the console.
pageCase("abort", async (t) => {
    await t.framesDrawn(10, startPatienceMs, "10 frames");
    await t.page.evaluate(() => window.Module.onAbort("a planted abort"));
    assert.deepEqual(await t.state(), { status: stoppedWithAnError,
        name: "The program's last frame", hint: "hidden", control: "Run again" });
    assert.ok(t.problems.some((p) => p.includes("a planted abort")),
        `the console has nothing on the abort:\n  ${t.problems.join("\n  ")}`);
});

// After the end, a context that the browser takes away and gives back changes nothing: the end
// is still said, nothing reloads and nothing draws.
pageCase("context-loss-after-the-end", async (t) => {
    await t.firstFrame();
    await endsAndDrawsNoMore(t, () => t.page.keyboard.press("Escape"), "Escape");
    const ended = await t.state();
    const draws = await t.drawCalls();
    // The program's canvas, which the picture of its last frame has taken the place of. The
    // page's own listeners were added first, so they have run once these have.
    await t.page.evaluate(() => {
        window.beforeTheReload = true;
        window.contextEvents = [];
        const canvas = window.Module.canvas;
        for (const type of ["webglcontextlost", "webglcontextrestored"]) {
            canvas.addEventListener(type, () => window.contextEvents.push(type));
        }
        window.loseContext = canvas.getContext("webgl").getExtension("WEBGL_lose_context");
        window.loseContext.loseContext();
    });
    await waitUntil(() => t.page.evaluate(() => window.contextEvents.length === 1),
        changePatienceMs, "the context to be lost");
    await t.page.evaluate(() => window.loseContext.restoreContext());
    await waitUntil(() => t.page.evaluate(() => window.contextEvents.length === 2),
        changePatienceMs, "the context to come back");
    // A moment for a reload that the page would have started.
    await t.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 250)));
    assert.deepEqual(await t.state(), ended, "the page after the context came back");
    assert.equal(await t.page.evaluate(() => window.beforeTheReload), true, "the page reloaded");
    assert.equal(await t.drawCalls(), draws, "frames drawn after the end");
    t.quiet();
});

// At a device pixel ratio of 2 the window stays 256 by 256 CSS pixels, with a drawing buffer of
// 512 by 512 that shows the picture at that size.
pageCase("pixel-ratio-2", { pixelRatio: 2 }, async (t) => {
    await t.firstFrame();
    await t.followsTheRatio(2, 256);
    t.quiet();
});

// The ratio changes while the program runs (a zoom, a move to another screen): the drawing buffer
// follows it each time, back and forth, and the picture stays the program's frame. Firefox only:
// Chromium's emulated ratio (the DevTools protocol's) changes devicePixelRatio but tells the page
// nothing, neither a resolution query's change nor a resize, as a real zoom does.
pageCase("pixel-ratio-changes", { engines: ["firefox"] }, async (t) => {
    await t.firstFrame();
    for (const ratio of [2, 1.5, 1]) {
        await t.page.setViewport({ width: 800, height: 600, deviceScaleFactor: ratio });
        await t.followsTheRatio(ratio, 256);
    }
    t.quiet();
});

// The visitor zooms the page with the browser's own keys, in and out and back (Ctrl and the
// keypad's plus and minus, then Ctrl+0), sent by xdotool to the browser's window on its display:
// each time the pixel ratio changes, and the drawing buffer follows it, one pixel of it to a
// device pixel of the window's 256 by 256 CSS pixels, so the picture stays sharp; and it is still
// the program's frame.
pageCase("zoom", { headful: true }, async (t) => {
    await t.firstFrame();
    const display = t.page.browser().display();
    const ratio = () => t.page.evaluate(() => window.devicePixelRatio);
    const steps = ["ctrl+KP_Add", "ctrl+KP_Add", "ctrl+KP_Subtract", "ctrl+KP_Subtract",
        "ctrl+KP_Subtract", "ctrl+0"];
    const ratios = [await ratio()];
    for (const keys of steps) {
        // The browser's window is found by its process (and any class, since xdotool wants a
        // pattern), not by its title, which xdotool cannot match without a UTF-8 locale (the
        // title holds the browser's own dash). With no window
        // manager the keyboard's focus follows the pointer (the X server's PointerRoot), so the
        // pointer goes over the window first; xdotool's windowfocus cannot be used then: it asks
        // for the focused window, and PointerRoot is none, which ends it with an X error.
        execFileSync("xdotool", ["search", "--sync", "--onlyvisible", "--pid", display.pid,
            "--class", ".", "mousemove", "--window", "%1", "1", "1", "key", "--clearmodifiers", keys],
        { env: { ...process.env, DISPLAY: display.name }, stdio: ["ignore", "ignore", "pipe"],
            timeout: xdotoolPatienceMs });
        const now = await waitUntil(async () => {
            const r = await ratio();
            return r !== ratios.at(-1) && r;
        }, changePatienceMs, `the pixel ratio to change from ${ratios.at(-1)} on ${keys}`);
        ratios.push(now);
        await t.followsTheRatio(now);
    }
    // In, in, out to below 1, and back to 1.
    assert.ok(ratios[1] > 1 && ratios[2] > ratios[1] && ratios[5] < 1 && ratios[6] === 1,
        `the pixel ratios, one a step: ${ratios.join(", ")}`);
    await t.saysItRuns();
    t.quiet();
});

// Where text wraps: with the browser's default font size at 32 pixels, the page's text is 32
// pixels too; and in a viewport 320 CSS pixels wide (a narrow phone, or 400 % zoom of a 1280
// pixel window), whatever the font size, nothing scrolls sideways, in each state the page shows
// as it loads and runs. Where the viewport is narrow from the start, neither the status line
// nor the control moves from one state to the next, though the status line's messages take more
// lines there (reduced motion adds the wait for Start to the states); in the first row it narrows
// while the program runs.
const narrow = { width: 320, height: 640 };
const waitsForStart = "Reduced motion is on, so the triangle waits for Start.";
for (const [name, settings] of [
    ["large-default-font", { defaultFontSize: 32 }],
    ["narrow-screen", { viewport: narrow }],
    ["large-default-font-on-a-narrow-screen", { defaultFontSize: 32, viewport: narrow }],
    ["large-default-font-with-reduced-motion", { defaultFontSize: 32, viewport: narrow,
        reducedMotion: true }],
]) {
    pageCase(name, settings, async (t) => {
        if (settings.reducedMotion) {
            await waitUntil(async () => (await t.status()) === waitsForStart, startPatienceMs,
                "the page to wait for Start");
            await t.page.click("#control");
        }
        await t.firstFrame();
        const sizes = await t.page.evaluate(() => ["keys", "status", "control"].map((id) =>
            parseFloat(getComputedStyle(document.getElementById(id)).fontSize)));
        const fontSize = settings.defaultFontSize ?? 16;
        assert.ok(sizes.every((size) => size >= fontSize), `the text is ${sizes} pixels`);
        if (!settings.viewport) {
            await t.page.setViewport(narrow);
        }
        await waitUntil(() => t.page.evaluate(() => innerWidth === 320), changePatienceMs,
            "a viewport 320 CSS pixels wide");
        const overflow = () => t.page.evaluate(() =>
            document.documentElement.scrollWidth - innerWidth);
        assert.equal(await overflow(), 0, "CSS pixels of sideways scrolling while it runs");
        await t.page.keyboard.press("Escape");
        await waitUntil(async () => endedWithZero.test(await t.status()), changePatienceMs, "the end");
        assert.equal(await overflow(), 0, "CSS pixels of sideways scrolling after the end");
        if (settings.viewport) {
            assert.deepEqual(await t.statesShown(), [
                ...(settings.reducedMotion ? [`${waitsForStart} | Start`] : []),
                "Loading the program… | ", `${runningText} | Stop`,
                "The program has ended (exit status 0). | Run again"]);
        }
        t.quiet();
    });
}

// dist/ looks as the source page does: the computed styles of the page's parts, served from
// dist/ (minified) and from the source folder, are the same, as they are and with the keyboard's
// focus on the window and on the control (the focus ring).
async function shippedAsWritten(t) {
    const styleOf = (selector) => {
        const style = getComputedStyle(document.querySelector(selector));
        return Object.fromEntries([...style].map((name) => [name, style.getPropertyValue(name)]));
    };
    const styles = async (page) => {
        await page.bringToFront();
        const parts = {};
        for (const selector of ["body", "h1", "#window", "#canvas", "#keys", "#status", "#control"]) {
            parts[selector] = await page.evaluate(styleOf, selector);
        }
        // The focus ring shows where the keyboard moved the focus: Tab from the top of the page
        // reaches the window, then the control.
        await page.evaluate(() => document.activeElement?.blur());
        for (const selector of ["#canvas", "#control"]) {
            await page.keyboard.press("Tab");
            assert.ok(await page.evaluate((s) => document.activeElement.matches(s), selector),
                `Tab did not reach ${selector}`);
            parts[`${selector}:focus-visible`] = await page.evaluate(styleOf, selector);
        }
        return parts;
    };
    await t.firstFrame();
    const source = path.join(path.dirname(fileURLToPath(import.meta.url)), "../../src/shell/web");
    const program = (file) => ({ folder: path.resolve(dist), index: file });
    const server = await serve({ "/": { folder: source },
        "/spinning-triangle.js": program("spinning-triangle.js"),
        "/spinning-triangle.wasm": program("spinning-triangle.wasm") });
    try {
        const page = await t.page.browser().newPage();
        await page.evaluateOnNewDocument(instrumentPage);
        await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: "load" });
        await waitUntil(() => page.evaluate(() => window.drawCalls > 0), startPatienceMs,
            "a frame of the source page");
        // The two are the source and dist/, not one of them twice: the source's style sheet
        // has its comments, dist/'s has none.
        const sheet = (shown) => shown.evaluate(() => fetch("page.css").then((r) => r.text()));
        assert.ok((await sheet(page)).includes("/*"), "the source page is not the source");
        assert.ok(!(await sheet(t.page)).includes("/*"), "the shipped page is not dist/");
        assert.deepEqual(await styles(t.page), await styles(page), "dist/ against the source");
        await page.close();
    } finally {
        server.close();
    }
}
pageCase("shipped-as-written", async (t) => {
    await shippedAsWritten(t);
    t.quiet();
});

// The page tests' own guards, each against a fault planted in the page as served, which it must
// find: a second fetch of the .wasm, a contrast that holds at 4.5:1 but not at 7:1 (axe-core
// finds it only with every rule on, color-contrast-enhanced among them), a focus ring of
// another colour in dist/ than in the source.
function pageCanary(name, settings, body, finding) {
    pageCase(name, settings, async (t) => {
        await assert.rejects(body(t), finding);
    });
}
pageCanary("rejects-a-second-fetch-of-the-wasm", { damage: { "spinning-triangle.wasm": "missing" },
    rewrite: { "page.js": (text) => `${text};fetch("spinning-triangle.wasm");` } },
failsToLoadTheWasm("missing"), /the \.wasm was asked for 2 times/);
pageCanary("rejects-a-contrast-below-7-to-1", { rewrite: { "page.css": (text) =>
    `${text}button{color:#777}` } }, async (t) => {
    await t.firstFrame();
    await t.noAccessibilityViolation("while it runs");
}, /color-contrast-enhanced/);
pageCanary("rejects-another-focus-ring-than-the-sources", { rewrite: { "page.css": (text) =>
    text.replace(/#6cf/g, "#6ce") } }, shippedAsWritten, /dist\/ against the source/);

// With reduced motion asked for, nothing moves until the visitor asks: then it runs.
pageCase("reduced-motion", { reducedMotion: true }, async (t) => {
    await waitUntil(async () => /reduced motion/i.test(await t.status()), startPatienceMs,
        "the page to say that it waits");
    await t.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
    assert.ok((await t.drawCalls()) === 0, "frames were drawn before Start");
    assert.deepEqual(await t.state(), {
        status: "Reduced motion is on, so the triangle waits for Start.",
        name: "An empty window until Start", hint: "hidden", control: "Start" });
    // The program is fetched only on Start, so the browser has nothing preloaded to warn of.
    const fetched = t.requests.filter((url) => /spinning-triangle\.(js|wasm)$/.test(url));
    assert.deepEqual(fetched, [], "fetched before Start");
    await t.noAccessibilityViolation("while it waits for Start");
    await t.page.focus("#control");
    await t.page.keyboard.press("Enter");
    await t.framesDrawn(10, startPatienceMs, "frames after Start");
    await t.showsItsFrame();
    await t.saysItRuns();
    // While the program loads after Start, nothing is offered: neither Start again nor Stop.
    assert.deepEqual(await t.statesShown(), [
        "Reduced motion is on, so the triangle waits for Start. | Start",
        "Loading the program… | ", `${runningText} | Stop`]);
    t.quiet();
});

// With reduced motion on, the page's state across Start, Escape and reloads: Escape before Start
// starts nothing; Start runs the program, Escape ends it, and Run again (the visitor's own ask)
// runs it at once in the new page; but a reload after that is a new visit, which waits for Start
// again and fetches nothing of the program until then.
pageCase("reduced-motion-across-reloads", { reducedMotion: true }, async (t) => {
    const waiting = { status: "Reduced motion is on, so the triangle waits for Start.",
        name: "An empty window until Start", hint: "hidden", control: "Start" };
    // The status line alone is polled: state() compares it with what a screen reader hears,
    // which could be read a moment apart while the page changes them.
    await waitUntil(async () => (await t.status()) === waiting.status, startPatienceMs,
        "the page to wait for Start");
    assert.deepEqual(await t.state(), waiting, "the page waiting for Start");
    await t.page.keyboard.press("Escape");
    assert.deepEqual(await t.state(), waiting, "after Escape before Start");
    await t.page.focus("#control");
    await t.page.keyboard.press("Enter");
    await t.framesDrawn(10, startPatienceMs, "frames after Start");
    await t.saysItRuns();
    await endsAndDrawsNoMore(t, () => t.page.keyboard.press("Escape"), "Escape");
    assert.deepEqual(await t.statesShown(), [`${waiting.status} | Start`, "Loading the program… | ",
        `${runningText} | Stop`, "The program has ended (exit status 0). | Run again"]);
    await t.page.evaluate(() => { window.beforeTheReload = true; });
    await t.page.keyboard.press("Enter");
    await drawsInANewDocument(t, "the program to run at once after Run again");
    await t.saysItRuns();
    assert.deepEqual(await t.statesShown(), ["Loading the program… | ", `${runningText} | Stop`],
        "the states after Run again");
    await endsAndDrawsNoMore(t, () => t.page.keyboard.press("Escape"), "Escape after Run again");
    t.requests.length = 0;
    await t.page.reload({ waitUntil: "load" });
    await waitUntil(async () => (await t.status()) === waiting.status, startPatienceMs,
        async () => `the page to wait for Start after a reload (it says "${await t.status()}")`);
    await t.page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 500)));
    assert.deepEqual(await t.state(), waiting, "after the reload");
    assert.equal(await t.drawCalls(), 0, "frames drawn after the reload");
    const fetched = t.requests.filter((url) => /spinning-triangle\.(js|wasm)$/.test(url));
    assert.deepEqual(fetched, [], "fetched after the reload, before Start");
    t.quiet();
});

// The context lost before Start: no Start is offered until it is back, and the page says so;
// then Start is offered again, with no reload, and runs the program.
pageCase("context-loss-before-start", { reducedMotion: true }, async (t) => {
    await waitUntil(async () => /reduced motion/i.test(await t.status()), startPatienceMs,
        "the page to say that it waits");
    await t.page.evaluate(() => {
        window.beforeTheReload = true;
        window.loseContext = document.getElementById("canvas").getContext("webgl")
            .getExtension("WEBGL_lose_context");
        window.loseContext.loseContext();
    });
    await waitUntil(async () => /context was lost/.test(await t.status()), changePatienceMs,
        "the page to say that the context was lost");
    assert.deepEqual(await t.state(), {
        status: "The graphics context was lost; Start is offered again once it is back.",
        name: "An empty window until Start", hint: "hidden", control: "" });
    await t.page.evaluate(() => window.loseContext.restoreContext());
    await waitUntil(async () => (await t.state()).control === "Start", changePatienceMs,
        "Start to be offered again");
    assert.equal(await t.status(), "Reduced motion is on, so the triangle waits for Start.");
    assert.equal(await t.page.evaluate(() => window.beforeTheReload), true, "the page reloaded");
    await t.page.click("#control");
    await t.framesDrawn(10, startPatienceMs, "frames after Start");
    await t.showsItsFrame();
    await t.saysItRuns();
    t.quiet();
});

// Forced colours (a high-contrast theme): the page and the button take the system's colours,
// the button its button colours (ButtonText on ButtonFace, as the browser gives them in this
// theme, not the page's own), and axe-core finds nothing.
pageCase("forced-colours", { forcedColours: true }, async (t) => {
    await t.firstFrame();
    assert.ok(await t.page.evaluate(() => matchMedia("(forced-colors: active)").matches),
        "the browser is not in forced colours");
    const colours = await t.page.evaluate(() => {
        // The system colours as this theme has them, on an element that keeps what it is given.
        const probe = document.createElement("span");
        probe.style.cssText = "forced-color-adjust: none; color: ButtonText; background: ButtonFace";
        document.body.append(probe);
        const of = (element) => {
            const style = getComputedStyle(element);
            return `${style.color} on ${style.backgroundColor}`;
        };
        const system = of(probe);
        probe.remove();
        return { button: of(document.getElementById("control")), system };
    });
    assert.equal(colours.button, colours.system, "the button's colours, against ButtonText on " +
        "ButtonFace");
    await t.noAccessibilityViolation("in forced colours");
    t.quiet();
});

// The key hint and the status line speak of the keys the visitor has. Where no pointer can hover
// and one is coarse (a phone), they speak of Stop, not of a key it has not got; where a coarse
// pointer sits beside one that hovers (a touch-screen laptop, which has a keyboard), of Escape
// and Stop, as on a desktop.
for (const [pointers, hovers, hint, running] of [
    ["phone", false, "Stop ends the program.", "Running: press Stop to end it."],
    ["touch-laptop", true, "Escape or Stop ends the program; other keys do nothing.", runningText],
]) {
    pageCase(pointers === "phone" ? "coarse-pointer" : pointers, { pointers }, async (t) => {
        await t.firstFrame();
        assert.deepEqual(await t.page.evaluate(() => [matchMedia("(any-pointer: coarse)").matches,
            matchMedia("(any-hover: hover)").matches]), [true, hovers],
        "the browser's pointers: any coarse, any that hovers");
        assert.equal(await t.page.$eval("#keys", (k) => k.innerText.trim()), hint);
        assert.equal(await t.status(), running);
        await t.noAccessibilityViolation(`with the pointers of a ${pointers}`);
        t.quiet();
    });
}

// With JavaScript off the page says that the program needs it, offers nothing to press, names
// its window empty, and fetches nothing of the program: neither its script nor its .wasm, which
// only a script could run (the preloads are for where scripts run).
pageCase("javascript-off", { javascriptOff: true }, async (t) => {
    const shown = await t.page.evaluate(() => ({
        text: document.body.innerText.trim().split(/\n+/),
        scripting: matchMedia("(scripting: enabled)").matches,
    }));
    assert.equal(shown.scripting, false, "the browser runs scripts");
    assert.deepEqual(shown.text, ["Spinning triangle",
        "The program needs JavaScript, which is turned off here."], "the page's text");
    assert.deepEqual(await t.state(), { status: "", name: "An empty window", hint: "hidden",
        control: "" });
    assert.equal(await t.page.$eval("#control", (b) => getComputedStyle(b).visibility), "hidden",
        "the control's visibility");
    // A moment for the browser's fetches that follow the load.
    await new Promise((resolve) => setTimeout(resolve, 500));
    const fetched = t.served.filter((url) => /spinning-triangle\.(js|wasm)$|warm-up\.js$/.test(url));
    assert.deepEqual(fetched, [], "fetched with JavaScript off");
    t.quiet();
});

// Under a Trusted Types policy the page runs its two scripts, the program and the warm-up
// worker, through a policy of its own, made once: also where the site names that policy, and so
// allows it once (an engine without Trusted Types runs). Where the site allows no policy, it says
// so in plain words.
for (const [name, names] of [["trusted-types", ""],
    ["trusted-types-naming-the-pages-policy", "; trusted-types spinning-triangle"]]) {
    pageCase(name, { policy: `${strictPolicy}; require-trusted-types-for 'script'${names}` },
        async (t) => {
            await t.framesDrawn(10, startPatienceMs, "10 frames");
            await t.saysItRuns();
            const workers = t.served.filter((url) => url.endsWith("/warm-up.js"));
            assert.equal(workers.length, 1, "the warm-up worker's script was asked for");
            t.quiet();
        });
}
pageCase("trusted-types-without-a-policy", {
    policy: `${strictPolicy}; require-trusted-types-for 'script'; trusted-types 'none'` },
async (t) => {
    const text = await waitUntil(async () => {
        const now = await t.status();
        return !/^Loading/.test(now) && now;
    }, startPatienceMs, "a message on the page, or the program running");
    if (text !== runningText) {
        assert.equal(text, "This site's security policy blocks the program's script.");
        assert.equal(await t.drawCalls(), 0, "frames drawn");
    }
});

// Under a strict Content-Security-Policy that allows WebAssembly, the page runs as ever.
pageCase("strict-policy", { policy: strictPolicy }, async (t) => {
    await t.framesDrawn(10, startPatienceMs, "10 frames");
    await t.showsItsFrame();
    await t.saysItRuns();
    t.quiet();
});

// Where the warm-up worker cannot help, the page makes the window's context itself and runs: a
// policy that forbids workers (the browser reports the refused worker on the console, as it
// should), a sandboxed frame, where no worker can start at all (nor is there session storage
// for the page's notes; Firefox reports the refused worker on the console, Chromium says nothing),
// and a browser whose workers have no OffscreenCanvas (a worker without it, as the server hands
// it out), where the worker says that it is done all the same.
const withoutOffscreenCanvas = (text) => `delete globalThis.OffscreenCanvas;${text}`;
for (const [name, settings, worker] of [
    ["policy-forbids-workers", { policy: `${strictPolicy}; worker-src 'none'` }, "refused"],
    ["in-a-sandboxed-frame", { sandboxedFrame: true }, "none"],
    ["worker-without-offscreen-canvas", { rewrite: { "warm-up.js": withoutOffscreenCanvas } },
        "started"],
]) {
    pageCase(name, settings, async (t) => {
        await t.framesDrawn(10, startPatienceMs, "10 frames");
        await t.showsItsFrame();
        await t.saysItRuns();
        const workers = t.served.filter((url) => url.endsWith("/warm-up.js")).length;
        if (worker === "refused") {
            assert.ok(t.problems.some((p) => /warm-up\.js|worker/i.test(p)),
                `the console has nothing on the refused worker:\n  ${t.problems.join("\n  ")}`);
        } else {
            assert.equal(workers, worker === "started" ? 1 : 0, "the warm-up worker's script was " +
                "asked for");
            t.problems = t.problems.filter((p) => worker !== "none" ||
                !/^page error: Security Error: .* may not load data from .*\/warm-up\.js\.$/.test(p));
            t.quiet();
        }
    });
}

// A policy that forbids WebAssembly: the page says so.
pageCase("policy-forbids-wasm", { policy: strictPolicy.replace(" 'wasm-unsafe-eval'", "") }, async (t) => {
    await failsToStart(t, /security policy forbids WebAssembly/);
});

// The page drops the toolchain's start-up notices from the program's error output (the
// loads case sees a quiet console); any other line must still reach the console.
pageCase("error-output", async (t) => {
    await t.firstFrame();
    const line = "spinning-triangle: a line on the error output";
    await t.page.evaluate((text) => window.Module.printErr(text), line);
    await waitUntil(async () => t.problems.some((p) => p.endsWith(line)), changePatienceMs,
        "the line on the console");
    assert.ok(t.problems.length === 1, `the console has more than the line:\n  ${t.problems.join("\n  ")}`);
});

pageCase("from-disk", { fromDisk: true }, async (t) => {
    const text = await failsToStart(t, /Opened from disk/);
    assert.ok(/scripts\/run --web/.test(text), `the page names no way to serve it: "${text}"`);
});

pageCase("missing-wasm", { damage: { "spinning-triangle.wasm": "missing" } }, failsToLoadTheWasm("missing"));
pageCase("damaged-wasm", { damage: { "spinning-triangle.wasm": "zeroed" } }, failsToLoadTheWasm("damaged"));

pageCase("missing-js", { damage: { "spinning-triangle.js": "missing" } }, async (t) => {
    await failsToStart(t, /^The program could not be loaded: spinning-triangle\.js is missing from this site, which must mend it\.$/);
});

// A connection that drops while the program downloads: the page says that the file could not be
// fetched and that a reload may bring it (not that the site must mend it), draws nothing and
// offers nothing, and nothing is thrown.
for (const file of ["spinning-triangle.wasm", "spinning-triangle.js"]) {
    pageCase(`connection-drops-in-the-${path.extname(file).slice(1)}`, { damage: { [file]: "dropped" } },
        async (t) => {
            const text = `The program could not be loaded: ${file} could not be fetched. ` +
                "Reload to try again.";
            assert.equal(await failsToStart(t, /./), text, "the page's message");
            assert.deepEqual(await t.state(), { status: text, name: "An empty window",
                hint: "hidden", control: "" });
            const thrown = t.problems.filter((p) => p.startsWith("page error"));
            assert.deepEqual(thrown, [], "thrown");
        });
}

// The browser takes the WebGL context away and gives it back: the page says so, then the
// program starts again from its first frame, with nothing on the console, and Escape still
// ends it.
pageCase("context-loss", async (t) => {
    await t.framesDrawn(10, startPatienceMs, "10 frames");
    await t.page.evaluate(() => {
        window.beforeTheReload = true;
        window.loseContext = document.getElementById("canvas").getContext("webgl")
            .getExtension("WEBGL_lose_context");
        window.loseContext.loseContext();
    });
    await waitUntil(async () => /graphics context was lost/.test(await t.status()), changePatienceMs,
        "the page to say that the context was lost");
    // While the context is lost nothing is drawn: 30 animation frames draw no frame.
    const drawnWhileLost = await t.page.evaluate(() => new Promise((resolve) => {
        const before = window.drawCalls;
        let frames = 0;
        const look = () => {
            frames += 1;
            if (frames < 30) {
                requestAnimationFrame(look);
            } else {
                resolve(window.drawCalls - before);
            }
        };
        requestAnimationFrame(look);
    }));
    assert.equal(drawnWhileLost, 0, "frames drawn in 30 animation frames while the context was lost");
    await t.page.evaluate(() => window.loseContext.restoreContext());
    // The page starts the program again in a new document.
    await drawsInANewDocument(t, "the program to start again");
    await t.framesDrawn(20, startPatienceMs, "20 frames after the restart");
    await t.showsItsFrame();
    await t.saysItRuns();
    t.quiet();
    await t.page.keyboard.press("Escape");
    await waitUntil(async () => endedWithZero.test(await t.status()), changePatienceMs,
        "Escape to end the program");
});

// The program ignores every key but Escape, so the browser keeps those keys' own actions:
// Tab and Shift+Tab move the focus off the page, Space scrolls.
pageCase("keys-stay-the-browsers", async (t) => {
    await t.firstFrame();
    await t.page.evaluate(() => {
        window.cancelledKeys = [];
        window.addEventListener("keydown", (event) => {
            if (event.defaultPrevented) {
                window.cancelledKeys.push(event.key);
            }
        });
    });
    for (const key of [" ", "a", "Enter"]) {
        await t.page.keyboard.press(key);
    }
    await t.page.keyboard.down("Shift");
    await t.page.keyboard.press("Tab");
    await t.page.keyboard.up("Shift");
    await t.page.keyboard.press("Tab");
    const cancelled = await t.page.evaluate(() => window.cancelledKeys);
    assert.ok(cancelled.length === 0, `the page kept these keys from the browser: ${cancelled}`);
    await t.framesGoOn("the keys");
    t.quiet();
});

// Without WebGL the page says so, once it has tried to make the window's context (the program
// loads meanwhile, and never runs).
pageCase("no-webgl", { chromiumFlags: ["--disable-webgl"], firefoxPrefs: { "webgl.disabled": true } }, async (t) => {
    await failsToStart(t, /needs WebGL/);
    assert.deepEqual(await t.state(), { status: "The program needs WebGL, which this browser " +
        "does not offer.", name: "An empty window", hint: "hidden", control: "" });
    t.quiet();
});

