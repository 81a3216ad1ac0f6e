// A picture as the tests see it, whoever took it (an X window, the browser's canvas, a
// screenshot file), and the files they keep it in: binary PPM, and PNG, which is what a user
// opens and what a browser's screenshot is.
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

// Writes the image as a binary PPM (P6, maxval 255), to look at when a comparison fails. False
// if the file could not be written.
bool writePpm(const Image& image, const std::string& path);

// Reads a binary PPM (P6, maxval 255). False if the file is not one.
bool readPpm(const std::string& path, Image& image);

// Writes the image as an 8-bit RGB PNG. False if the file could not be written.
bool writePng(const Image& image, const std::string& path);

// Reads an 8-bit RGB or RGBA PNG without interlacing (alpha is dropped), as browsers and this
// library write them. False if the file is not one.
bool readPng(const std::string& path, Image& image);

// Writes or reads by the file's extension: .png is PNG, anything else binary PPM.
bool writeImage(const Image& image, const std::string& path);
bool readImage(const std::string& path, Image& image);
