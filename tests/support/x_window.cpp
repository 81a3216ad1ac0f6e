/*
 * Copies a window's pixels from the X server into an Image, row by row from the top left, with the
 * visual's colour masks turned into red, green and blue values of 0 to 255.
 */
#include "x_window.h"

#include <X11/Xutil.h>

namespace {

// The position of a channel's lowest bit and its width in a TrueColor mask.
int channel(unsigned long pixel, unsigned long mask)
{
    // A zero mask has no set bit for the loop to stop at, and would make the divisor zero.
    if (mask == 0) {
        return 0;
    }
    int shift = 0;
    while (((mask >> shift) & 1UL) == 0) {
        ++shift;
    }
    const unsigned long max = mask >> shift;
    // Scales to 0..255 whatever the channel's width: with mask 0xf800, shift is 11 and max 31, so
    // a field of 16 gives 16 * 255 / 31 = 131.
    return static_cast<int>(((pixel & mask) >> shift) * 255 / max);
}

} // namespace

Image captureWindow(Display* display, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    Image image;
    XImage* shot = XGetImage(display, window, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (shot == nullptr) {
        return image;
    }
    image.width = attributes.width;
    image.height = attributes.height;
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const unsigned long p = XGetPixel(shot, x, y);
            image.pixels.push_back({channel(p, shot->red_mask), channel(p, shot->green_mask),
                                    channel(p, shot->blue_mask)});
        }
    }
    XDestroyImage(shot);
    return image;
}
