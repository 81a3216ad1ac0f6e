// The keyboard callback: the program's one way of ending itself.
#pragma once

// GLUT keyboard callback. Escape ends the process with status 0; every other character is
// ignored. The pointer position is not used.
void handleKey(unsigned char key, int x, int y);
