// Writes one of the page's files as dist/ ships it: the window's title filled in, and the file
// minified by a minifier made for its kind, since the developers' comments and layout are for
// readers of the source, not for visitors: html-minifier-terser for the HTML, clean-css for the
// CSS, and terser for the scripts (which makes them smaller, gzipped, than the closure compiler
// that minifies the program's JavaScript). The file is replaced only when it changes, so a
// reader of dist/ never sees it half written.
// Usage: node pack.mjs INPUT OUTPUT TITLE
import fs from "node:fs";
import path from "node:path";
import CleanCSS from "clean-css";
import { minify as minifyHtml } from "html-minifier-terser";
import { minify as minifyScript } from "terser";

const [input, output, title] = process.argv.slice(2);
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
        // A classic script each (the page's, and its worker's), not a module.
        return (await minifyScript(source, { ecma: 2020, module: false })).code;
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
