// A library file of Emscripten's, which its preprocessor expands before it is JavaScript (the
// makeDynCall below is its macro): hence .jslib, not .js, which ESLint would read as JavaScript.
// The web's GLUT, as the program meets it on a desktop. Linked with --js-library, this replaces
// two functions of the toolchain's GLUT; everything else of it stays as it is. Their signatures
// and proxying stay the toolchain's own (they differ between Emscripten 3.1.6 and 3.1.69, Debian
// 12's and 13's), and they are built from what both versions have.
mergeInto(LibraryManager.library, {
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
    // ends them on an error or exit.
    glutIdleFunc__deps: ["$GLUT", "$callUserCallback", "$runtimeKeepalivePush",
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
                if (!GLUT.requestedAnimationFrame) {
                    {{{ makeDynCall("v", "GLUT.idleFunc") }}}();
                }
                schedule();
            }
        }
        if (!GLUT.idleFunc) {
            schedule();
        }
        GLUT.idleFunc = func;
    },
});
