// The one reporter of both benchmarks (scripts/bench, desktop and --web): a Markdown table of
// each measure for the program, the floor and the peer, as the median (lowest-highest) over the
// rounds, and the program's ratio to each of the others within a round, whose runs are back to
// back, so that the machine's drift between rounds cancels.
//
// As a module: printTable(heading, results, what), where results is { program, floor, peer }, each
// an array of one { measure: value } per round; printSoak for a long run. As a command, for the
// desktop benchmark:
//   node report.mjs RESULTS HEADING
// where RESULTS has a line "ROUND NAME FPS FIRST_FRAME_MS MAX_RSS_KB" per run; and for a long run
//   node report.mjs --soak MINUTES FRAME_COUNTER_FILE PAGE_JSON HEADING
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

const names = ["program", "floor", "peer"];

export const median = (values) => {
    const v = [...values].sort((a, b) => a - b);
    return v.length % 2 ? v[(v.length - 1) / 2] : (v[v.length / 2 - 1] + v[v.length / 2]) / 2;
};
const fmt = (x) => (Math.abs(x) >= 100 ? x.toFixed(0)
    : Math.abs(x) >= 10 ? x.toFixed(1) : x.toFixed(3));
const spread = (values) =>
    `${fmt(median(values))} (${fmt(Math.min(...values))}-${fmt(Math.max(...values))})`;

export function printTable(heading, results, what) {
    const row = (measure) => {
        const of = (name) => results[name].map((r) => r[measure]);
        const ratio = (name) =>
            results.program.map((r, i) => r[measure] / results[name][i][measure]);
        return `| ${measure} | ${names.map((n) => spread(of(n))).join(" | ")} | ` +
            `${spread(ratio("floor"))} | ${spread(ratio("peer"))} |`;
    };
    console.log(heading);
    console.log("");
    console.log("| measure | program | floor | peer | program / floor | program / peer |");
    console.log("|---|---|---|---|---|---|");
    for (const measure of Object.keys(results.program[0])) {
        console.log(row(measure));
    }
    console.log("");
    console.log("Each figure: median (lowest-highest) over the runs. Each ratio: the median " +
        `(lowest-highest) of the ratios within one round, whose ${what} run back to back.`);
}

// Lighthouse's view of the page beside the peer's: `audits` is { program, peer }, each with its
// performance score and first contentful paint.
export function printLighthouse(heading, audits) {
    const show = (x) => (x === null || x === undefined ? "none" : fmt(x));
    console.log("");
    console.log(heading);
    console.log("");
    console.log("| measure | program | peer |");
    console.log("|---|---|---|");
    console.log(`| Lighthouse performance score (higher is better) | ${show(audits.program.scores.performance)} | ${show(audits.peer.scores.performance)} |`);
    console.log(`| first contentful paint, ms (lower is better) | ${show(audits.program.firstContentfulPaintMs)} | ${show(audits.peer.firstContentfulPaintMs)} |`);
}

// A long run of each: what it holds after warming up and at the end, and the frames it drew.
// `runs` is { NAME: { what, unit, start, end, frames, minutes } }.
export function printSoak(heading, runs) {
    console.log(heading);
    console.log("");
    console.log("| run | measure | after 10 s | at the end | growth | frames drawn |");
    console.log("|---|---|---|---|---|---|");
    for (const [name, r] of Object.entries(runs)) {
        console.log(`| ${name}, ${r.minutes} min | ${r.what}, ${r.unit} | ${fmt(r.start)} | ` +
            `${fmt(r.end)} | ${fmt(r.end - r.start)} | ${r.frames} |`);
    }
}

// The frame counter's file of a desktop run, as printSoak takes it.
function readDesktopSoak(file, minutes) {
    const v = Object.fromEntries(fs.readFileSync(file, "utf8").split("\n").filter(Boolean)
        .map((line) => [line.split(" ")[0], line.slice(line.indexOf(" ") + 1)]));
    return { what: "resident memory", unit: "KiB", start: Number(v.warm_rss_kb),
        end: Number(v.end_rss_kb), frames: Number(v.swaps), minutes };
}

// The desktop benchmark's results file, as printTable takes it.
function readDesktopResults(file) {
    const results = { program: [], floor: [], peer: [] };
    for (const line of fs.readFileSync(file, "utf8").split("\n").filter(Boolean)) {
        const [, name, fps, first, rss] = line.split(" ");
        results[name].push({
            "frames per second (higher is better)": Number(fps),
            "time to first frame, ms (lower is better)": Number(first),
            "peak resident memory, KiB (lower is better)": Number(rss),
        });
    }
    return results;
}

if (process.argv[1] && pathToFileURL(path.resolve(process.argv[1])).href === import.meta.url) {
    if (process.argv[2] === "--soak") {
        const [, minutes, desktop, page, heading] = process.argv.slice(2);
        printSoak(heading, { "desktop program": readDesktopSoak(desktop, Number(minutes)),
            page: JSON.parse(fs.readFileSync(page, "utf8")) });
    } else {
        const [file, heading] = process.argv.slice(2);
        printTable(heading, readDesktopResults(file), "programs");
    }
}
