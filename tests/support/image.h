// A picture as the tests see it, whoever took it (an X window, the browser's canvas, a
// screenshot file), and the binary PPM files they keep it in.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct Rgb {
    int r;
    int g;
    int b;
};

// Pixels row by row, top row first.
struct Image {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
    const Rgb& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// Writes the image as a binary PPM (P6, maxval 255), to look at when a comparison fails.
void writePpm(const Image& image, const std::string& path);

// Reads a binary PPM (P6, maxval 255). False if the file is not one.
bool readPpm(const std::string& path, Image& image);
