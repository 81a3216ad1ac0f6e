// harness/browser/browser.mjs interrupted in its first moments, as a Ctrl+C or a SIGTERM just after
// `scripts/run --web` starts its screenshot (or a page test its browser) reaches it: the command
// ends with 128 plus the signal's number and leaves nothing behind, neither a process (the
// browser runs in a process group of its own, which the signal does not reach) nor anything in
// the TMPDIR it was started with. Each case signals it at another moment: as its work folder is
// made, while its browser starts and writes its profile (a stand-in that never answers, so that
// the launch is still under way), and once Chromium itself runs.
// Usage: node interrupted_launch_test.mjs
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";
import { fileURLToPath } from "node:url";
import { waitUntil } from "../../harness/browser/wait.mjs";

const driver = fileURLToPath(new URL("../../harness/browser/browser.mjs", import.meta.url));
// How long a case waits for the moment it signals at, and then for everything to be gone.
const momentMs = 60000;
const goneMs = 30000;

// The processes whose command line names `folder` (a browser names its profile there).
function usersOf(folder) {
    const pids = [];
    for (const pid of fs.readdirSync("/proc").filter((name) => /^\d+$/.test(name))) {
        try {
            if (fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").includes(folder)
                && !/^\S+ \S+ Z/.test(fs.readFileSync(`/proc/${pid}/stat`, "utf8").replace(/\(.*\)/s, "()"))) {
                pids.push(Number(pid));
            }
        } catch {
            // gone while it was read
        }
    }
    return pids;
}

// A browser that starts and never answers: it keeps writing in its profile, as a browser does as
// it starts, and says where it runs.
function standIn(folder) {
    const file = path.join(folder, "stand-in-browser");
    fs.writeFileSync(file, `#!/bin/sh
for argument; do case $argument in --user-data-dir=*) profile=\${argument#--user-data-dir=} ;; esac; done
mkdir -p "$profile"
echo $$ >"${path.join(folder, "browser-started")}"
n=0
while :; do n=$((n + 1)); : >"$profile/state-$n" 2>/dev/null; sleep 0.01; done
`);
    fs.chmodSync(file, 0o755);
    return file;
}

const cases = [
    ["SIGINT", "as its work folder is made", true, (c) => fs.readdirSync(c.tmp).length > 0],
    ["SIGTERM", "as its work folder is made", true, (c) => fs.readdirSync(c.tmp).length > 0],
    ["SIGINT", "while its browser starts", true, (c) => fs.existsSync(path.join(c.folder, "browser-started"))],
    ["SIGTERM", "while its browser starts", true, (c) => fs.existsSync(path.join(c.folder, "browser-started"))],
    ["SIGINT", "once Chromium runs", false, (c) => usersOf(c.tmp).length > 0],
    ["SIGTERM", "once Chromium runs", false, (c) => usersOf(c.tmp).length > 0],
];

for (const [signal, moment, withStandIn, ready] of cases) {
    test(`${signal} ${moment}: its status, no process and nothing in TMPDIR left`, async () => {
        const folder = fs.mkdtempSync(path.join(os.tmpdir(), "spinning-triangle-interrupted-"));
        const c = { folder, tmp: path.join(folder, "tmp") };
        fs.mkdirSync(c.tmp);
        fs.mkdirSync(path.join(folder, "dist"));
        const env = { ...process.env, TMPDIR: c.tmp };
        if (withStandIn) {
            env.SPINNING_TRIANGLE_CHROMIUM = standIn(folder);
        }
        let output = "";
        const command = spawn(process.execPath, [driver, "screenshot", path.join(folder, "dist"),
            path.join(folder, "shot.png")], { env, stdio: ["ignore", "pipe", "pipe"] });
        command.stdout.on("data", (data) => { output += data; });
        command.stderr.on("data", (data) => { output += data; });
        const ended = new Promise((resolve) => command.once("exit", (code, by) => resolve({ code, by })));
        try {
            await waitUntil(() => ready(c) || command.exitCode !== null, momentMs, `moment ${moment}`);
            assert.equal(command.exitCode, null, `the command ended before the moment ${moment}: ${output}`);
            command.kill(signal);
            const { code, by } = await ended;
            assert.equal(code, 128 + os.constants.signals[signal],
                `the command ended with ${code ?? by}, not ${128 + os.constants.signals[signal]}: ${output}`);
            await waitUntil(() => usersOf(c.tmp).length === 0, goneMs, "end of the browser's processes")
                .catch(() => assert.fail(`left running: ${usersOf(c.tmp).map((pid) =>
                    fs.readFileSync(`/proc/${pid}/cmdline`, "utf8").replaceAll("\0", " ").slice(0, 120)).join("; ")}`));
            assert.deepEqual(fs.readdirSync(c.tmp), [], `left in its TMPDIR: ${output}`);
        } finally {
            command.kill("SIGKILL");
            for (const pid of usersOf(c.tmp)) {
                try {
                    process.kill(pid, "SIGKILL");
                } catch {
                    // gone already
                }
            }
            fs.rmSync(folder, { recursive: true, force: true, maxRetries: 10, retryDelay: 50 });
        }
    });
}
