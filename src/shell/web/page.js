// The page's side of the program: it starts spinning-triangle.js (at once, or on Start where the
// visitor asks for reduced motion), offers Stop and Run again, and says in plain words how the
// program ended or why it could not start. The toolchain's own words go to the console only.
// A function of its own, so that none of the page's names is a global that the program's
// JavaScript, whose minified names are globals too, could meet.
(() => {
    "use strict";
    const canvas = document.getElementById("canvas");
    const statusLine = document.getElementById("status");
    // One button, for what fits the moment: Start, Stop or Run again; hidden when none does.
    const button = document.getElementById("control");
    let action;
    button.onclick = () => action();
    const say = (text) => { statusLine.textContent = text; };
    const offer = (label, what) => {
        button.textContent = label;
        button.hidden = !label;
        action = what;
    };
    const reload = "Reload to try again.";
    const notLoaded = "The program could not be loaded:";
    let ended = false;

    // With the attributes GLUT asks for, so that GLUT gets this very context back.
    function webGlAvailable() {
        try {
            return canvas.getContext("webgl",
                { alpha: false, depth: true, stencil: false, antialias: false }) !== null;
        } catch {
            return false;
        }
    }

    function failed(text, detail) {
        ended = true;
        if (detail !== undefined) {
            console.warn(detail);
        }
        say(text);
        offer();
    }

    // Browsers do lose WebGL contexts (a GPU reset, say). The GL emulation cannot rebuild its
    // objects in a new context, so once the browser gives it back (which cancelling the loss
    // allows), the page reloads: the program starts again from a clean start.
    function startAgainAfterContextLoss() {
        let restarting = false;
        canvas.addEventListener("webglcontextlost", (event) => {
            event.preventDefault();
            document.body.classList.add("context-lost");
            if (!ended && !restarting) {
                say("The graphics context was lost; the program restarts once it is back.");
            }
        });
        canvas.addEventListener("webglcontextrestored", () => {
            if (ended) {
                return;
            }
            restarting = true;
            // Until the reload, every frame of this document's program, with the lost context's
            // objects, would be an error in the new context: so let it go again for the next one.
            canvas.getContext("webgl").getExtension("WEBGL_lose_context")?.loseContext();
            location.reload();
        });
    }

    // The program ignores every key but Escape, so the browser keeps them (Tab, Space...). GLUT
    // cancels each key it hands on; this runs first and makes that a no-op for all but Escape.
    function leaveIgnoredKeysToTheBrowser() {
        window.addEventListener("keydown", (event) => {
            if (event.key !== "Escape") {
                event.preventDefault = () => {};
            }
        }, true);
    }

    // Stop presses Escape for the visitor: the program ends the one way it has, through its own
    // keyboard callback. GLUT reads the key's legacy code, which a made-up event lacks.
    function pressEscape() {
        const event = new KeyboardEvent("keydown", { key: "Escape" });
        Object.defineProperty(event, "keyCode", { get: () => 27 });
        window.dispatchEvent(event);
    }

    // The .wasm, fetched once by the page itself, so that a missing or damaged file, or a policy
    // that forbids WebAssembly, is said in plain words, and nothing fetches it a second time.
    function instantiateWasm(imports, receive) {
        const file = "spinning-triangle.wasm";
        fetch(file).then((response) => {
            if (!response.ok) {
                throw new Error(`${file}: HTTP ${response.status}`);
            }
            return response.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports));
        }).then((result) => receive(result.instance, result.module), (error) => {
            // How Chromium and Firefox say that a Content-Security-Policy forbade the compiling.
            if (/CSP|Content.Security.Policy|unsafe-eval/i.test(error.message)) {
                failed("This site's security policy forbids WebAssembly, which the program " +
                    "needs ('wasm-unsafe-eval' allows it).", error);
            } else if (/HTTP/.test(error.message)) {
                failed(`${notLoaded} ${file} is missing. ${reload}`, error);
            } else {
                failed(`${notLoaded} ${file} is damaged or could not be fetched. ${reload}`, error);
            }
        });
        return {};
    }

    function startProgram() {
        // The GL emulation announces itself at every start: the toolchain's notice, not the
        // program's, which prints nothing. Every other line goes to the console.
        const toolchainNotice = /^WARNING: using emscripten GL /;
        say("");
        offer("Stop", pressEscape);
        // Read by spinning-triangle.js when it loads.
        window.Module = {
            canvas,
            instantiateWasm,
            onExit: (status) => {
                ended = true;
                say(`The program has ended (exit status ${status}).`);
                offer("Run again", () => location.reload());
                button.focus();
            },
            // An error as it started or ran: the toolchain's words go to the console.
            onAbort: (what) => failed(`The program stopped with an error. ${reload}`, what),
            printErr: (text) => { if (!toolchainNotice.test(text)) console.warn(text); },
        };
        const program = document.createElement("script");
        program.src = "spinning-triangle.js";
        program.onerror = () => {
            failed(`${notLoaded} spinning-triangle.js is missing or could not be fetched. ${reload}`);
        };
        document.body.appendChild(program);
    }

    if (location.protocol === "file:") {
        // Browsers fetch no .wasm from a file opened from disk.
        say("Opened from disk, the page cannot run the program: serve its folder over HTTP " +
            "(scripts/run --web does).");
    } else if (!webGlAvailable()) {
        say("The program needs WebGL, which this browser does not offer.");
    } else {
        startAgainAfterContextLoss();
        leaveIgnoredKeysToTheBrowser();
        if (matchMedia("(prefers-reduced-motion: reduce)").matches) {
            // Moving content that starts by itself is what reduced motion asks to avoid.
            say("Reduced motion is on, so the triangle waits for Start.");
            offer("Start", () => {
                startProgram();
                canvas.focus();
            });
        } else {
            startProgram();
        }
    }
})();
