// The one virtual display that all the tests of a test process share, for tests that need a
// display but not one of their own.
#pragma once

#include <gtest/gtest.h>

// Puts the display that every test of this process shares in DISPLAY, starting it on first use.
// Fails, saying why, when no server could be started: a display test never skips.
testing::AssertionResult useSharedVirtualDisplay();
