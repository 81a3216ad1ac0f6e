// One version: it is written once, in the top CMakeLists.txt (project(... VERSION X)), and what
// cannot take it from there agrees: vcpkg.json (read by vcpkg before CMake runs) says the same,
// and CHANGELOG.md releases no newer one. The .deb, the zip's name, the manual page, the Debian
// changelog and the page's notices take it from CMake; the Debian changelog that configure makes
// from CHANGELOG.md begins with it.
// Usage: node check-version.mjs REPOSITORY_ROOT
import { spawnSync } from "node:child_process";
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
};
const failures = Object.entries(others).filter(([, v]) => v !== version)
    .map(([file, v]) => `${file} says ${v ?? "no version"}, CMakeLists.txt ${version}`);

// CHANGELOG.md: [Unreleased] on top until the version is released; its newest dated entry is the
// version (released, or made ready to be by scripts/release --prepare) or an older one, whose
// successor [Unreleased] then holds. The Debian changelog and the manual page's date are made
// from it at configure (packaging/CMakeLists.txt), so it is the one place a release is written.
const order = (v) => v.split(".").map(Number);
const newer = (a, b) => {
    const [x, y] = [order(a), order(b)];
    for (let i = 0; i < Math.max(x.length, y.length); i++) {
        if ((x[i] ?? 0) !== (y[i] ?? 0)) {
            return (x[i] ?? 0) > (y[i] ?? 0);
        }
    }
    return false;
};
const headings = [...read("CHANGELOG.md").matchAll(/^## \[([^\]]*)\](.*)$/gm)];
const top = headings[0];
const dated = headings.find(([, name]) => name !== "Unreleased");
if (!top) {
    failures.push("CHANGELOG.md has no entry");
} else if (top[1] !== "Unreleased" && top[1] !== version) {
    failures.push(`CHANGELOG.md says ${top[1]}, CMakeLists.txt ${version}: its top entry is neither ` +
        "[Unreleased] nor the version");
} else if (dated && newer(dated[1], version)) {
    failures.push(`CHANGELOG.md says ${dated[1]}, CMakeLists.txt ${version}`);
}
for (const [line, name, rest] of headings) {
    if (name !== "Unreleased" && !/^ - \d{4}-\d{2}-\d{2}$/.test(rest)) {
        failures.push(`CHANGELOG.md: "${line}" has no date (## [X] - YYYY-MM-DD)`);
    }
}
// The Debian changelog, as configure makes it (packaging/CMakeLists.txt runs the converter with
// the version, reading CHANGELOG.md twice): its newest entry is of the version, released or not.
const converter = path.join(root, "packaging", "debian-changelog.awk");
const debian = spawnSync("awk", ["-v", `version=${version}`, "-v", "unreleased_date=2000-01-01",
    "-v", "maintainer=Lint <lint@example.org>", "-f", converter, path.join(root, "CHANGELOG.md"),
    path.join(root, "CHANGELOG.md")], { encoding: "utf8" });
const debianVersion = debian.stdout?.match(/^spinning-triangle \(([^)]*)\) /)?.[1];
if (debian.status !== 0) {
    failures.push(`packaging/debian-changelog.awk failed (status ${debian.status}): ${debian.stderr}`);
} else if (debianVersion !== version) {
    failures.push(`the Debian changelog says ${debianVersion ?? "no version"}, CMakeLists.txt ` +
        `${version}: ${debian.stdout.split("\n")[0]}`);
}
if (failures.length > 0) {
    console.error(failures.map((f) => `FAIL: ${f}`).join("\n"));
    process.exit(1);
}
console.log(`ok: version ${version} in CMakeLists.txt, ${Object.keys(others).join(", ")}, and ` +
    `CHANGELOG.md (${top[1]} on top)`);
