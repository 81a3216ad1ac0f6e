// The web's standard audit of the page: Lighthouse (pinned in package-lock.json), in headless
// Chromium, on its mobile or its desktop preset, for the page's tests and the web benchmark.
import { launchBrowser } from "./browser.mjs";

export const categories = ["performance", "accessibility", "best-practices", "seo"];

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
            [c, lhr.categories[c].score === null ? null
                : Math.round(lhr.categories[c].score * 100)]));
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
            totalBlockingTimeMs: lhr.audits["total-blocking-time"].numericValue ?? null,
            runtimeError: lhr.runtimeError?.code,
            shortfalls,
        };
    } finally {
        await browser.close();
    }
}
