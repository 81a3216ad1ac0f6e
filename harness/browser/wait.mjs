// The one way the JavaScript tests wait, as harness/wait.h is the C++ tests': poll a condition
// until it holds or the deadline passes, never a sleep that hopes. `condition` may be async;
// its first true value is the answer. `what` says what was awaited; a function gives it as it
// stands at the deadline.
import assert from "node:assert/strict";

export async function waitUntil(condition, timeoutMs, what) {
    const deadline = Date.now() + timeoutMs;
    for (;;) {
        const value = await condition();
        if (value) {
            return value;
        }
        if (Date.now() >= deadline) {
            assert.fail(`waited ${timeoutMs / 1000} s for ${typeof what === "function"
                ? await what() : what}`);
        }
        await new Promise((resolve) => setTimeout(resolve, 20));
    }
}
