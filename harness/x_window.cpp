/*
 * Finds, drives and photographs other programs' windows through Xlib, with XTEST for fake input
 * and GLX for the framebuffer query. connectToDisplay comes first: it opens the connection the
 * other functions take, and installs the process-wide error handler that lets a failed request
 * come back as a zero or null result. viewableChildren is the shared tree walk beneath both the
 * title search and drawingSurface. Fake keys go to whichever window has the focus, so focusWindow
 * belongs before pressKey.
 */
#include "x_window.h"

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace {

// A channel of a TrueColor pixel, scaled to 0..255.
int channel(unsigned long pixel, unsigned long mask)
{
    // Without a set bit the loop below would find no place to stop.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0) {
        ++shift;
    }
    const unsigned long max = mask >> shift;
    // Scaled by the mask's own maximum, so any channel width fills 0..255: with mask 0xF800 the
    // shift is 11 and max is 31, and a channel value of 16 gives 16 * 255 / 31 = 131.
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

void fakeKey(Display* display, unsigned long keysym, bool down)
{
    // A keysym missing from the keymap yields keycode 0, which is no key; addKeysym has to bind it
    // first.
    const KeyCode code = XKeysymToKeycode(display, keysym);
    XTestFakeKeyEvent(display, code, down ? True : False, CurrentTime);
}

// Replaces Xlib's default handler, which prints the error and exits the process.
int ignoreXError(Display* /*display*/, XErrorEvent* /*error*/) { return 0; }

// The children of `window` that are mapped and whose ancestors are too, bottom to top.
std::vector<Window> viewableChildren(Display* display, Window window)
{
    std::vector<Window> result;
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0) {
        return result;
    }
    for (unsigned int i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        // A window can vanish between the tree query and this call; the call then returns 0 and
        // the window is skipped.
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable) {
            result.push_back(children[i]);
        }
    }
    if (children != nullptr) {
        XFree(children);
    }
    return result;
}

} // namespace

Display* connectToDisplay(const std::string& name)
{
    XSetErrorHandler(ignoreXError);
    return XOpenDisplay(name.c_str());
}

std::vector<Window> topLevelWindows(Display* display)
{
    return viewableChildren(display, DefaultRootWindow(display));
}

std::string windowTitle(Display* display, Window window)
{
    char* name = nullptr;
    std::string title;
    if (XFetchName(display, window, &name) != 0 && name != nullptr) {
        // Copied before XFree, since Xlib allocated the name. A window without a title gives an
        // empty string.
        title = name;
        XFree(name);
    }
    return title;
}

Window findWindow(Display* display, const std::string& title)
{
    // The list runs bottom to top, so of several windows with the same title the lowest in the
    // stack wins.
    for (const Window w : topLevelWindows(display)) {
        if (windowTitle(display, w) == title) {
            return w;
        }
    }
    return 0;
}

Geometry windowGeometry(Display* display, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    int x = 0;
    int y = 0;
    Window child = 0;
    // The attributes give a position relative to the parent, so the window's own origin is
    // translated to root coordinates instead.
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    return {x, y, attributes.width, attributes.height};
}

Window drawingSurface(Display* display, Window window)
{
    Window best = window;
    // Starting at 0 rather than the window's own area lets a smaller child win: a 640x460 child is
    // chosen over its 640x480 parent.
    long bestArea = 0;
    std::vector<Window> pending = {window};
    while (!pending.empty()) {
        const Window w = pending.back();
        pending.pop_back();
        for (const Window child : viewableChildren(display, w)) {
            XWindowAttributes a{};
            XGetWindowAttributes(display, child, &a);
            const long area = static_cast<long>(a.width) * a.height;
            // Strictly greater, so a child is kept over a descendant of equal size, which is
            // visited later.
            if (area > bestArea) {
                best = child;
                bestArea = area;
            }
            pending.push_back(child);
        }
    }
    return best;
}

void focusWindow(Display* display, Window window)
{
    XSetInputFocus(display, window, RevertToPointerRoot, CurrentTime);
    // Waits until the server has handled the focus change, so that keys sent afterwards find it
    // done.
    XSync(display, False);
}

void pressKey(Display* display, unsigned long keysym, const std::vector<unsigned long>& modifiers)
{
    for (const unsigned long m : modifiers) {
        fakeKey(display, m, true);
    }
    fakeKey(display, keysym, true);
    fakeKey(display, keysym, false);
    // Released in reverse order, as nested keys: Control down, bracket down, bracket up, Control
    // up. Shift is not added for a keysym that needs it; the caller must pass it.
    for (auto m = modifiers.rbegin(); m != modifiers.rend(); ++m) {
        fakeKey(display, *m, false);
    }
    XFlush(display);
}

bool addKeysym(Display* display, unsigned long keysym)
{
    if (XKeysymToKeycode(display, keysym) != 0) {
        return true;
    }
    int minCode = 0;
    int maxCode = 0;
    XDisplayKeycodes(display, &minCode, &maxCode);
    int perCode = 0;
    KeySym* map = XGetKeyboardMapping(display, static_cast<KeyCode>(minCode), maxCode - minCode + 1,
                                      &perCode);
    // 0 can mean "none found" because X keycodes start at 8.
    int spare = 0;
    for (int code = maxCode; code >= minCode && spare == 0; --code) {
        bool empty = true;
        for (int i = 0; i < perCode; ++i) {
            // The map holds perCode entries for each keycode, starting at minCode: with minCode 8
            // and perCode 7, keycode 10 has entries 14 to 20. A keycode is spare only if its whole
            // row is empty.
            empty = empty && map[(code - minCode) * perCode + i] == NoSymbol;
        }
        if (empty) {
            spare = code;
        }
    }
    XFree(map);
    if (spare == 0) {
        return false;
    }
    // The same keysym with and without Shift.
    KeySym syms[2] = {keysym, keysym};
    XChangeKeyboardMapping(display, spare, 2, syms, 1);
    XSync(display, False);
    return true;
}

void movePointer(Display* display, int x, int y)
{
    XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
    XSync(display, False);
}

void requestClose(Display* display, Window window)
{
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // With an empty event mask the event goes to the client that created the window. Closing is
    // left to that program; nothing here waits for it.
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

Image captureWindow(Display* display, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    Image image;
    if (attributes.width <= 0 || attributes.height <= 0) {
        return Image{};
    }
    XImage* shot = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    // XGetImage fails if, for instance, the window is unmapped or reaches past the screen's edge;
    // the caller then gets an empty image.
    if (shot == nullptr) {
        return image;
    }
    image.width = attributes.width;
    image.height = attributes.height;
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Rows go top to bottom, so pixel (x, y) lands at index y * width + x.
            const unsigned long p = XGetPixel(shot, x, y);
            image.pixels.push_back({channel(p, shot->red_mask), channel(p, shot->green_mask),
                                    channel(p, shot->blue_mask)});
        }
    }
    XDestroyImage(shot);
    return image;
}

Framebuffer framebufferOf(Display* display, Window window)
{
    Framebuffer result;
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, window, &attributes) == 0 || attributes.visual == nullptr) {
        return result;
    }
    XVisualInfo wanted{};
    wanted.visualid = XVisualIDFromVisual(attributes.visual);
    int count = 0;
    // GLX wants an XVisualInfo, so the window's visual is looked up again by its ID.
    XVisualInfo* info = XGetVisualInfo(display, VisualIDMask, &wanted, &count);
    if (info == nullptr) {
        return result;
    }
    auto get = [&](int attribute) {
        int value = 0;
        // glXGetConfig returns 0 on success. A failed query counts as 0, so a visual without
        // OpenGL reports false and zero sizes.
        return glXGetConfig(display, info, attribute, &value) == 0 ? value : 0;
    };
    result.glx = get(GLX_USE_GL) != 0;
    result.rgba = get(GLX_RGBA) != 0;
    result.doubleBuffered = get(GLX_DOUBLEBUFFER) != 0;
    result.depthBits = get(GLX_DEPTH_SIZE);
    result.redBits = get(GLX_RED_SIZE);
    result.greenBits = get(GLX_GREEN_SIZE);
    result.blueBits = get(GLX_BLUE_SIZE);
    // Only after the last get, which reads info.
    XFree(info);
    return result;
}
