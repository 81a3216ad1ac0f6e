/*
 * Judges a picture by working out, pixel by pixel, what the turned triangle should look like in a
 * window of the picture's size. comparePicture does this for one angle, starting from
 * triangleCorners. findAngle and whyNoAngle run it over the whole degrees: the first stops each
 * comparison at the first wrong pixel, since it needs only a yes or no, while the second counts
 * them all to find the closest angle.
 */
#include "expected_picture.h"

#include "triangle.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <sstream>

namespace {

// Serves both for the triangle's own coordinates, y upwards, and for window pixels, y downwards.
struct Point {
    double x;
    double y;
};

// A corner's place and colour as the picture is judged: in double precision, and in the bytes
// of a 24-bit picture.
Point positionOf(const TriangleCorner& c)
{
    return {static_cast<double>(c.x), static_cast<double>(c.y)};
}

std::uint8_t toByte(float channel)
{
    // Expects a channel from 0 to 1: 1.0 becomes 255, and 0.5 gives 127.5, rounded to 128.
    return static_cast<std::uint8_t>(std::lround(channel * 255.0F));
}

Rgb colourOf(const TriangleCorner& c) { return {toByte(c.red), toByte(c.green), toByte(c.blue)}; }

constexpr double pi = 3.14159265358979323846;

// Turns a corner and maps it to window pixels, y growing downwards.
Point toWindow(Point p, double angleDegrees, int width, int height)
{
    // The range -1 to 1 spans the whole window. In a 256 by 256 window the corner (0, 1) lands at
    // (128, 0); turned by 90 degrees it becomes (-1, 0) and lands at (0, 128).
    const double a = angleDegrees * pi / 180.0;
    const double x = p.x * std::cos(a) - p.y * std::sin(a);
    const double y = p.x * std::sin(a) + p.y * std::cos(a);
    return {(x + 1.0) / 2.0 * width, (1.0 - y) / 2.0 * height};
}

// Twice the signed area of the triangle o, a, b; the sign tells on which side of the line from o
// to a the point b lies.
double cross(Point o, Point a, Point b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double distanceToLine(Point p, Point a, Point b)
{
    // The cross product is base times height, so dividing by the base leaves the height. The line
    // runs on beyond a and b, which must be different points.
    return std::abs(cross(a, b, p)) / std::hypot(b.x - a.x, b.y - a.y);
}

bool near(const Rgb& got, const Rgb& want, int tolerance)
{
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance;
}

} // namespace

PictureVerdict comparePicture(const Image& image, double angleDegrees, double edgeMargin,
                              int tolerance, bool stopAtFirstWrong)
{
    std::array<Point, 3> v{};
    std::array<Rgb, 3> colour{};
    for (std::size_t i = 0; i < 3; ++i) {
        v[i] = toWindow(positionOf(triangleCorners[i]), angleDegrees, image.width, image.height);
        colour[i] = colourOf(triangleCorners[i]);
    }
    // Kept with its sign: the weights below are divided by it, so they are positive inside
    // whichever way round the corners run.
    const double area = cross(v[0], v[1], v[2]);

    PictureVerdict verdict;
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            // Pixels are judged at their centres, so the top left one at (0.5, 0.5).
            const Point centre{x + 0.5, y + 0.5};
            const double edgeDistance =
                std::min({distanceToLine(centre, v[0], v[1]), distanceToLine(centre, v[1], v[2]),
                          distanceToLine(centre, v[2], v[0])});
            if (edgeDistance < edgeMargin) {
                continue;
            }
            // Barycentric weights: the share of each corner at this pixel's centre.
            const std::array<double, 3> w = {cross(centre, v[1], v[2]) / area,
                                             cross(centre, v[2], v[0]) / area,
                                             cross(centre, v[0], v[1]) / area};
            // The weights add up to 1, and one turns negative as soon as the point crosses the
            // edge opposite its corner.
            const bool inside = w[0] >= 0 && w[1] >= 0 && w[2] >= 0;
            Rgb want{0, 0, 0};
            if (inside) {
                double r = 0;
                double g = 0;
                double b = 0;
                // Equal weights of pure red, green and blue would give 85 in each channel.
                for (std::size_t i = 0; i < 3; ++i) {
                    r += w[i] * colour[i].r;
                    g += w[i] * colour[i].g;
                    b += w[i] * colour[i].b;
                }
                want = {static_cast<int>(std::lround(r)), static_cast<int>(std::lround(g)),
                        static_cast<int>(std::lround(b))};
                ++verdict.insideJudged;
            } else {
                ++verdict.outsideJudged;
            }
            const Rgb& got = image.at(x, y);
            if (!near(got, want, inside ? tolerance : 0)) {
                // Only the first wrong pixel, row by row from the top, is described; later ones
                // are just counted.
                if (verdict.wrong == 0) {
                    std::ostringstream where;
                    where << "pixel (" << x << ", " << y << ") " << (inside ? "inside" : "outside")
                          << " is " << got.r << "," << got.g << "," << got.b << ", expected "
                          << want.r << "," << want.g << "," << want.b;
                    verdict.firstWrong = where.str();
                }
                ++verdict.wrong;
                if (stopAtFirstWrong) {
                    return verdict;
                }
            }
        }
    }
    return verdict;
}

int findAngle(const Image& image, double edgeMargin, int tolerance)
{
    for (int angle = 0; angle < 360; ++angle) {
        // The smallest matching angle wins. A picture too small to have judged pixels both inside
        // and outside matches none.
        if (comparePicture(image, angle, edgeMargin, tolerance, true).matches()) {
            return angle;
        }
    }
    return -1;
}

std::string whyNoAngle(const Image& image)
{
    int closest = 0;
    // Uses the default margin and tolerance, so the answer fits a findAngle call that used them
    // too. On a tie the smaller angle stays.
    PictureVerdict best = comparePicture(image, 0);
    for (int angle = 1; angle < 360 && best.wrong > 0; ++angle) {
        const PictureVerdict verdict = comparePicture(image, angle);
        if (verdict.wrong < best.wrong) {
            best = verdict;
            closest = angle;
        }
    }
    return "closest to " + std::to_string(closest) + " degrees, with " +
           std::to_string(best.wrong) + " wrong pixels; the first: " + best.firstWrong;
}
