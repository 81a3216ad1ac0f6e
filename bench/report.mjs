// The one reporter of both benchmarks (scripts/bench, desktop and --web): a Markdown table of
// each measure for the program, the floor and the peer, as the median (lowest-highest) over the
// rounds, and the program's ratio to each of the others within a round, whose runs are back to
// back, so that the machine's drift between rounds cancels.
//
// As a module: printTable(heading, results, what), where results is { program, floor, peer, ... }
// (the program first, then each page or program it is held against), each an array of one
// { measure: value } per round; printSoak for a long run. As a command, for the
// desktop benchmark:
//   node report.mjs RESULTS HEADING [WAITS]
// where RESULTS has a line "ROUND NAME FPS FIRST_FRAME_MS MAX_RSS_KB" per run, and WAITS a line
// "ROUND FAULT PICTURES WINDOW_S VERDICT_S" per wait for a picture at a wrong one (printWaits);
// and for a long run
//   node report.mjs --soak MINUTES FRAME_COUNTER_FILE PAGE_JSON HEADING
import fs from "node:fs";
import path from "node:path";
import { pathToFileURL } from "node:url";

// The value at fraction `q` of the sorted values, between the two nearest where it falls between
// them (the quartiles' usual definition, as spreadsheets and R's default compute them).
export const quantile = (values, q) => {
    const v = [...values].sort((a, b) => a - b);
    const at = (v.length - 1) * q;
    const below = Math.floor(at);
    return v[below] + (v[Math.min(below + 1, v.length - 1)] - v[below]) * (at - below);
};
export const median = (values) => quantile(values, 0.5);
const fmt = (x) => (x === null || x === undefined || Number.isNaN(x) ? "none"
    : Math.abs(x) >= 100 ? x.toFixed(0) : Math.abs(x) >= 10 ? x.toFixed(1) : x.toFixed(3));
// A median with its interquartile range.
const spread = (values) => (values.length === 0 ? "none"
    : `${fmt(median(values))} (${fmt(quantile(values, 0.25))}-${fmt(quantile(values, 0.75))})`);

export function printTable(heading, results, what) {
    const names = Object.keys(results);
    const others = names.slice(1);
    const row = (measure) => {
        const of = (name) => results[name].map((r) => r[measure]);
        const ratio = (name) =>
            results.program.map((r, i) => r[measure] / results[name][i][measure]);
        return `| ${measure} | ${names.map((n) => spread(of(n))).join(" | ")} | ` +
            `${others.map((n) => spread(ratio(n))).join(" | ")} |`;
    };
    console.log(heading);
    console.log("");
    console.log(`| measure | ${names.join(" | ")} | ${others.map((n) => `program / ${n}`)
        .join(" | ")} |`);
    console.log(`|---|${names.map(() => "---|").join("")}${others.map(() => "---|").join("")}`);
    for (const measure of Object.keys(results.program[0])) {
        console.log(row(measure));
    }
    console.log("");
    console.log("Each figure: median (interquartile range) over the runs. Each ratio: the " +
        `median (interquartile range) of the ratios within one round, whose ${what} run back to ` +
        "back.");
}

// Variants of one page against the unchanged page, measured round by round: `results` is
// { NAME: [one { measure: value } per round] }, with `base` among the names (and a control, an
// unchanged copy, to show what a ratio is worth).
export function printComparison(heading, results, base) {
    const variants = Object.keys(results).filter((name) => name !== base);
    console.log(heading);
    console.log("");
    console.log(`| measure | ${base} | ${variants.map((v) => `${v} / ${base}`).join(" | ")} |`);
    console.log(`|---|---|${variants.map(() => "---|").join("")}`);
    for (const measure of Object.keys(results[base][0])) {
        const ratio = (name) => results[name].map((r, i) => r[measure] / results[base][i][measure]);
        console.log(`| ${measure} | ${spread(results[base].map((r) => r[measure]))} | ` +
            `${variants.map((v) => spread(ratio(v))).join(" | ")} |`);
    }
    console.log("");
    console.log("The base: median (interquartile range). Each ratio: the median (interquartile " +
        "range) of the ratios within one round, whose pages run back to back.");
}

// Lighthouse's view of the page beside the peer's: `audits` is { PRESET: { program, peer } },
// each an array of runs with the performance score, the first contentful paint and the total
// blocking time.
export function printLighthouse(heading, audits) {
    console.log("");
    console.log(heading);
    console.log("");
    console.log("| preset | measure | program | peer |");
    console.log("|---|---|---|---|");
    const measures = [["performance score (higher is better)", (a) => a.scores.performance],
        ["first contentful paint, ms (lower is better)", (a) => a.firstContentfulPaintMs],
        ["total blocking time, ms (lower is better)", (a) => a.totalBlockingTimeMs]];
    for (const [preset, runs] of Object.entries(audits)) {
        for (const [measure, of] of measures) {
            const show = (name) => spread(runs[name].map(of).filter((x) => x !== null));
            console.log(`| ${preset} | ${measure} | ${show("program")} | ${show("peer")} |`);
        }
    }
    console.log("");
    console.log(`Each: the median (interquartile range) of ${Object.values(audits)[0].program.length} runs.`);
}

// The tests' wait for a picture, at a wrong one: for each fault, the pictures it looked at before
// it gave up, and how long it took. `runs` is { FAULT: [one { pictures, windowS, verdictS } per
// round] }.
export function printWaits(runs) {
    console.log("");
    console.log("The wait for a picture, at a wrong one (the program with the fault planted):");
    console.log("");
    console.log("| fault | pictures looked at | program's start to its window, s | " +
        "window to the wait's verdict, s (lower is better) |");
    console.log("|---|---|---|---|");
    for (const [fault, r] of Object.entries(runs)) {
        console.log(`| ${fault} | ${spread(r.map((x) => x.pictures))} | ` +
            `${spread(r.map((x) => x.windowS))} | ${spread(r.map((x) => x.verdictS))} |`);
    }
    console.log("");
    console.log("Each: the median (interquartile range) over the runs.");
}

// A long run of each: what it holds after warming up and at the end, and the frames it drew.
// `runs` is { NAME: { what, unit, start, end, frames, minutes } }. A run of less than a minute,
// or one without both readings (the frame counter writes -1 for a warm reading it never took, a
// run that did not last 10 s), has no growth to show: it is refused, never a figure.
export function printSoak(heading, runs) {
    for (const [name, r] of Object.entries(runs)) {
        if (!(r.minutes >= 1)) {
            throw new Error(`the long run of the ${name} lasted ${r.minutes} minutes, not one or more`);
        }
        if (!(r.start >= 0) || !(r.end >= 0)) {
            throw new Error(`the long run of the ${name} has no reading after warming up or at ` +
                `its end (${r.start}, ${r.end})`);
        }
    }
    console.log(heading);
    console.log("");
    console.log("| run | measure | after 10 s | at the end | growth | frames drawn |");
    console.log("|---|---|---|---|---|---|");
    for (const [name, r] of Object.entries(runs)) {
        console.log(`| ${name}, ${r.minutes} min | ${r.what}, ${r.unit} | ${fmt(r.start)} | ` +
            `${fmt(r.end)} | ${fmt(r.end - r.start)} | ${r.frames} |`);
    }
}

// The frame counter's file of a desktop run, as printSoak takes it: its warm and end readings of
// the resident memory, not its peak.
export function readDesktopSoak(file, minutes) {
    const v = Object.fromEntries(fs.readFileSync(file, "utf8").split("\n").filter(Boolean)
        .map((line) => [line.split(" ")[0], line.slice(line.indexOf(" ") + 1)]));
    return { what: "resident memory", unit: "KiB", start: Number(v.warm_rss_kb),
        end: Number(v.end_rss_kb), frames: Number(v.swaps), minutes };
}

// The desktop benchmark's results file, as printTable takes it.
// The waits' file, as printWaits takes it.
function readWaits(file) {
    const runs = {};
    for (const line of fs.readFileSync(file, "utf8").split("\n").filter(Boolean)) {
        const [, fault, pictures, windowS, verdictS] = line.split(" ");
        (runs[fault] ??= []).push({ pictures: Number(pictures), windowS: Number(windowS),
            verdictS: Number(verdictS) });
    }
    return runs;
}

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
        const [file, heading, waits] = process.argv.slice(2);
        printTable(heading, readDesktopResults(file), "programs");
        if (waits) {
            printWaits(readWaits(waits));
        }
    }
}
