// The benchmarks' reporter (bench/report.mjs): its median and quartiles, and the ratio column,
// which is the median of the ratios within each round, not the ratio of the medians; a long run's
// growth, from the frame counter's warm and end readings (not its peak), and no figure at all for
// a run of no minutes or one that never took its warm reading.
// Usage: node report_test.mjs
import assert from "node:assert/strict";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { median, printSoak, printTable, printWaits, quantile, readDesktopSoak }
    from "../../bench/report.mjs";

// Numbers of different lengths among them: sorted as text, 10 would come before 2.
test("the median of an odd and of an even count, in any order", () => {
    for (const [values, expected] of [
        [[7], 7],
        [[2, 10, 3], 3],
        [[100, 9, 30, 4], 19.5],
        [[3, 1, 2], 2],
        [[4, 1, 3, 2], 2.5],
        [[10, 10, 1, 1000, 10], 10],
    ]) {
        assert.equal(median(values), expected, `the median of ${values}`);
    }
});

test("the quartiles, between the nearest values", () => {
    for (const [values, q, expected] of [
        [[1, 2, 3, 4, 5], 0.25, 2],
        [[1, 2, 3, 4], 0.25, 1.75],
        [[4, 1, 3, 2], 0.75, 3.25],
        [[9], 0.25, 9],
        [[1, 20, 3, 100], 0.25, 2.5],
        [[1, 20, 3, 100], 0.75, 40],
    ]) {
        assert.equal(quantile(values, q), expected, `the quantile ${q} of ${values}`);
    }
});

test("a ratio is the median of the ratios within a round", (t) => {
    // Round 1: program 2, floor 1 (ratio 2); round 2: 9 and 3 (3); round 3: 4 and 4 (1). The
    // ratios' median is 2; the medians' ratio would be 4 / 3.
    const round = (value) => ({ "frames per second": value });
    const lines = [];
    t.mock.method(console, "log", (line) => lines.push(line));
    printTable("heading", {
        program: [round(2), round(9), round(4)],
        floor: [round(1), round(3), round(4)],
        peer: [round(2), round(9), round(4)],
    }, "programs");
    const row = lines.find((line) => line.startsWith("| frames per second"));
    assert.equal(row, "| frames per second | 4.000 (3.000-6.500) | 3.000 (2.000-3.500) | " +
        "4.000 (3.000-6.500) | 2.000 (1.500-2.500) | 1.000 (1.000-1.000) |");
});

test("a long run's growth is its end less its reading after warming up", (t) => {
    const lines = [];
    t.mock.method(console, "log", (line) => lines.push(line));
    printSoak("heading", { page: { what: "JS heap", unit: "MiB", start: 12, end: 12.5, frames: 900,
        minutes: 2 } });
    assert.equal(lines.at(-1), "| page, 2 min | JS heap, MiB | 12.0 | 12.5 | 0.500 | 900 |");
});

test("a desktop run's growth is its end reading less its warm one, not its peak", (t) => {
    const folder = fs.mkdtempSync(path.join(os.tmpdir(), "report-test-"));
    t.after(() => fs.rmSync(folder, { recursive: true, force: true }));
    const file = path.join(folder, "soak.counter");
    // As bench/frame_counter.cpp writes it; the peak and the warm reading differ from each other
    // and from the end, so that a reader that takes one for another shows another growth.
    fs.writeFileSync(file, "swaps 3600\nfirst_swap_ns 1\nlast_swap_ns 2\nmax_rss_kb 9000\n" +
        "warm_rss_kb 4000\nend_rss_kb 4250\nrenderer llvmpipe (LLVM 15.0.6, 256 bits)\n");
    const lines = [];
    t.mock.method(console, "log", (line) => lines.push(line));
    printSoak("heading", { "desktop program": readDesktopSoak(file, 3) });
    assert.equal(lines.at(-1),
        "| desktop program, 3 min | resident memory, KiB | 4000 | 4250 | 250 | 3600 |");
});

test("a long run of no minutes, or without a reading, is refused", () => {
    const run = { what: "JS heap", unit: "MiB", start: 12, end: 12.5, frames: 900, minutes: 2 };
    for (const [fault, changed, says] of [
        ["no minutes", { minutes: 0 }, /lasted 0 minutes/],
        ["minutes that are no number", { minutes: undefined }, /lasted undefined minutes/],
        ["no warm reading (the counter's -1)", { start: -1 }, /no reading after warming up/],
        ["no end reading", { end: Number.NaN }, /no reading after warming up or at its end/],
    ]) {
        assert.throws(() => printSoak("heading", { page: { ...run, ...changed } }), says, fault);
    }
});

test("the wait for a wrong picture: each fault's row of medians over its rounds", (t) => {
    const lines = [];
    t.mock.method(console, "log", (line) => lines.push(line));
    printWaits({ "yellow-corner": [{ pictures: 6, windowS: 0.2, verdictS: 3 },
        { pictures: 6, windowS: 0.1, verdictS: 1 }, { pictures: 6, windowS: 0.3, verdictS: 2 }] });
    assert.equal(lines.find((line) => line.startsWith("| yellow-corner")),
        "| yellow-corner | 6.000 (6.000-6.000) | 0.200 (0.150-0.250) | 2.000 (1.500-2.500) |");
});
