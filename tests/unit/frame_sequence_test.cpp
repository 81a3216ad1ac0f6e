// The frames that displayFrame produces, call by call, through the recording stand-in for GL
// and GLUT. The angle lives inside the rendering code for the whole process, so frame numbers
// here are counted from the swaps the process has seen, not from the start of each test.
#include "harness/triangle.h"
#include "recorded_calls.h"
#include "render/display_frame.h"

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <sstream>
#include <vector>

namespace {

const char* callName(GlCall call)
{
    switch (call) {
    case GlCall::clearColor: return "glClearColor";
    case GlCall::clear: return "glClear";
    case GlCall::pushMatrix: return "glPushMatrix";
    case GlCall::popMatrix: return "glPopMatrix";
    case GlCall::rotate: return "glRotatef";
    case GlCall::begin: return "glBegin";
    case GlCall::end: return "glEnd";
    case GlCall::color: return "glColor3f";
    case GlCall::vertex: return "glVertex2f";
    }
    return "?";
}

std::string describe(const RecordedCall& c)
{
    std::ostringstream out;
    out << callName(c.call) << "(" << c.args[0] << ", " << c.args[1] << ", " << c.args[2] << ", "
        << c.args[3] << "; mode " << c.mode << ")";
    return out.str();
}

// Frame k (counting from 1) is turned by (k - 1) mod 360 degrees.
float expectedAngle(long long frame) { return static_cast<float>((frame - 1) % 360); }

// One frame as it must reach GL: a black clear of the colour buffer, one rotation about z
// inside a balanced push and pop, and one triangle with its three coloured corners (the
// harness's own record of them, harness/triangle.h).
testing::AssertionResult isTriangleFrame(const FrameLog& log, float angle)
{
    std::vector<RecordedCall> expected = {
        {GlCall::clearColor, {0, 0, 0, 0}, 0}, {GlCall::clear, {}, GL_COLOR_BUFFER_BIT},
        {GlCall::pushMatrix, {}, 0},           {GlCall::rotate, {angle, 0, 0, 1}, 0},
        {GlCall::begin, {}, GL_TRIANGLES},
    };
    for (const TriangleCorner& c : triangleCorners) {
        expected.push_back({GlCall::color, {c.red, c.green, c.blue, 0}, 0});
        expected.push_back({GlCall::vertex, {c.x, c.y, 0, 0}, 0});
    }
    expected.push_back({GlCall::end, {}, 0});
    expected.push_back({GlCall::popMatrix, {}, 0});
    const std::size_t expectedCount = expected.size();
    if (log.count != expectedCount) {
        return testing::AssertionFailure()
               << "frame made " << log.count << " calls, expected " << expectedCount;
    }
    for (std::size_t i = 0; i < expectedCount; ++i) {
        const RecordedCall& got = log.calls[i];
        const RecordedCall& want = expected[i];
        if (got.call != want.call || got.args != want.args || got.mode != want.mode) {
            return testing::AssertionFailure() << "call " << i + 1 << " was " << describe(got)
                                               << ", expected " << describe(want);
        }
    }
    return testing::AssertionSuccess();
}

// Draws one frame and checks that it was swapped exactly once, with nothing drawn after the
// swap.
testing::AssertionResult drawOneFrame()
{
    const long long before = swapCount();
    displayFrame();
    if (swapCount() != before + 1) {
        return testing::AssertionFailure()
               << "displayFrame swapped " << swapCount() - before << " times";
    }
    if (pendingCalls().count != 0) {
        return testing::AssertionFailure()
               << pendingCalls().count << " GL calls after the swap of frame " << swapCount();
    }
    return testing::AssertionSuccess();
}

// Declared first so that, when the whole binary runs in one process, it still sees frame 1.
TEST(FrameSequence, FirstFrameIsUpright)
{
    ASSERT_EQ(swapCount(), 0) << "this test must be the first to draw in its process";
    ASSERT_TRUE(drawOneFrame());
    EXPECT_TRUE(isTriangleFrame(lastFrame(), 0.0F));
}

TEST(FrameSequence, EachFrameTurnsOneDegreeFurtherAndWrapsAtAFullTurn)
{
    // Three full turns from wherever the process is, so the wrap at 360 is crossed.
    for (int i = 0; i < 3 * 360; ++i) {
        ASSERT_TRUE(drawOneFrame());
        const long long frame = swapCount();
        ASSERT_TRUE(isTriangleFrame(lastFrame(), expectedAngle(frame))) << "frame " << frame;
    }
}

// A float angle that only grows stops changing at 2^24; the triangle must keep turning there.
TEST(FrameSequence, StillTurningPastTwoToThe24thFrames)
{
    constexpr long long limit = std::int64_t{1} << 24;
    constexpr long long lastFrameToDraw = limit + 2LL * 360;
    float previous = -1.0F;
    while (swapCount() < lastFrameToDraw) {
        displayFrame();
        const long long frame = swapCount();
        const FrameLog& log = lastFrame();
        // Cheap check on every frame: the rotation's angle. Whole frames near the limit.
        ASSERT_EQ(log.count, 13U) << "frame " << frame;
        ASSERT_EQ(log.calls[3].call, GlCall::rotate) << "frame " << frame;
        const float angle = log.calls[3].args[0];
        ASSERT_EQ(angle, expectedAngle(frame)) << "frame " << frame;
        ASSERT_NE(angle, previous)
            << "frame " << frame << " shows the same angle as the one before";
        previous = angle;
        if (frame > limit - 360) {
            ASSERT_TRUE(isTriangleFrame(log, expectedAngle(frame))) << "frame " << frame;
        }
    }
}

} // namespace
