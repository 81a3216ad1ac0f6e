// dist/ as visitors get it: no comment of the developers' in any file, the program's JavaScript
// minified, and everything the page loads together within the page's budget, gzipped as a server
// sends it; beside it, the notices of what it ships (NOTICES.txt), which no page asks for, so they
// are not counted. The notices as a reader finds them: of this version, the project's LICENSE
// whole, the toolchain named with its version, the copyright lines of what it builds into the
// program (Emscripten's runtime, musl) and, after them, the permission notice of their MIT
// licence, whole; no @NAME@ of configure's left unfilled.
// Usage: node check-dist.mjs DIST VERSION LICENSE
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const dist = path.resolve(process.argv[2]);
// What the page and the program may weigh together, gzipped at level 9.
const budgetBytes = 22528;
const failures = [];
let gzipped = 0;
const version = process.argv[3];
const license = fs.readFileSync(process.argv[4], "utf8").trim();
// The MIT licence's permission notice and disclaimer: the LICENSE less its title and copyright.
const permissionAt = license.indexOf("Permission is hereby granted");
if (permissionAt < 0) {
    throw new Error(`${process.argv[4]} holds no MIT permission notice ("Permission is hereby granted")`);
}
const permission = license.slice(permissionAt);
const notices = "NOTICES.txt";
const noticeText = fs.existsSync(path.join(dist, notices))
    ? fs.readFileSync(path.join(dist, notices), "utf8") : "";
for (const [words, what] of [[`spinning-triangle ${version},`, "the project's version"],
    [license, "the project's LICENSE, whole"], [/Emscripten \d+\.\d+\.\d+/, "the toolchain's version"],
    [/^Copyright .*The Emscripten Authors$/m, "Emscripten's copyright"],
    [/^Copyright .*\(musl\)$/m, "musl's copyright"]]) {
    if (typeof words === "string" ? !noticeText.includes(words) : !words.test(noticeText)) {
        failures.push(`${notices} does not hold ${what} ("${String(words).slice(0, 60)}")`);
    }
}
const lastCopyright = noticeText.lastIndexOf("\nCopyright ");
if (lastCopyright < 0 || !noticeText.slice(lastCopyright).includes(permission)) {
    failures.push(`${notices} has no MIT permission notice, whole, after the toolchain's copyright lines`);
}
const unfilled = noticeText.match(/@[A-Z_]+@/g);
if (unfilled) {
    failures.push(`${notices} holds what configure left unfilled: ${unfilled.join(" ")}`);
}
for (const name of fs.readdirSync(dist).filter((n) => n !== notices)) {
    const bytes = fs.readFileSync(path.join(dist, name));
    gzipped += zlib.gzipSync(bytes, { level: 9 }).length;
    if (name.endsWith(".wasm")) {
        continue;
    }
    bytes.toString("utf8").split("\n").forEach((line, index) => {
        if (/<!--|^\s*\/\/|^\s*\/\*/.test(line)) {
            failures.push(`${name}:${index + 1} is a comment: ${line.trim().slice(0, 80)}`);
        }
    });
}
// Minified code has long lines and few of them; the toolchain's unminified output has a short
// line for every statement.
const script = fs.readFileSync(path.join(dist, "spinning-triangle.js"), "utf8");
const lines = script.split("\n").length;
if (script.length / lines < 200) {
    failures.push(`spinning-triangle.js is not minified: ${lines} lines, ${Math.round(script.length / lines)} characters a line`);
}
if (gzipped > budgetBytes) {
    failures.push(`dist/ is ${gzipped} bytes gzipped, over its budget of ${budgetBytes}`);
}
if (failures.length > 0) {
    console.error(failures.map((f) => `FAIL: ${f}`).join("\n"));
    process.exit(1);
}
console.log(`ok: dist/ is ${gzipped} bytes gzipped (budget ${budgetBytes}), minified, without comments`);
