// Judges a picture taken outside this process (the web page's canvas, saved by the browser test)
// with the same expectation as the desktop picture tests. Prints the whole-degree angle whose
// expected picture it shows, or "none". Usage: judge-picture FILE.ppm
#include "support/expected_picture.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

namespace {

// A binary PPM (P6, maxval 255), as the browser test writes it.
bool readPpm(const std::string& path, Image& image)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    if (!(in >> magic >> image.width >> image.height >> maxval) || magic != "P6" || maxval != 255 ||
        image.width <= 0 || image.height <= 0) {
        return false;
    }
    in.get(); // the single whitespace before the pixels
    image.pixels.clear();
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int i = 0; i < image.width * image.height; ++i) {
        char rgb[3];
        if (!in.read(rgb, 3)) {
            return false;
        }
        image.pixels.push_back({static_cast<unsigned char>(rgb[0]),
                                static_cast<unsigned char>(rgb[1]),
                                static_cast<unsigned char>(rgb[2])});
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: judge-picture FILE.ppm\n";
        return 2;
    }
    Image image;
    if (!readPpm(argv[1], image)) {
        std::cerr << "judge-picture: " << argv[1] << " is not a binary PPM\n";
        return 2;
    }
    const int angle = findAngle(image);
    if (angle < 0) {
        std::cout << "none\n";
        return 1;
    }
    std::cout << angle << "\n";
    return 0;
}
