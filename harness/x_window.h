// Driving and reading X windows from outside, the way a desktop does: finding a window by its
// title, giving it the keyboard focus, pressing keys, asking it to close or resize, and taking
// a screenshot of it.
#pragma once

#include "image.h"

#include <X11/Xlib.h>

#include <string>
#include <vector>

// Connects to the X server `name`. X errors (a window that is already gone, say) are ignored
// instead of ending the test process; the calls then report nothing found.
Display* connectToDisplay(const std::string& name);

// The viewable top-level windows (children of the root window; there is no window manager).
std::vector<Window> topLevelWindows(Display* display);

// The first viewable top-level window titled `title`, or 0 if there is none.
Window findWindow(Display* display, const std::string& title);

std::string windowTitle(Display* display, Window window);

struct Geometry {
    int x;
    int y;
    int width;
    int height;
};
Geometry windowGeometry(Display* display, Window window);

// Where a top-level window's contents are drawn: the window itself, or, where the toolkit draws
// a frame of its own around a child window (wine does), that child: the largest viewable
// descendant.
Window drawingSurface(Display* display, Window window);

// Gives `window` the keyboard focus, as a window manager does when the user picks it.
void focusWindow(Display* display, Window window);

// Presses and releases `key` with the given modifier keys held, through the XTEST extension, so
// the program sees the events a real keyboard makes.
void pressKey(Display* display, unsigned long keysym,
              const std::vector<unsigned long>& modifiers = {});

// Binds `keysym` to a spare keycode, for characters the server's keymap lacks. Returns false
// when there is no spare keycode.
bool addKeysym(Display* display, unsigned long keysym);

// Moves the pointer to a position on the screen.
void movePointer(Display* display, int x, int y);

// Sends the close request that a window manager sends when the user closes the window.
void requestClose(Display* display, Window window);

// The window's current contents (its own area, without children or a frame).
Image captureWindow(Display* display, Window window);

// What the window's visual offers for OpenGL, as GLX describes it.
struct Framebuffer {
    bool glx = false;  // the visual supports OpenGL at all
    bool rgba = false; // RGBA, not colour-index
    bool doubleBuffered = false;
    int depthBits = 0;
    int redBits = 0;
    int greenBits = 0;
    int blueBits = 0;
};
Framebuffer framebufferOf(Display* display, Window window);
