// The page's side of the program: it starts spinning-triangle.js (at once, or on Start where the
// visitor asks for reduced motion), offers Stop once the program can act on it and Run again
// after its end, and says in plain words, once for each state, what the program is doing:
// loading, running, waiting for Start, ended, or why it stopped or could not start. The
// toolchain's own words go to the console only.
// A function of its own, so that none of the page's names is a global that the program's
// JavaScript, whose minified names are globals too, could meet.
(() => {
    "use strict";
    const canvas = document.getElementById("canvas");
    const statusLine = document.getElementById("status");
    const keyHint = document.getElementById("keys");
    // One button, for what fits the moment: Start, Stop or Run again; hidden when none does. A
    // hidden button keeps its place and its last label, so that its height, and the status line
    // below it, stay where they are.
    const button = document.getElementById("control");
    let action;
    button.onclick = () => action();
    const offer = (label, what) => {
        if (label) {
            button.textContent = label;
        }
        button.hidden = !label;
        action = what;
    };
    // What follows a failure to load, where the page offers nothing to press: a file that the
    // site lacks or serves damaged is the site's to mend, where a reload would fetch it again
    // as it is; a file that did not arrive may come on a reload.
    const notLoaded = "The program could not be loaded:";
    const siteMustMend = "is missing from this site, which must mend it.";
    const reloadHint = "could not be fetched. Reload to try again.";
    const stoppedWithAnError = "The program stopped with an error; Run again starts it anew.";
    const empty = "An empty window";
    const waitingText = "Reduced motion is on, so the triangle waits for Start.";
    // Run again reloads the page for a clean start, and the new page runs the program at once
    // (reduced motion or not: the visitor asked for it) with the focus on the window, so that
    // the keys reach the program, and its focus ring showing it there (a browser shows none
    // for a focus that a script moved, unless asked). The wish outlives the reload in the
    // tab's session storage.
    const runWish = "spinning-triangle-run";
    // A note in the tab's session storage; none where there is no session storage (a privacy
    // setting): the page then starts as on a first visit.
    const note = (key) => {
        try {
            sessionStorage.setItem(key, "1");
        } catch {
            // as on a first visit
        }
    };
    const noted = (key) => {
        try {
            return sessionStorage.getItem(key) !== null;
        } catch {
            return false;
        }
    };
    const runAgain = () => {
        note(runWish);
        location.reload();
    };
    function askedToRun() {
        const asked = noted(runWish);
        try {
            sessionStorage.removeItem(runWish);
        } catch {
            // nothing was noted
        }
        return asked;
    }

    // What the page says in each state: the status line (a live region, so it is heard once),
    // the window's name, which says what it shows, and the key hint, shown only while the keys
    // do what it says.
    function show(text, windowName, keysApply = false) {
        statusLine.textContent = text;
        canvas.setAttribute("aria-label", windowName);
        keyHint.classList.toggle("inactive", !keysApply);
    }
    let ended = false;
    let started = false; // the program is loading or running
    let running = false; // the program is set up and draws its frames
    // Where no pointer can hover and one is coarse (a phone), there is no Escape key to speak of
    // (page.css shows the key line for it).
    const onAPhone = matchMedia("(any-pointer: coarse) and (any-hover: none)");
    // Aborts the loading of the .wasm: Escape while the program loads.
    const loading = new AbortController();

    // With the attributes GLUT asks for, so that GLUT gets this very context back (a depth
    // buffer and no stencil, as WebGL's defaults are); and keeping its drawing buffer, so that
    // the last frame can stay in the window after the end.
    function webGlAvailable() {
        try {
            return canvas.getContext("webgl", { alpha: false, antialias: false,
                preserveDrawingBuffer: true }) !== null;
        } catch {
            return false;
        }
    }

    // Whether the window shows a frame: it is black where none was drawn, or where an error
    // came between a frame's clearing and its triangle, and a lost context shows nothing at all.
    function showsAFrame() {
        try {
            const probe = document.createElement("canvas").getContext("2d");
            probe.drawImage(canvas, 0, 0, 16, 16);
            return probe.getImageData(0, 0, 16, 16).data.some((value, i) => i % 4 < 3 && value);
        } catch {
            return false;
        }
    }
    const windowName = () => (showsAFrame() ? "The program's last frame" : empty);

    // A failure: to start (nothing in the window, no control), or while the program ran (the
    // window keeps what it shows, named for it, and Run again is offered).
    function failed(text, detail, whileRunning) {
        if (ended) {
            return; // a load that Escape cut short, or the end's own leftovers
        }
        ended = true;
        running = false;
        if (detail !== undefined) {
            console.warn(detail);
        }
        if (whileRunning) {
            show(text, windowName());
            offer("Run again", runAgain);
        } else {
            show(text, empty);
            offer();
        }
    }

    // GLUT makes the window 1 by 1 as the program ends, so the last frame is kept as a picture,
    // taken as Escape (the visitor's, or Stop's) reaches the program, and shown in its place;
    // where the window shows no frame, there is none to keep.
    let lastFrame = null;
    function keepLastFrame() {
        if (running && showsAFrame()) {
            lastFrame = canvas.toDataURL();
        }
    }
    function showLastFrame(name) {
        const picture = new Image();
        picture.src = lastFrame;
        picture.alt = name;
        canvas.replaceWith(picture);
    }

    // Browsers do lose WebGL contexts (a GPU reset, say). The GL emulation cannot rebuild its
    // objects in a new context, so once the browser gives it back (which cancelling the loss
    // allows), the page reloads and runs the program again from a clean start. Before Start,
    // Start waits for the context to come back; after the end there is nothing to restart, and
    // the page stays as it is.
    function startAgainAfterContextLoss() {
        let restarting = false;
        canvas.addEventListener("webglcontextlost", (event) => {
            event.preventDefault();
            if (ended || restarting) {
                return;
            }
            document.body.classList.add("context-lost");
            if (started) {
                show("The graphics context was lost; the program restarts once it is back.", empty);
            } else {
                show("The graphics context was lost; Start is offered again once it is back.",
                    "An empty window until Start");
                offer();
            }
        });
        canvas.addEventListener("webglcontextrestored", () => {
            if (ended) {
                return;
            }
            document.body.classList.remove("context-lost");
            if (!started) {
                waitForStart();
                return;
            }
            restarting = true;
            // Until the reload, every frame of this document's program, with the lost context's
            // objects, would be an error in the new context: so let it go again for the next one.
            canvas.getContext("webgl").getExtension("WEBGL_lose_context")?.loseContext();
            runAgain();
        });
    }

    // The program ignores every key but Escape, so the browser keeps them (Tab, Space...). GLUT
    // cancels each key it hands on; this listener runs before GLUT's and makes that cancelling
    // a no-op.
    function leaveToTheBrowser(event) {
        event.preventDefault = () => {};
    }
    // Escape ends the program: its last frame is kept then. While the program loads, before it
    // can take the key, Escape ends the loading at once: the rest is not fetched, the program
    // never runs, and Run again is offered.
    function watchTheKeys() {
        addEventListener("keydown", (event) => {
            if (event.key !== "Escape") {
                leaveToTheBrowser(event);
            } else if (running || !started || ended) {
                keepLastFrame();
            } else {
                ended = true;
                loading.abort();
                show("The program was stopped as it loaded; Run again starts it.", empty);
                offer("Run again", runAgain);
                button.focus();
            }
        }, true);
    }

    // Stop presses Escape for the visitor: the program ends the one way it has, through its own
    // keyboard callback. GLUT reads the key's legacy code, which a made-up event has only where
    // it is given.
    function pressEscape() {
        dispatchEvent(new KeyboardEvent("keydown", { key: "Escape", keyCode: 27 }));
    }

    // Whether the site's Content-Security-Policy lets the page compile WebAssembly: an empty
    // module always compiles, unless the policy forbids compiling any.
    function webAssemblyAllowed() {
        try {
            return Boolean(new WebAssembly.Module(Uint8Array.of(0, 97, 115, 109, 1, 0, 0, 0)));
        } catch {
            return false;
        }
    }

    // The .wasm, fetched once by the page itself, so that a missing or damaged file is said in
    // plain words, each where it is known, and nothing fetches it a second time. The program
    // runs once the window has its WebGL context, in a task of its own, unless Escape has
    // ended the loading meanwhile.
    function instantiateWasm(imports, receive) {
        const file = "spinning-triangle.wasm";
        const cannotLoad = (why, detail) => failed(`${notLoaded} ${file} ${why}`, detail);
        fetch(file, { signal: loading.signal }).then((response) => {
            if (!response.ok) {
                cannotLoad(siteMustMend, `${file}: HTTP ${response.status}`);
                return;
            }
            const run = (result) => windowContext.then(() => setTimeout(() => ended
                || receive(result.instance, result.module)));
            // A connection that dropped while the file arrived may bring it whole on a reload;
            // a file that arrived whole and does not compile is the site's to mend.
            response.arrayBuffer().then((bytes) => WebAssembly.instantiate(bytes, imports)
                .then(run, (error) => cannotLoad("is damaged: this site must mend it.", error)),
            (error) => cannotLoad(reloadHint, error));
        }, (error) => cannotLoad(reloadHint, error));
        return {};
    }

    // Under a Trusted Types policy, a script's address must come from a policy: the page's own
    // makes the addresses of its two scripts, the program and the warm-up worker, and no other.
    let policy;
    function scriptUrl(url) {
        if (!window.trustedTypes) {
            return url;
        }
        policy ??= trustedTypes.createPolicy("spinning-triangle", { createScriptURL: (asked) =>
            (asked === "warm-up.js" ? asked : "spinning-triangle.js") });
        return policy.createScriptURL(url);
    }

    function startProgram() {
        started = true;
        // The GL emulation announces itself at every start: the toolchain's notice, not the
        // program's, which prints nothing. Every other line goes to the console.
        const toolchainNotice = /^WARNING: using emscripten GL /;
        // Stop is offered once the program can act on it: its keyboard callback is not there yet.
        show("Loading the program…", empty);
        offer();
        // Read by spinning-triangle.js when it loads.
        window.Module = {
            canvas,
            instantiateWasm,
            // The program has set up its window and callbacks; its first frame is still to come.
            postRun: () => {
                if (ended) {
                    return;
                }
                running = true;
                followThePixelRatio();
                show(`Running: press ${onAPhone.matches ? "" : "Escape or "}Stop to end it.`,
                    "The turning triangle", true);
                offer("Stop", pressEscape);
            },
            onExit: (status) => {
                ended = true;
                running = false;
                show(`The program has ended (exit status ${status}).`, empty);
                if (lastFrame) {
                    showLastFrame("The program's last frame");
                }
                offer("Run again", runAgain);
                button.focus();
            },
            // An error as it started or ran: the toolchain's words go to the console.
            onAbort: (what) => failed(stoppedWithAnError, what, true),
            printErr: (text) => { if (!toolchainNotice.test(text)) console.warn(text); },
        };
        const program = document.createElement("script");
        try {
            program.src = scriptUrl("spinning-triangle.js");
        } catch (error) {
            failed("This site's security policy blocks the program's script.", error);
            return;
        }
        // A script that did not load says nothing of why: asked again, the server says whether
        // it has the file.
        program.onerror = () => fetch(program.src, { method: "HEAD" }).then((response) =>
            failed(`${notLoaded} spinning-triangle.js ${response.ok ? reloadHint : siteMustMend}`),
        () => failed(`${notLoaded} spinning-triangle.js ${reloadHint}`));
        document.body.appendChild(program);
    }

    // The window's side in device pixels (the window is square).
    const deviceSide = () => Math.round(canvas.clientWidth * devicePixelRatio);
    // The drawing buffer gets the screen's device pixels for the window's CSS size, as any
    // hand-written WebGL page sizes it, so that the picture is sharp on a high-density screen;
    // again whenever the ratio changes (a zoom, another screen). GLUT then calls the program's
    // reshape callback, which sets the viewport.
    function followThePixelRatio() {
        if (running) {
            window.Module.setCanvasSize(deviceSide(), deviceSide());
        }
        matchMedia(`(resolution: ${devicePixelRatio}dppx)`)
            .addEventListener("change", followThePixelRatio, { once: true });
    }

    function waitForStart() {
        show(waitingText, "An empty window until Start");
        offer("Start", () => {
            startProgram();
            canvas.focus();
        });
    }

    // The window's WebGL context is made once the warm-up worker has made one (warm-up.js says
    // why): meanwhile the page's thread is free, the browser shows the page and the program
    // loads. Where no worker can start (a policy that forbids it), the context is made at once,
    // only slower. Once this tab has made the window's context, the browser's GPU process is
    // warm, and a later page of the tab (a second visit, a reload, Run again) makes it at once:
    // there it takes a few milliseconds, where starting the worker made the program wait for
    // it. (A tab that the browser restores after a restart has the note and a cold GPU process:
    // its first page then makes the context at once, only slower, as without a worker.)
    const warmGpu = "spinning-triangle-warm";
    function afterTheWarmUp(then) {
        try {
            if (!noted(warmGpu)) {
                const worker = new Worker(scriptUrl("warm-up.js"));
                worker.onmessage = worker.onerror = then;
                return;
            }
        } catch {
            // no worker can start here
        }
        then();
    }
    // Resolves once the window has its context; where the browser offers no WebGL, the page says
    // so instead. The drawing buffer has its device pixels from the start (the web's GLUT keeps
    // them: glut.jslib), since a browser takes a while to give a buffer another size.
    let windowContext;
    const makeTheWindowContext = (resolve) => afterTheWarmUp(() => {
        canvas.width = canvas.height = deviceSide();
        if (webGlAvailable()) {
            note(warmGpu);
            resolve();
        } else {
            failed("The program needs WebGL, which this browser does not offer.");
        }
    });

    if (location.protocol === "file:") {
        // Browsers fetch no .wasm from a file opened from disk.
        failed("Opened from disk, the page cannot run the program: serve it over HTTP " +
            "(scripts/run --web does).");
    } else if (!webAssemblyAllowed()) {
        failed("This site's security policy forbids WebAssembly, which the program needs.");
    } else {
        windowContext = new Promise(makeTheWindowContext);
        startAgainAfterContextLoss();
        watchTheKeys();
        // An error that reaches the browser while the program runs has stopped its frames.
        addEventListener("error", (event) => {
            if (running) {
                failed(stoppedWithAnError, event.error, true);
            }
        });
        // The program's script is added at once, so that the browser uses what it preloaded.
        if (askedToRun()) {
            startProgram();
            canvas.focus({ focusVisible: true });
        } else if (matchMedia("(prefers-reduced-motion: reduce)").matches) {
            // Moving content that starts by itself is what reduced motion asks to avoid; the
            // program is fetched only once it is asked for.
            windowContext.then(waitForStart);
        } else {
            startProgram();
        }
    }
})();
