// Writes one of the page's files as dist/ ships it: the window's title filled in, in the HTML the
// program's icon too (the package's, its first frame, as a data URL, so that the tab shows it
// with no request of its own and under a policy that allows images from data: only), and the file
// minified by a minifier made for its kind, since the developers' comments and layout are for
// readers of the source, not for visitors: html-minifier-terser for the HTML, clean-css for the
// CSS, and terser for the scripts (which makes them smaller, gzipped, than the closure compiler
// that minifies the program's JavaScript). The file is replaced only when it changes, so a
// reader of dist/ never sees it half written.
// Usage: node pack.mjs INPUT OUTPUT TITLE ICON.svg
import fs from "node:fs";
import path from "node:path";
import CleanCSS from "clean-css";
import { minify as minifyHtml } from "html-minifier-terser";
import { minify as minifyScript } from "terser";

const [input, output, title, icon] = process.argv.slice(2);
const source = fs.readFileSync(input, "utf8").replaceAll("@SPINNING_TRIANGLE_WINDOW_TITLE@", title);
const temporary = `${output}.new`;

// The icon, minified as XML (comments and the layout's whitespace go, every tag stays as
// written), as a data URL: only what a URL may not hold, or an attribute in double quotes, is
// escaped.
async function iconUrl() {
    const xml = fs.readFileSync(icon, "utf8").replace(/^<\?xml[^>]*\?>/, "");
    const svg = await minifyHtml(xml, { removeComments: true, collapseWhitespace: true,
        caseSensitive: true, keepClosingSlash: true });
    return `data:image/svg+xml,${svg.replace(/"/g, "'").replace(/[#%]/g, encodeURIComponent)}`;
}

async function packed() {
    if (input.endsWith(".html")) {
        // Whitespace goes where it does not show (the minifier keeps what inline elements need),
        // and so does what HTML itself leaves optional, end tags and quotes among it.
        const html = source.replaceAll("@SPINNING_TRIANGLE_ICON@", await iconUrl());
        return minifyHtml(html, { removeComments: true, collapseWhitespace: true,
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
