// Internal to the rendering subsystem: the picture of one frame and the animation state.
#pragma once

// Clears the window to black, draws the red, green and blue triangle at the current angle, and
// advances the angle for the next frame.
void drawSpinningTriangle();
