// What the program must draw, written down once on the harness's side, apart from src/: the
// triangle's corners as GL is given them (single-precision 0.87, not sqrt(3)/2), clockwise from
// the top, and their colours. The expected picture and the unit test both take them from here.
#pragma once

struct TriangleCorner {
    float x; // normalised device coordinates before the turn
    float y;
    float red; // 0 to 1, as glColor3f takes them
    float green;
    float blue;
};

inline constexpr TriangleCorner triangleCorners[3] = {
    {0.0F, 1.0F, 1.0F, 0.0F, 0.0F},
    {0.87F, -0.5F, 0.0F, 1.0F, 0.0F},
    {-0.87F, -0.5F, 0.0F, 0.0F, 1.0F},
};
