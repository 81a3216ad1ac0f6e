// One version: it is written once, in the top CMakeLists.txt (project(... VERSION X)), and what
// cannot take it from there says the same: vcpkg.json (read by vcpkg before CMake runs), the
// Debian package's changelog (packaging/changelog, its first entry) and CHANGELOG.md (its newest
// release). The .deb, the zip's name, the manual page and the page's notices take it from CMake.
// Usage: node check-version.mjs REPOSITORY_ROOT
import fs from "node:fs";
import path from "node:path";

const root = path.resolve(process.argv[2] ?? ".");
const read = (file) => fs.readFileSync(path.join(root, file), "utf8");
const version = read("CMakeLists.txt").match(/^project\(spinning-triangle VERSION ([0-9.]+)\b/m)?.[1];
if (!version) {
    console.error("FAIL: CMakeLists.txt has no project(spinning-triangle VERSION ...)");
    process.exit(1);
}
const others = {
    "vcpkg.json": JSON.parse(read("vcpkg.json")).version,
    "packaging/changelog": read("packaging/changelog").match(/^spinning-triangle \(([^)]+)\)/)?.[1],
    "CHANGELOG.md": read("CHANGELOG.md").match(/^## \[([0-9][^\]]*)\]/m)?.[1],
};
const failures = Object.entries(others).filter(([, v]) => v !== version)
    .map(([file, v]) => `${file} says ${v ?? "no version"}, CMakeLists.txt ${version}`);
if (failures.length > 0) {
    console.error(failures.map((f) => `FAIL: ${f}`).join("\n"));
    process.exit(1);
}
console.log(`ok: version ${version} in CMakeLists.txt, ${Object.keys(others).join(", ")}`);
