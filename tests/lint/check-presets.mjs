// The builds' orchestration: every workflow preset of CMakePresets.json builds and tests in its
// own build only (each step's preset belongs to the workflow's configure preset, so its tests run
// in its own folder and report their own counts), a sanitizer build's workflow requires its
// canary, and scripts/test runs every workflow that has a test step, each of a build that requires
// every test group (a preset that leaves groups out, as a contributor's does, is for running by
// hand). Test parallelism is set in one test preset, which every other inherits, and no two
// configure presets build in the same folder.
// Usage: node check-presets.mjs REPOSITORY_ROOT
import fs from "node:fs";
import path from "node:path";

const root = path.resolve(process.argv[2] ?? ".");
const presets = JSON.parse(fs.readFileSync(path.join(root, "CMakePresets.json"), "utf8"));
const failures = [];
const byName = (kind) => new Map((presets[kind] ?? []).map((p) => [p.name, p]));
const kinds = { build: byName("buildPresets"), test: byName("testPresets"), package: byName("packagePresets") };

// A preset's setting that `get` reads, following `inherits` as CMake does: the preset's own
// value, else that of each preset it inherits from, in the order listed, depth first.
function inherited(table, preset, get) {
    if (!preset) {
        return undefined;
    }
    const own = get(preset);
    if (own !== undefined) {
        return own;
    }
    for (const parent of [preset.inherits ?? []].flat()) {
        const value = inherited(table, table.get(parent), get);
        if (value !== undefined) {
            return value;
        }
    }
    return undefined;
}

// A build, test or package preset's configure preset.
function configureOf(preset, table) {
    return inherited(table, preset, (p) => p.configurePreset);
}

const tested = [];
for (const workflow of presets.workflowPresets ?? []) {
    const [first, ...rest] = workflow.steps;
    if (first?.type !== "configure") {
        failures.push(`the workflow ${workflow.name} does not start with its configure step`);
        continue;
    }
    for (const step of rest) {
        const preset = kinds[step.type]?.get(step.name);
        const own = preset && configureOf(preset, kinds[step.type]);
        if (own !== first.name) {
            failures.push(`the workflow ${workflow.name}: its ${step.type} step ${step.name} is of ` +
                `${own ?? "no"} configure preset, not of ${first.name}`);
        }
    }
    if (rest.some((step) => step.type === "test")) {
        tested.push(workflow.name);
    }
}

// A configure preset's cache variable, following `inherits` as CMake does.
function cacheVariable(name, variable) {
    const table = byName("configurePresets");
    const value = inherited(table, table.get(name), (p) => p.cacheVariables?.[variable]);
    return typeof value === "object" ? value.value : value;
}

// A test preset's setting at `keys`, following `inherits`.
function testSetting(preset, keys) {
    return inherited(kinds.test, preset, (p) => keys.reduce((v, k) => v?.[k], p));
}

// The sanitizer canaries that tests/canaries/CMakeLists.txt adds
// (add_test(NAME Canary.sanitizer-...)): a canary step's filter must let one of them through, or
// its step runs nothing and, with noTestsAction, fails for want of a test in every build, the
// sanitized one too.
const canariesFile = path.join(root, "tests", "canaries", "CMakeLists.txt");
const sanitizerCanaries = fs.existsSync(canariesFile)
    ? [...fs.readFileSync(canariesFile, "utf8")
        .matchAll(/add_test\(NAME (Canary\.sanitizer-[\w-]+)/g)].map((m) => m[1])
    : [];
// Whether a test preset's name filter lets the test `name` through (CTest's filters are regular
// expressions, which JavaScript's read alike for the names here).
function runsTest(preset, name) {
    const include = testSetting(preset, ["filter", "include", "name"]);
    const exclude = testSetting(preset, ["filter", "exclude", "name"]);
    return (include === undefined || new RegExp(include).test(name))
        && (exclude === undefined || !new RegExp(exclude).test(name));
}

// A sanitizer build's workflow requires its canary: a test step that runs only the canary, one
// that is there, and fails when there is none (noTestsAction), so a build that has lost its
// sanitizer fails.
for (const workflow of presets.workflowPresets ?? []) {
    const [first, ...rest] = workflow.steps;
    if (cacheVariable(first?.name, "SPINNING_TRIANGLE_SANITIZE") !== "ON") {
        continue;
    }
    const guarded = rest.filter((step) => step.type === "test").some((step) => {
        const preset = kinds.test.get(step.name);
        return /Canary\\?\.sanitizer/.test(testSetting(preset, ["filter", "include", "name"]) ?? "")
            && testSetting(preset, ["execution", "noTestsAction"]) === "error";
    });
    if (!guarded) {
        failures.push(`the workflow ${workflow.name} builds with the sanitizers but has no test ` +
            "step that requires the sanitizer canary");
    }
    for (const step of rest.filter((s) => s.type === "test")) {
        const preset = kinds.test.get(step.name);
        const filter = testSetting(preset, ["filter", "include", "name"]) ?? "";
        if (/Canary\\?\.sanitizer/.test(filter)
            && !sanitizerCanaries.some((name) => runsTest(preset, name))) {
            failures.push(`the workflow ${workflow.name}: its canary step ${step.name} runs no ` +
                `sanitizer canary of tests/canaries/CMakeLists.txt (${sanitizerCanaries.join(", ") ||
                    "none there"})`);
        }
    }
}

// The workflows that scripts/test runs: `workflow NAME` calls (or `run_step workflow NAME`), and
// the names of its loops over workflows.
const script = fs.readFileSync(path.join(root, "scripts", "test"), "utf8");
const run = new Set();
for (const [, name] of script.matchAll(/^\s*(?:run_step\s+)?workflow\s+([\w-]+)/gm)) {
    run.add(name);
}
for (const [, names] of script.matchAll(/^\s*for name in ([\w -]+); do\n\s*(?:step [^\n]*\n\s*)?(?:run_step\s+)?workflow "\$name"/gm)) {
    names.split(/\s+/).filter(Boolean).forEach((name) => run.add(name));
}
for (const name of tested) {
    if (!run.has(name)) {
        failures.push(`scripts/test does not run the workflow ${name}, which has tests`);
    }
}
for (const name of run) {
    const workflow = (presets.workflowPresets ?? []).find((w) => w.name === name);
    if (!workflow) {
        failures.push(`scripts/test runs the workflow ${name}, which CMakePresets.json lacks`);
        continue;
    }
    // A run that reports green must have run every group: its build stops at configure where a
    // group's packages are missing.
    const build = workflow.steps[0]?.name;
    if (tested.includes(name) && cacheVariable(build, "SPINNING_TRIANGLE_REQUIRE_ALL_TESTS") !== "ON") {
        failures.push(`scripts/test runs the workflow ${name}, whose build ${build} does not ` +
            "require every test group (SPINNING_TRIANGLE_REQUIRE_ALL_TESTS), so a missing group " +
            "would pass unseen");
    }
}

// How many tests run at a time is said once: in one test preset, which the others inherit.
const jobsSetters = (presets.testPresets ?? []).filter((p) => p.execution?.jobs !== undefined);
if (jobsSetters.length > 1) {
    failures.push(`test parallelism is set in ${jobsSetters.length} test presets ` +
        `(${jobsSetters.map((p) => p.name).join(", ")}), not once in the one the others inherit`);
}
if (jobsSetters.length > 0) {
    for (const preset of presets.testPresets ?? []) {
        if (!preset.hidden && testSetting(preset, ["execution", "jobs"]) === undefined) {
            failures.push(`the test preset ${preset.name} inherits no execution.jobs from ` +
                `${jobsSetters[0].name}, so it runs its tests one at a time`);
        }
    }
}

// Each configure preset builds in a folder of its own: two in one would overwrite each other's
// cache.
const folders = new Map();
const configureTable = byName("configurePresets");
for (const preset of presets.configurePresets ?? []) {
    if (preset.hidden) {
        continue;
    }
    const folder = inherited(configureTable, preset, (p) => p.binaryDir)
        ?.replaceAll("${presetName}", preset.name);
    if (folder === undefined) {
        continue;
    }
    if (folders.has(folder)) {
        failures.push(`the configure presets ${folders.get(folder)} and ${preset.name} both build ` +
            `in ${folder}`);
    } else {
        folders.set(folder, preset.name);
    }
}
if (failures.length > 0) {
    console.error(failures.map((f) => `FAIL: ${f}`).join("\n"));
    process.exit(1);
}
console.log(`ok: scripts/test runs ${[...run].join(", ")}; each tests in its own build: ${tested.join(", ")}`);
