// The web's standard audit of the page: Lighthouse (pinned in package-lock.json), in headless
// Chromium, on its mobile or its desktop preset. As a test, accessibility, best practices and
// SEO must score 100, and performance must have a score, which it has only once the page paints
// something of its own (a page with nothing but a canvas drawn later has none: NO_FCP).
// Usage: node lighthouse.mjs mobile|desktop DIST [TOOLS]
//   As a module, audit(url, preset, workDir, tools) gives the scores and the first contentful
//   paint, for the web benchmark.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { launchBrowser, serve } from "./browser.mjs";

const categories = ["performance", "accessibility", "best-practices", "seo"];

// Scores (0 to 100, or null where Lighthouse gave none), the first contentful paint in ms, and
// the audits that fell short, of `url` on the preset.
export async function audit(url, preset, workDir, tools) {
    const { default: lighthouse } = await import("lighthouse");
    const config = preset === "desktop"
        ? (await import("lighthouse/core/config/desktop-config.js")).default
        : undefined;
    const browser = await launchBrowser("chromium", { workDir, tools });
    try {
        const port = Number(new URL(browser.wsEndpoint()).port);
        const { lhr } = await lighthouse(url, { port, output: "json", logLevel: "error",
            onlyCategories: categories }, config);
        const scores = Object.fromEntries(categories.map((c) =>
            [c, lhr.categories[c].score === null ? null : Math.round(lhr.categories[c].score * 100)]));
        const shortfalls = [];
        for (const c of categories.slice(1)) {
            for (const ref of lhr.categories[c].auditRefs.filter((r) => r.weight > 0)) {
                const a = lhr.audits[ref.id];
                if (a.score !== null && a.score < 1) {
                    shortfalls.push(`${c}: ${a.id}: ${a.title}`);
                }
            }
        }
        return {
            scores,
            firstContentfulPaintMs: lhr.audits["first-contentful-paint"].numericValue ?? null,
            runtimeError: lhr.runtimeError?.code,
            shortfalls,
        };
    } finally {
        await browser.close();
    }
}

async function main() {
    const [preset, dist, tools] = process.argv.slice(2);
    const workDir = fs.mkdtempSync(path.join(os.tmpdir(), "spinning-triangle-lighthouse-"));
    const server = await serve(path.resolve(dist));
    try {
        const result = await audit(`http://127.0.0.1:${server.address().port}/`, preset, workDir, tools);
        console.log(`${preset}: ${JSON.stringify(result.scores)}, first contentful paint ` +
            `${result.firstContentfulPaintMs} ms`);
        const failures = [];
        if (result.runtimeError) {
            failures.push(`Lighthouse could not audit the page: ${result.runtimeError}`);
        }
        if (result.scores.performance === null) {
            failures.push("no performance score");
        }
        for (const c of categories.slice(1)) {
            if (result.scores[c] !== 100) {
                failures.push(`${c} scores ${result.scores[c]}, not 100`);
            }
        }
        if (failures.length > 0) {
            console.error([...failures, ...result.shortfalls].map((f) => `FAIL: ${f}`).join("\n"));
            process.exit(1);
        }
        console.log(`ok: ${preset}`);
    } finally {
        server.close();
        fs.rmSync(workDir, { recursive: true, force: true });
    }
}

if (process.argv[1] && pathToFileURL(path.resolve(process.argv[1])).href === import.meta.url) {
    main().catch((error) => {
        console.error(`FAIL: ${error.message}`);
        process.exit(1);
    });
}
