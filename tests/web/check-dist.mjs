// dist/ as visitors get it: no comment of the developers' in any file, the program's JavaScript
// minified, and everything the page loads together within the page's budget, gzipped as a server
// sends it; beside it, the notices of what it ships (NOTICES.txt, the project's licence and the
// toolchain's, of this version), which no page asks for, so they are not counted.
// Usage: node check-dist.mjs DIST VERSION
import fs from "node:fs";
import path from "node:path";
import zlib from "node:zlib";

const dist = path.resolve(process.argv[2]);
// What the page and the program may weigh together, gzipped at level 9.
const budgetBytes = 22528;
const failures = [];
let gzipped = 0;
const version = process.argv[3];
const notices = "NOTICES.txt";
const noticeText = fs.existsSync(path.join(dist, notices))
    ? fs.readFileSync(path.join(dist, notices), "utf8") : "";
for (const [words, what] of [[`spinning-triangle ${version},`, "the project's version"],
    ["MIT License", "the project's licence"], ["The Emscripten Authors", "the toolchain's notice"]]) {
    if (!noticeText.includes(words)) {
        failures.push(`${notices} does not hold ${what} ("${words}")`);
    }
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
