// The rendering subsystem as the shell sees it: GLUT's display and idle callback, each call of
// which draws one whole frame, moves the animation on and swaps the buffers.
#pragma once

void displayFrame();
