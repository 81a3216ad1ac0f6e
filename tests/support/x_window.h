// Reading what an X window shows, as a screenshot tool would.
#pragma once

#include "expected_picture.h"

#include <X11/Xlib.h>

// The window's current contents (its own area, without children or a frame).
Image captureWindow(Display* display, Window window);
