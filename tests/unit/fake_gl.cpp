// Definitions of the GL and GLUT entry points that the rendering code calls, recording each
// call instead of drawing. The real headers declare them, so a signature that drifts from
// theirs fails to compile.
#include "recorded_calls.h"

#include "glut_headers.h"

namespace {

FrameLog pending;
FrameLog finished;
long long swaps = 0;

void record(GlCall call, std::array<float, 4> args = {}, unsigned int mode = 0)
{
    if (pending.count < FrameLog::capacity) {
        pending.calls[pending.count] = RecordedCall{call, args, mode};
    }
    ++pending.count;
}

} // namespace

const FrameLog& lastFrame() { return finished; }
const FrameLog& pendingCalls() { return pending; }
long long swapCount() { return swaps; }

extern "C" {

void GLAPIENTRY glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a)
{
    record(GlCall::clearColor, {r, g, b, a});
}
void GLAPIENTRY glClear(GLbitfield mask) { record(GlCall::clear, {}, mask); }
void GLAPIENTRY glPushMatrix() { record(GlCall::pushMatrix); }
void GLAPIENTRY glPopMatrix() { record(GlCall::popMatrix); }
void GLAPIENTRY glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z)
{
    record(GlCall::rotate, {angle, x, y, z});
}
void GLAPIENTRY glBegin(GLenum mode) { record(GlCall::begin, {}, mode); }
void GLAPIENTRY glEnd() { record(GlCall::end); }
void GLAPIENTRY glColor3f(GLfloat r, GLfloat g, GLfloat b) { record(GlCall::color, {r, g, b}); }
void GLAPIENTRY glVertex2f(GLfloat x, GLfloat y) { record(GlCall::vertex, {x, y}); }

void FGAPIENTRY glutSwapBuffers()
{
    finished = pending;
    pending.count = 0;
    ++swaps;
}

} // extern "C"
