// The spinning triangle: a red, a green and a blue corner on black, turned about the centre of
// the window, a little further every frame. The GL state is the one a new context starts with
// (identity matrices, smooth shading, no depth test, no culling), and nothing here changes it
// for longer than one frame.
#include "render/spinning_triangle.h"

#include "glut_headers.h"

namespace {

// Degrees, always a whole number in [0, 360).
float spinAngle = 0.0F;

constexpr float fullTurn = 360.0F;

} // namespace

void drawSpinningTriangle()
{
    glClearColor(0.0F, 0.0F, 0.0F, 0.0F);
    // Colour only: the window has a depth buffer, but depth testing is off, so it is never read.
    glClear(GL_COLOR_BUFFER_BIT);

    glPushMatrix();
    glRotatef(spinAngle, 0.0F, 0.0F, 1.0F);
    // The corners run clockwise on screen; with culling off the triangle shows all the same.
    glBegin(GL_TRIANGLES);
    glColor3f(1.0F, 0.0F, 0.0F);
    glVertex2f(0.0F, 1.0F);
    glColor3f(0.0F, 1.0F, 0.0F);
    glVertex2f(0.87F, -0.5F);
    glColor3f(0.0F, 0.0F, 1.0F);
    glVertex2f(-0.87F, -0.5F);
    glEnd();
    glPopMatrix();

    // One degree a frame, so frame k is drawn at (k - 1) mod 360. Wrapped at a full turn: a float
    // that only ever grew would stop changing at 2^24 (adding 1 no longer moves it), and the
    // triangle would freeze after a few hours; the picture is the same either way, since 360
    // degrees is the same rotation as 0.
    spinAngle += 1.0F;
    if (spinAngle >= fullTurn) {
        spinAngle -= fullTurn;
    }
}
