// Judges a picture taken outside a test process (the web page's canvas, saved by the browser
// test; the screenshots of scripts/run) with the same expectation as the desktop picture tests.
// Prints the whole-degree angle whose expected picture it shows, or "none" (and exits 1).
// Usage: judge-picture FILE.ppm|FILE.png
#include "harness/expected_picture.h"
#include "harness/image.h"

#include <iostream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: judge-picture FILE.ppm|FILE.png\n";
        return 2;
    }
    Image image;
    if (!readImage(argv[1], image)) {
        std::cerr << "judge-picture: " << argv[1]
                  << " is not a binary PPM or an 8-bit RGB(A) PNG\n";
        return 2;
    }
    const int angle = findAngle(image);
    if (angle < 0) {
        std::cout << "none\n";
        std::cerr << "judge-picture: " << argv[1]
                  << " shows no triangle at any angle: " << whyNoAngle(image) << "\n";
        return 1;
    }
    std::cout << angle << "\n";
    return 0;
}
