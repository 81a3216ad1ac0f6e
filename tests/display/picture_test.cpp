// The picture on real OpenGL: the rendering code draws into a real GLUT window on a virtual
// display, and what the window then shows is compared with the expectation computed from the
// triangle's geometry.
// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "harness/artefacts.h"
#include "harness/expected_picture.h"
#include "harness/shared_display.h"
#include "harness/wait.h"
#include "harness/x_window.h"
#include "render/display_frame.h"

// The test pumps GLUT's events itself, with freeglut's glutMainLoopEvent.
#include <GL/freeglut.h>
#include <GL/glx.h>

#include <chrono>
#include <cstdlib>
#include <ostream>
#include <string>

namespace {

struct PictureCase {
    long long frame; // which frame of the process to look at, counting from 1
    int width;
    int height;
    const char* what;
};

// In ascending frame order: the angle belongs to the process, so one run of the whole binary
// reaches each frame in turn, and a run of one case draws the frames before it first.
const PictureCase pictureCases[] = {
    {1, 256, 256, "first frame, upright"},
    {31, 256, 256, "green corner cut off by the right edge"},
    {91, 256, 256, "a quarter turn"},
    {121, 400, 200, "wide window: the triangle stretches"},
    {181, 150, 300, "tall window: the triangle stretches"},
    {361, 256, 256, "a full turn, same as the first frame"},
};

void PrintTo(const PictureCase& c, std::ostream* out)
{
    *out << "frame " << c.frame << " in " << c.width << "x" << c.height << " (" << c.what << ")";
}

long long framesDrawn = 0;

void ignoreRepaint() {}

class Frames : public testing::TestWithParam<PictureCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(useSharedVirtualDisplay());
        static bool glutStarted = false;
        if (!glutStarted) {
            int argc = 1;
            char name[] = "picture_test";
            char* argv[] = {name, nullptr};
            glutInit(&argc, argv);
            glutStarted = true;
        }
    }

    // Opens a window like the program's, with a display callback that draws nothing so that
    // only the test's own calls of displayFrame advance the animation.
    bool openWindow(int width, int height)
    {
        glutInitWindowPosition(0, 0);
        glutInitWindowSize(width, height);
        glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
        window_ = glutCreateWindow("picture test");
        glutDisplayFunc(ignoreRepaint);
        display_ = glXGetCurrentDisplay();
        drawable_ = glXGetCurrentDrawable();
        return waitUntil(
            [&] {
                glutMainLoopEvent();
                XWindowAttributes attributes{};
                XGetWindowAttributes(display_, drawable_, &attributes);
                return attributes.map_state == IsViewable && attributes.width == width &&
                       attributes.height == height;
            },
            std::chrono::seconds(10), std::chrono::milliseconds(5));
    }

    void TearDown() override
    {
        if (window_ != 0) {
            glutDestroyWindow(window_);
            glutMainLoopEvent();
        }
    }

    Image shownPicture()
    {
        glFinish();
        XSync(display_, False);
        return captureWindow(display_, drawable_);
    }

    int window_ = 0;
    Display* display_ = nullptr;
    GLXDrawable drawable_ = 0;
};

TEST_P(Frames, WindowShowsTheTriangleAtTheFramesAngle)
{
    const PictureCase& c = GetParam();
    ASSERT_LE(framesDrawn, c.frame - 1) << "the cases must run in ascending frame order";
    ASSERT_TRUE(openWindow(c.width, c.height)) << "window did not appear";

    // Fill both buffers with white, so a frame that failed to clear would show it.
    glClearColor(1, 1, 1, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glutSwapBuffers();
    glClear(GL_COLOR_BUFFER_BIT);

    while (framesDrawn < c.frame) {
        displayFrame();
        ++framesDrawn;
    }
    const Image image = shownPicture();
    ASSERT_EQ(image.width, c.width);
    ASSERT_EQ(image.height, c.height);

    const double angle = static_cast<double>((c.frame - 1) % 360);
    const PictureVerdict verdict = comparePicture(image, angle);
    std::string saved;
    if (!verdict.matches()) {
        saved = artefactPath("ppm");
        writePpm(image, saved);
    }
    EXPECT_TRUE(verdict.matches())
        << c.what << " (screenshot saved as " << saved << "): " << verdict.wrong
        << " wrong pixels, first " << verdict.firstWrong << " (" << verdict.insideJudged
        << " inside and " << verdict.outsideJudged << " outside judged)";
}

INSTANTIATE_TEST_SUITE_P(Picture, Frames, testing::ValuesIn(pictureCases),
                         [](const testing::TestParamInfo<PictureCase>& info) {
                             return "frame" + std::to_string(info.param.frame) + "_" +
                                    std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

} // namespace
