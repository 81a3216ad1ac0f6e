// Lighthouse's audit of the page (harness/browser/lighthouse.mjs) on one preset: accessibility,
// best practices and SEO must score 100, and performance must have a score, which it has only once
// the page paints something of its own (a page with nothing but a canvas drawn later has none:
// NO_FCP).
// Usage: node lighthouse_test.mjs mobile|desktop DIST TOOLS
import assert from "node:assert/strict";
import path from "node:path";
import { test } from "node:test";
import { removeFolder, serve, temporaryFolder } from "../../harness/browser/browser.mjs";
import { audit, categories } from "../../harness/browser/lighthouse.mjs";

const [preset, dist, tools] = process.argv.slice(2);

test(`Lighthouse on its ${preset} preset`, async () => {
    const workDir = temporaryFolder("spinning-triangle-lighthouse-");
    const server = await serve(path.resolve(dist));
    try {
        const result = await audit(`http://127.0.0.1:${server.address().port}/`, preset, workDir,
            tools);
        console.log(`${preset}: ${JSON.stringify(result.scores)}, first contentful paint ` +
            `${result.firstContentfulPaintMs} ms`);
        assert.equal(result.runtimeError, undefined, "Lighthouse could not audit the page");
        assert.notEqual(result.scores.performance, null, "no performance score");
        const below = categories.slice(1).filter((c) => result.scores[c] !== 100)
            .map((c) => `${c} scores ${result.scores[c]}`);
        assert.deepEqual(below, [], `below 100:\n${result.shortfalls.join("\n")}`);
    } finally {
        server.close();
        removeFolder(workDir);
    }
});
