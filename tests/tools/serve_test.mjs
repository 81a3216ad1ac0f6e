// serve() of harness/browser/browser.mjs, which scripts/run --web gives users and the page's
// tests stand on: a folder's files with their types and the headers asked for, index.html at
// "/", 404 for what is not there, never a file outside the folder however the path is written,
// and a file as `alter` changes it, or answered by `alter`'s own function, after the headers.
// Usage: node serve_test.mjs
import assert from "node:assert/strict";
import fs from "node:fs";
import http from "node:http";
import path from "node:path";
import { test } from "node:test";
import { removeFolder, serve, temporaryFolder } from "../../harness/browser/browser.mjs";

// A raw GET, so that the path reaches the server as written (fetch would resolve "..").
function get(port, target) {
    return new Promise((resolve, reject) => {
        http.get({ host: "127.0.0.1", port, path: target }, (response) => {
            let body = "";
            response.on("data", (chunk) => { body += chunk; });
            response.on("end", () => resolve({ status: response.statusCode, body,
                type: response.headers["content-type"], policy: response.headers["x-policy"] }));
        }).on("error", reject);
    });
}

test("a folder, its index, its types and headers; nothing outside it", async () => {
    const top = temporaryFolder("spinning-triangle-serve-");
    const site = path.join(top, "site");
    fs.mkdirSync(site);
    fs.writeFileSync(path.join(site, "index.html"), "the index");
    fs.writeFileSync(path.join(site, "page.js"), "the script");
    fs.writeFileSync(path.join(site, "gone.css"), "planted away");
    fs.writeFileSync(path.join(site, "own.txt"), "answered by the server");
    fs.writeFileSync(path.join(top, "secret"), "outside the folder");
    const server = await serve(site, { headers: { "X-Policy": "strict" },
        alter: (file) => ({ "gone.css": null, "page.js": Buffer.from("altered"),
            "own.txt": (response) => response.end("answered by alter") })[path.basename(file)] });
    try {
        const port = server.address().port;
        for (const [target, status, body, type] of [
            ["/", 200, "the index", "text/html"],
            ["/index.html", 200, "the index", "text/html"],
            ["/page.js", 200, "altered", "text/javascript"],
            ["/own.txt", 200, "answered by alter", "text/plain"],
            ["/gone.css", 404],
            ["/missing.html", 404],
            ["/../secret", 404],
            ["/..%2fsecret", 404],
            ["/%2e%2e/secret", 404],
            ["//../secret", 404],
        ]) {
            const answer = await get(port, target);
            assert.equal(answer.status, status, `the status for ${target}`);
            if (status === 200) {
                assert.equal(answer.body, body, `the body for ${target}`);
                assert.equal(answer.type, type, `the type for ${target}`);
                assert.equal(answer.policy, "strict", `the headers for ${target}`);
            } else {
                assert.ok(!answer.body.includes("outside"), `${target} served the file outside`);
            }
        }
    } finally {
        server.close();
        removeFolder(top);
    }
});
