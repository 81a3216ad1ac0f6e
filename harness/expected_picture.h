// What the window must show for a given angle, computed from the triangle's geometry alone:
// the corners turned about the centre, stretched over the window, the inside shaded with the
// barycentric blend of the corner colours, the outside black.
#pragma once

#include "image.h"

#include <string>

struct PictureVerdict {
    int insideJudged = 0;   // pixels inside the triangle that were compared
    int outsideJudged = 0;  // pixels outside it that were compared
    int wrong = 0;          // compared pixels that differ
    std::string firstWrong; // where and how, for the failure message
    bool matches() const { return wrong == 0 && insideJudged > 0 && outsideJudged > 0; }
};

// Compares `image` with the triangle turned counter-clockwise by `angleDegrees`. Pixels whose
// centre lies within `edgeMargin` pixels of an edge are not judged; inside colours may be off by
// `tolerance` per channel, outside pixels must be black.
// With `stopAtFirstWrong` the comparison ends at the first wrong pixel.
PictureVerdict comparePicture(const Image& image, double angleDegrees, double edgeMargin = 1.0,
                              int tolerance = 3, bool stopAtFirstWrong = false);

// The whole-degree angle in [0, 360) whose expected picture `image` shows, or -1 if none does.
int findAngle(const Image& image, double edgeMargin = 1.0, int tolerance = 3);

// Why `image` shows no angle: the whole-degree angle whose expected picture it is closest to
// (fewest wrong pixels), that many, and the first of them. For failure messages.
std::string whyNoAngle(const Image& image);
