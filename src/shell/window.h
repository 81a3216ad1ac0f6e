// The program's one window and its event loop, shared with the benchmark's programs so that they
// measure the very same window. Its title (configured from CMake) and size are here too, where
// the tools that find and judge the window read them.
#pragma once

#include "shell/window_title.h"

inline constexpr int mainWindowSize = 256; // width and height, in pixels

// Hands the command line to GLUT, opens the window of mainWindowSize by mainWindowSize titled
// mainWindowTitle at (100, 100), registers `frame` as the display and the idle callback and
// handleKey as the keyboard callback, and runs GLUT's event loop, which does not return under
// GLUT. `afterCreate`, when given, runs once the window and its GL context exist, before the
// first frame (the benchmark's peer sets up its shaders there). Returns 0 should the loop ever
// return.
int runWindow(int* argc, char** argv, void (*frame)(), void (*afterCreate)() = nullptr);
