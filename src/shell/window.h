// The program's one window and its event loop, shared with the benchmark's programs so that they
// measure the very same window. Its title (configured from CMake) and size are here too, where
// the tools that find and judge the window read them, and its place on the screen beside them.
#pragma once

#include "shell/window_title.h"

inline constexpr int mainWindowSize = 256; // width and height, in pixels
// Where the window's top-left corner is asked for on the screen, in pixels from its top-left
// (a window manager may place it elsewhere).
inline constexpr int mainWindowX = 100;
inline constexpr int mainWindowY = 100;

// The start sequence, with `frame` as the display and idle callback. Does not return under GLUT.
int runWindow(int* argc, char** argv, void (*frame)());
