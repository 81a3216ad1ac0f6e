// The floor of the stack: the same window as spinning-triangle (size, position, display mode,
// idle-driven redraw) that only clears and swaps. Nothing that draws frames can go faster.
#include "bench_window.h"

namespace {

void clearFrame()
{
    glClearColor(0.0F, 0.0F, 0.0F, 0.0F);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
}

} // namespace

int main(int argc, char** argv) { return runInWindow(&argc, argv, clearFrame); }
