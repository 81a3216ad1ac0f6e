// The rendering subsystem as the shell sees it: one callback that draws and shows a frame.
#pragma once

// GLUT display and idle callback. Every call draws one whole frame into the back buffer, moves
// the animation on for the next call, and swaps the buffers.
void displayFrame();
