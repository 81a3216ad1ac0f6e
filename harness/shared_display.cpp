/*
 * Starts one virtual display on the first call, keeps it until the process exits, and points
 * DISPLAY at it on each successful call.
 */
#include "shared_display.h"

#include "harness/virtual_display.h"

#include <cstdlib>
#include <memory>
#include <string>

testing::AssertionResult useSharedVirtualDisplay()
{
    // Static like the display: start runs once, so later calls after a failure must still find its
    // reason here.
    static std::string why;
    static const std::unique_ptr<VirtualDisplay> display = VirtualDisplay::start(why);
    if (!display) {
        return testing::AssertionFailure() << "no virtual display: " << why;
    }
    setenv("DISPLAY", display->name().c_str(), 1);
    return testing::AssertionSuccess();
}
