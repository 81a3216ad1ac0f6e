// Writes one of the page's files as dist/ ships it: the window's title filled in, and the file
// minified by a minifier made for its kind, since the developers' comments and layout are for
// readers of the source, not for visitors: html-minifier-terser for the HTML, clean-css for the
// CSS, and for the script the closure compiler that also minifies the program's JavaScript. The
// file is replaced only when it changes, so a reader of dist/ never sees it half written.
// Usage: node pack.mjs INPUT OUTPUT TITLE CLOSURE_COMPILER
import { execFileSync } from "node:child_process";
import fs from "node:fs";
import path from "node:path";
import CleanCSS from "clean-css";
import { minify as minifyHtml } from "html-minifier-terser";

const [input, output, title, closureCompiler] = process.argv.slice(2);
const source = fs.readFileSync(input, "utf8").replaceAll("@SPINNING_TRIANGLE_WINDOW_TITLE@", title);
const temporary = `${output}.new`;

async function packed() {
    if (input.endsWith(".html")) {
        // Whitespace goes where it does not show (the minifier keeps what inline elements need),
        // and so does what HTML itself leaves optional, end tags and quotes among it.
        return minifyHtml(source, { removeComments: true, collapseWhitespace: true,
            removeAttributeQuotes: true, collapseBooleanAttributes: true,
            removeRedundantAttributes: true, useShortDoctype: true, removeOptionalTags: true });
    }
    if (input.endsWith(".css")) {
        const result = new CleanCSS({ level: 1 }).minify(source);
        if (result.errors.length > 0) {
            throw new Error(`clean-css: ${result.errors.join("; ")}`);
        }
        return result.styles;
    }
    if (input.endsWith(".js")) {
        fs.writeFileSync(temporary, source);
        return execFileSync(closureCompiler, ["--js", temporary, "--compilation_level", "SIMPLE",
            "--language_out", "ECMASCRIPT_2020"], { encoding: "utf8" });
    }
    throw new Error(`${input}: not a file of the page`);
}

fs.mkdirSync(path.dirname(output), { recursive: true });
fs.writeFileSync(temporary, await packed());
const unchanged = fs.existsSync(output)
    && fs.readFileSync(output).equals(fs.readFileSync(temporary));
if (unchanged) {
    fs.rmSync(temporary);
} else {
    fs.renameSync(temporary, output);
}
