/*
 * Writes and reads pictures as binary PPM directly and as PNG through libpng; writeImage and
 * readImage choose between the two by the path's ending. An Image holds its channels as ints but a
 * file has one byte for each, so values must lie in 0 to 255 to come back unchanged. The readers
 * fill the caller's Image, whose contents count only if they return true.
 */
#include "image.h"

#include <png.h>

#include <cstdio>
#include <fstream>

bool writePpm(const Image& image, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
    for (const Rgb& p : image.pixels) {
        const unsigned char bytes[3] = {static_cast<unsigned char>(p.r),
                                        static_cast<unsigned char>(p.g),
                                        static_cast<unsigned char>(p.b)};
        std::fwrite(bytes, 1, 3, file);
    }
    // Buffered bytes may reach the disk only on closing, so a failed write can first show here.
    return std::fclose(file) == 0;
}

bool readPpm(const std::string& path, Image& image)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    // The extraction skips whitespace between the fields, but a header with a # comment line fails
    // to parse as a number and is refused.
    if (!(in >> magic >> image.width >> image.height >> maxval) || magic != "P6" || maxval != 255 ||
        image.width <= 0 || image.height <= 0) {
        return false;
    }
    // Left in place, it would be read as the first red byte and shift every channel by one.
    in.get(); // the single whitespace before the pixels
    image.pixels.clear();
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int i = 0; i < image.width * image.height; ++i) {
        char rgb[3];
        if (!in.read(rgb, 3)) {
            return false;
        }
        // Plain char may be signed; without the cast a channel of 200 could come out as -56.
        image.pixels.push_back({static_cast<unsigned char>(rgb[0]),
                                static_cast<unsigned char>(rgb[1]),
                                static_cast<unsigned char>(rgb[2])});
    }
    return true;
}

// PNG goes through libpng's simplified API, which reads any PNG (any bit depth, palette, grey,
// interlaced) as 8-bit RGB and writes 8-bit RGB.
bool writePng(const Image& image, const std::string& path)
{
    // libpng takes width * height * 3 bytes from this buffer, so `pixels` must hold width * height
    // entries.
    std::vector<png_byte> rgb;
    rgb.reserve(image.pixels.size() * 3);
    for (const Rgb& p : image.pixels) {
        rgb.push_back(static_cast<png_byte>(p.r));
        rgb.push_back(static_cast<png_byte>(p.g));
        rgb.push_back(static_cast<png_byte>(p.b));
    }
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_RGB;
    const bool written =
        png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
    png_image_free(&png);
    return written;
}

bool readPng(const std::string& path, Image& image)
{
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        return false;
    }
    // A picture of a window is small; a header that claims more is not one of ours.
    if (png.width == 0 || png.height == 0 || png.width > 1U << 14U || png.height > 1U << 14U) {
        // Leaving between begin and finish, the read state that libpng allocated has to be
        // released here.
        png_image_free(&png);
        return false;
    }
    // Replaces the file's own format, which begin filled in, and so asks for conversion. It must
    // come before PNG_IMAGE_SIZE, which works out the buffer from it: 3 bytes a pixel.
    png.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(png));
    // Alpha, where the file has it, is laid over black; the browsers' screenshots are opaque.
    if (png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr) == 0) {
        png_image_free(&png);
        return false;
    }
    // `image` is touched only from here on, so a failed PNG read leaves it as it was; readPpm may
    // already have changed it.
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.clear();
    image.pixels.reserve(rgb.size() / 3);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        image.pixels.push_back({rgb[i], rgb[i + 1], rgb[i + 2]});
    }
    return true;
}

namespace {

bool isPng(const std::string& path)
{
    // The match is case-sensitive, so "shot.PNG" counts as PPM. The length check keeps size() - 4
    // from wrapping round on short paths.
    return path.size() >= 4 && path.compare(path.size() - 4, 4, ".png") == 0;
}

} // namespace

bool writeImage(const Image& image, const std::string& path)
{
    return isPng(path) ? writePng(image, path) : writePpm(image, path);
}

bool readImage(const std::string& path, Image& image)
{
    return isPng(path) ? readPng(path, image) : readPpm(path, image);
}
