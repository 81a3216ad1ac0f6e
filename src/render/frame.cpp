// displayFrame: GLUT calls it both to repaint the window and whenever it is idle, so every call,
// whatever its cause, is exactly one frame.
#include "render/display_frame.h"

#include "glut_headers.h"
#include "render/spinning_triangle.h"

namespace {

void drawScene() { drawSpinningTriangle(); }

} // namespace

void displayFrame()
{
    drawScene();
    // The swap also flushes the frame's drawing; the idle registration, not a redisplay request,
    // brings the next call.
    glutSwapBuffers();
}
