// The keyboard callback, the program's one way of ending itself: Escape ends the process with
// status 0, every other character is ignored, and the pointer position is not used.
#pragma once

void handleKey(unsigned char key, int x, int y);
