// The visitor's circumstances, as each browser is told them: what goes on its command line or in
// its profile at launch (visitorLaunch), and what is set on each page before it loads
// (applyVisitor), through puppeteer or, where puppeteer has no call for it, Chromium's DevTools
// protocol. A setting Firefox takes only as a preference is set at launch alone.
//
// The settings it knows, each optional:
//   reducedMotion     prefers-reduced-motion: reduce
//   forcedColours     forced colours (forced-colors: active), as a high-contrast theme gives
//   pointers          "phone": coarse, none that hovers; "touch-laptop": a touch screen beside
//                     a touchpad, coarse and fine, hovering
//   defaultFontSize   the browser's default font size, in pixels
//   viewport          the viewport's size from the start ({ width, height }, in CSS pixels)
//   javascriptOff     JavaScript turned off
//   pixelRatio        the device pixel ratio (in Chromium, of the viewport, 800 by 600 unless
//                     viewport says)
//   slowLine          400 kbit/s each way with 400 ms round trips (Chromium alone)
//   chromiumFlags     more of Chromium's command line, as given
//   firefoxPrefs      more of Firefox's preferences, as given
// A setting of another name is refused: a case that misspelt one would run without it, and
// pass untested.

// The visitor's pointers: Firefox's as bits (1 coarse, 2 fine, 4 hover), for the primary pointer
// and for all of them; Chromium's touch emulation for a phone, and for a touch-screen laptop
// Blink's own settings (pointer bits 2 coarse, 4 fine; hover bit 2 hovers), which no emulation
// of the DevTools protocol gives.
const pointerPrefs = {
    "phone": { "ui.primaryPointerCapabilities": 1, "ui.allPointerCapabilities": 1 },
    "touch-laptop": { "ui.primaryPointerCapabilities": 6, "ui.allPointerCapabilities": 7 },
};
const pointerFlags = {
    "touch-laptop": ["--blink-settings=primaryPointerType=4,availablePointerTypes=6," +
        "primaryHoverType=2,availableHoverTypes=2"],
};

const known = new Set(["reducedMotion", "forcedColours", "pointers", "defaultFontSize",
    "viewport", "javascriptOff", "pixelRatio", "slowLine", "chromiumFlags", "firefoxPrefs"]);

// What launchBrowser takes for the visitor's settings: Chromium's extra flags and Firefox's
// preferences (each engine reads its own).
export function visitorLaunch(visitor) {
    const unknown = Object.keys(visitor).filter((name) => !known.has(name));
    if (unknown.length > 0) {
        throw new Error(`no such visitor setting: ${unknown.join(", ")} (known: ${[...known].join(", ")})`);
    }
    return {
        chromiumFlags: [...(visitor.chromiumFlags ?? []),
            ...(pointerFlags[visitor.pointers] ?? [])],
        firefoxPrefs: {
            ...visitor.firefoxPrefs,
            ...(visitor.javascriptOff ? { "javascript.enabled": false } : {}),
            ...(visitor.reducedMotion ? { "ui.prefersReducedMotion": 1 } : {}),
            ...(visitor.pixelRatio
                ? { "layout.css.devPixelsPerPx": String(visitor.pixelRatio) } : {}),
            ...(visitor.defaultFontSize
                ? { "font.size.variable.x-western": visitor.defaultFontSize } : {}),
            ...(visitor.forcedColours ? { "browser.display.document_color_use": 2 } : {}),
            ...pointerPrefs[visitor.pointers],
        },
    };
}

// Sets the visitor's settings on `page`, a page of a browser of `engine` that visitorLaunch's
// answer started, before it loads anything: its viewport in either engine, and in Chromium the
// rest, which Chromium takes per page.
export async function applyVisitor(page, engine, visitor) {
    // One viewport: Chromium takes the pixel ratio with it (Firefox took it as a preference).
    const deviceScaleFactor = engine === "chromium" ? visitor.pixelRatio : undefined;
    if (visitor.viewport || deviceScaleFactor) {
        await page.setViewport({ ...(visitor.viewport ?? { width: 800, height: 600 }),
            ...(deviceScaleFactor ? { deviceScaleFactor } : {}) });
    }
    if (engine !== "chromium") {
        return;
    }
    if (visitor.javascriptOff) {
        await page.setJavaScriptEnabled(false);
    }
    const session = await page.createCDPSession();
    // Through the protocol itself: puppeteer's emulateMediaFeatures knows no forced-colors.
    await session.send("Emulation.setEmulatedMedia", { features: [
        ...(visitor.reducedMotion ? [{ name: "prefers-reduced-motion", value: "reduce" }] : []),
        ...(visitor.forcedColours ? [{ name: "forced-colors", value: "active" }] : []),
    ] });
    if (visitor.pointers === "phone") {
        await session.send("Emulation.setTouchEmulationEnabled", { enabled: true, maxTouchPoints: 5 });
    }
    if (visitor.defaultFontSize) {
        await session.send("Page.setFontSizes", { fontSizes: { standard: visitor.defaultFontSize } });
    }
    if (visitor.slowLine) {
        // 400 kbit/s each way, with 400 ms round trips.
        await session.send("Network.enable");
        await session.send("Network.emulateNetworkConditions", { offline: false,
            latency: 400, downloadThroughput: 50000, uploadThroughput: 50000 });
    }
}
