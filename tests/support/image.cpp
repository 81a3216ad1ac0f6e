#include "image.h"

#include <cstdio>
#include <fstream>

void writePpm(const Image& image, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
    for (const Rgb& p : image.pixels) {
        const unsigned char bytes[3] = {static_cast<unsigned char>(p.r),
                                        static_cast<unsigned char>(p.g),
                                        static_cast<unsigned char>(p.b)};
        std::fwrite(bytes, 1, 3, file);
    }
    std::fclose(file);
}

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
