// The program's one window and its event loop, shared with the benchmark's programs so that they
// measure the very same window.
#pragma once

// Hands the command line to GLUT, opens the 256 by 256 window titled "OpenGL glut Sample" at
// (100, 100), registers `frame` as the display and the idle callback and handleKey as the
// keyboard callback, and runs GLUT's event loop, which does not return under GLUT. `afterCreate`,
// when given, runs once the window and its GL context exist, before the first frame (the
// benchmark's peer sets up its shaders there). Returns 0 should the loop ever return.
int runWindow(int* argc, char** argv, void (*frame)(), void (*afterCreate)() = nullptr);
