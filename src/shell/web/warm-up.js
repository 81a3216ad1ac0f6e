// A worker of the page's (page.js starts it), which makes a WebGL context, says that it is
// done and ends, which frees the context. A browser's first WebGL context takes it long to make
// (half a second where the GPU is in software: its GPU process sets WebGL up), and the thread
// that makes it waits all that while; made here, the wait is this worker's, and the window's own
// context, made next on the page's thread, is quick. A browser without WebGL in workers, or
// without OffscreenCanvas, says done all the same.
try {
    new OffscreenCanvas(1, 1).getContext("webgl");
} catch {
    // Then the window's context is made the slow way.
}
postMessage(0);
close();
