// The floor of the stack: spinning-triangle's own window and idle-driven redraw, with a frame
// that only clears and swaps. Nothing that draws frames can go faster.
#include "glut_headers.h"
#include "shell/window.h"

namespace {

void clearFrame()
{
    glClearColor(0.0F, 0.0F, 0.0F, 0.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

} // namespace

int main(int argc, char** argv) { return runWindow(&argc, argv, clearFrame); }
