// A library file of Emscripten's, which its preprocessor expands before it is JavaScript (the
// makeDynCall below is its macro): hence .jslib, not .js, which ESLint would read as JavaScript.
// The web's GLUT, as the program meets it on a desktop. Linked with --js-library, this replaces
// three functions of the toolchain's GLUT; everything else of it stays as it is. Their signatures
// and proxying stay the toolchain's own (they differ between Emscripten 3.1.6 and 3.1.69, Debian
// 12's and 13's), and they are built from what both versions have.
mergeInto(LibraryManager.library, {
    // GLUT's start, with the listeners that the program has callbacks for: the keyboard's and
    // the window's size, for its reshape callback. The toolchain's own glutInit adds eight more
    // (mouse, wheel, key release, touch), each a call on every pointer move for a callback that
    // the program never registers; as there, the window is made 1 by 1 at the end.
    glutInit__deps: ["$GLUT", "$Browser"],
    glutInit: function () {
        window.addEventListener("keydown", GLUT.onKeydown, true);
        Browser.resizeListeners.push(function (width, height) {
            if (GLUT.reshapeFunc) {
                {{{ makeDynCall("vii", "GLUT.reshapeFunc") }}}(width, height);
            }
        });
        __ATEXIT__.push(function () {
            window.removeEventListener("keydown", GLUT.onKeydown, true);
            Module["canvas"].width = Module["canvas"].height = 1;
        });
    },
    // The window's size, which the program gives in pixels, is the page's CSS pixels (page.css
    // sets them), and its drawing buffer has the device pixels for that size, as page.js sizes
    // it before it makes the WebGL context and whenever the pixel ratio changes: so the buffer
    // is made once at its size, not made anew as the program starts.
    glutInitWindowSize__deps: ["$GLUT", "$Browser"],
    glutInitWindowSize: function (width, height) {
        GLUT.initWindowWidth = width;
        GLUT.initWindowHeight = height;
        Browser.setCanvasSize(Math.round(width * devicePixelRatio),
            Math.round(height * devicePixelRatio));
    },
    // The idle callback runs once per animation frame, as on a desktop whose swap waits for the
    // screen, not on Emscripten GLUT's own 4 ms timers, which drew about four frames for every
    // one the screen showed, each shown frame a varying angle further. A hidden tab gets no
    // animation frames, so it draws nothing. Where the display callback is about to run in the
    // same animation frame (the first, from glutMainLoop), the idle callback waits for the
    // next, so that each animation frame draws one frame. The frames hold the runtime's
    // keep-alive, as the toolchain's own timers do, and run through callUserCallback, which
    // ends them on an error or exit. Each frame first tells the GL emulation that a frame has
    // started, as the toolchain's own main loop does: only then does it reuse its temporary
    // vertex buffer, where it would otherwise take the next of its ring every frame. While the
    // browser has taken the WebGL context away, nothing is drawn: a draw into a lost context
    // does nothing but cost (page.js restarts the program once the context is back).
    glutIdleFunc__deps: ["$GLUT", "$GL", "$callUserCallback", "$runtimeKeepalivePush",
        "$runtimeKeepalivePop"],
    glutIdleFunc: function (func) {
        function schedule() {
            {{{ runtimeKeepalivePush() }}}
            requestAnimationFrame(function () {
                {{{ runtimeKeepalivePop() }}}
                callUserCallback(callback);
            });
        }
        function callback() {
            if (GLUT.idleFunc) {
                if (!GLUT.requestedAnimationFrame && !GLUT.contextLost) {
                    GL.newRenderingFrameStarted();
                    {{{ makeDynCall("v", "GLUT.idleFunc") }}}();
                }
                schedule();
            }
        }
        if (!GLUT.idleFunc) {
            // Told by the canvas's event, which costs nothing a frame, where asking the context
            // would be one more WebGL call. No frame follows the context's return: page.js then
            // runs the program anew in a new page.
            Module["canvas"].addEventListener("webglcontextlost", function () {
                GLUT.contextLost = true;
            });
            schedule();
        }
        GLUT.idleFunc = func;
    },
});
