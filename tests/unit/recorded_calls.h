// A recording stand-in for the GL and GLUT calls that the rendering code makes. Linked in place
// of libGL and libglut, it keeps the calls of the current frame and counts the frames.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

enum class GlCall : std::uint8_t {
    clearColor,
    clear,
    pushMatrix,
    popMatrix,
    rotate,
    begin,
    end,
    color,
    vertex
};

struct RecordedCall {
    GlCall call;
    std::array<float, 4> args; // float arguments in parameter order, unused ones 0
    unsigned int mode;         // the enum argument of glClear and glBegin, else 0
};

// The calls made since the last glutSwapBuffers, in order. More calls than fit are counted in
// `count` but not kept, so an overlong frame still shows up as one.
struct FrameLog {
    static constexpr std::size_t capacity = 32;
    std::array<RecordedCall, capacity> calls{};
    std::size_t count = 0;
};

// The calls of the frame that the last glutSwapBuffers ended.
const FrameLog& lastFrame();
// The calls made since the last swap (so empty right after one).
const FrameLog& pendingCalls();
// How many times glutSwapBuffers has been called in this process.
long long swapCount();
