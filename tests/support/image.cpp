/*
 * Stores pictures as binary PPM or PNG files and loads them back; writeImage and readImage pick
 * the format from the end of the path. The PNG half handles a small part of the format itself and
 * leaves the deflate data and the CRC-32 to zlib. Writing turns pixels into rows, compresses them
 * and wraps them in chunks; reading takes the same path backwards and then undoes the row filters.
 * The readers fill in the image as they go, so after a false result its size and pixels may
 * already have changed.
 */
#include "image.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

bool writePpm(const Image& image, const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    // The header is text and the pixels are raw bytes, three to a pixel, which is why the file is
    // opened in binary mode. The newline after 255 is the one whitespace byte that readPpm skips.
    std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
    for (const Rgb& p : image.pixels) {
        const unsigned char bytes[3] = {static_cast<unsigned char>(p.r),
                                        static_cast<unsigned char>(p.g),
                                        static_cast<unsigned char>(p.b)};
        std::fwrite(bytes, 1, 3, file);
    }
    // fclose writes out what stdio still buffers, so a failure of that last write makes the result
    // false.
    return std::fclose(file) == 0;
}

bool readPpm(const std::string& path, Image& image)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxval = 0;
    // The extractions skip any whitespace between the numbers, but a comment line in the header
    // makes the next number fail to parse, and the file is refused.
    if (!(in >> magic >> image.width >> image.height >> maxval) || magic != "P6" || maxval != 255 ||
        image.width <= 0 || image.height <= 0) {
        return false;
    }
    in.get(); // the single whitespace before the pixels
    image.pixels.clear();
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int i = 0; i < image.width * image.height; ++i) {
        char rgb[3];
        // A file with too few pixel bytes is refused here; bytes after the last pixel are not
        // looked at.
        if (!in.read(rgb, 3)) {
            return false;
        }
        // The cast comes before the widening to int: where char is signed, a byte of 200 would
        // otherwise become -56.
        image.pixels.push_back({static_cast<unsigned char>(rgb[0]),
                                static_cast<unsigned char>(rgb[1]),
                                static_cast<unsigned char>(rgb[2])});
    }
    return true;
}

namespace {

constexpr unsigned char pngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};

// Appends the highest byte first, as PNG stores its numbers: 258 becomes 00 00 01 02.
void putBigEndian(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<char>((value >> shift) & 0xffU));
    }
}

std::uint32_t bigEndian(const unsigned char* bytes)
{
    // The bytes are widened to 32 unsigned bits before the shift; as plain int, a first byte of
    // 0x80 or more would be shifted into the sign bit.
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
           (std::uint32_t{bytes[2]} << 8) | std::uint32_t{bytes[3]};
}

// Appends a chunk as length, type, data and CRC. The length counts the data alone, while the CRC
// covers type and data, so an empty IEND still takes 12 bytes. The type must have at least four
// characters.
void putChunk(std::string& out, const char* type, const std::string& data)
{
    putBigEndian(out, static_cast<std::uint32_t>(data.size()));
    const std::string typed = std::string(type, 4) + data;
    out += typed;
    putBigEndian(out,
                 static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(typed.data()),
                                                  static_cast<uInt>(typed.size()))));
}

// The Paeth predictor of the PNG format: whichever of left, up and upper left is nearest to
// left + up - upper left.
int paeth(int left, int up, int upLeft)
{
    // With left 10, up 20 and upper left 12, p is 18 and the distances are 8, 2 and 6, so up is
    // chosen.
    const int p = left + up - upLeft;
    const int pa = std::abs(p - left);
    const int pb = std::abs(p - up);
    const int pc = std::abs(p - upLeft);
    // Ties go to left, then up, then upper left. The format fixes this order, and another one
    // would decode some rows wrongly.
    if (pa <= pb && pa <= pc) {
        return left;
    }
    return pb <= pc ? up : upLeft;
}

} // namespace

bool writePng(const Image& image, const std::string& path)
{
    // Each row starts with filter type 0 (none); zlib does the compressing.
    std::string raw;
    raw.reserve(static_cast<std::size_t>(image.height) * (1 + 3 * image.width));
    for (int y = 0; y < image.height; ++y) {
        raw.push_back(0);
        for (int x = 0; x < image.width; ++x) {
            const Rgb& p = image.at(x, y);
            raw.push_back(static_cast<char>(p.r));
            raw.push_back(static_cast<char>(p.g));
            raw.push_back(static_cast<char>(p.b));
        }
    }
    // compressBound gives the worst-case size for the buffer. compress2 then replaces size with
    // the length it really used, and the resize below cuts off the unused rest so that it does not
    // end up in the IDAT chunk.
    uLongf size = compressBound(static_cast<uLong>(raw.size()));
    std::string compressed(size, '\0');
    if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                  reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()),
                  Z_BEST_COMPRESSION) != Z_OK) {
        return false;
    }
    compressed.resize(size);

    std::string header;
    putBigEndian(header, static_cast<std::uint32_t>(image.width));
    putBigEndian(header, static_cast<std::uint32_t>(image.height));
    // The length is given because the literal holds zero bytes, at the first of which a plain C
    // string would end.
    header +=
        std::string("\x08\x02\x00\x00\x00", 5); // 8 bits, RGB, deflate, no filter, no interlace
    std::string out(reinterpret_cast<const char*>(pngSignature), sizeof pngSignature);
    putChunk(out, "IHDR", header);
    putChunk(out, "IDAT", compressed);
    putChunk(out, "IEND", "");
    std::ofstream file(path, std::ios::binary);
    // If the file could not be opened, the stream has already failed and this gives false too.
    return static_cast<bool>(file.write(out.data(), static_cast<std::streamsize>(out.size())));
}

// Reads the whole file, walks its chunks for the header and the compressed data, inflates that and
// undoes the filters. A missing file reads as empty and fails the signature check.
bool readPng(const std::string& path, Image& image)
{
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto* bytes = reinterpret_cast<const unsigned char*>(file.data());
    if (file.size() < sizeof pngSignature ||
        !std::equal(pngSignature, pngSignature + sizeof pngSignature, bytes)) {
        return false;
    }
    int channels = 0;
    std::string compressed;
    for (std::size_t at = sizeof pngSignature; at + 12 <= file.size();) {
        const std::uint32_t length = bigEndian(bytes + at);
        // The loop condition guarantees 12 bytes for length, type and CRC, so this subtraction
        // cannot wrap, whereas adding a huge length to the position might. In a file of 100 bytes,
        // a chunk at 33 may hold at most 55 bytes of data.
        if (length > file.size() - at - 12) {
            return false;
        }
        const std::string type = file.substr(at + 4, 4);
        const unsigned char* data = bytes + at + 8;
        if (type == "IHDR") {
            if (length != 13 || data[8] != 8 || data[10] != 0 || data[11] != 0 || data[12] != 0) {
                return false; // not 8 bits a channel, or a compression, filter or interlace we lack
            }
            image.width = static_cast<int>(bigEndian(data));
            image.height = static_cast<int>(bigEndian(data + 4));
            // Colour type 2 is RGB and 6 is RGB with alpha. Others leave 0, which is refused after
            // the loop, as is a file without an IHDR.
            channels = data[9] == 2 ? 3 : data[9] == 6 ? 4 : 0;
        } else if (type == "IDAT") {
            // One zlib stream may be split over several IDAT chunks, so the pieces are joined
            // before inflating.
            compressed.append(reinterpret_cast<const char*>(data), length);
        } else if (type == "IEND") {
            break;
        }
        // Chunks of other types are stepped over. An IHDR at 8 with 13 bytes of data puts the next
        // chunk at 33.
        at += 12 + length;
    }
    // The limit of 16384 a side keeps the buffers below to a bounded size. A stored size with its
    // top bit set turns negative in the cast to int and is refused as well.
    if (channels == 0 || image.width <= 0 || image.height <= 0 || image.width > 1 << 14 ||
        image.height > 1 << 14) {
        return false;
    }
    const std::size_t stride = static_cast<std::size_t>(image.width) * channels;
    // Each row has one filter byte before its pixels: 2x2 with alpha gives a stride of 8 and 18
    // bytes in all.
    std::vector<unsigned char> raw((stride + 1) * image.height);
    uLongf size = static_cast<uLongf>(raw.size());
    // uncompress fails when the data would overflow the buffer; comparing the sizes catches data
    // that ends too soon.
    if (uncompress(raw.data(), &size, reinterpret_cast<const Bytef*>(compressed.data()),
                   static_cast<uLong>(compressed.size())) != Z_OK ||
        size != raw.size()) {
        return false;
    }
    // Undo each row's filter in place, from the row above (already undone) and the bytes left of
    // it.
    for (int y = 0; y < image.height; ++y) {
        unsigned char* row = raw.data() + y * (stride + 1) + 1;
        const unsigned char* above = y > 0 ? row - (stride + 1) : nullptr;
        const int filter = row[-1];
        for (std::size_t i = 0; i < stride; ++i) {
            // Left means the same channel of the previous pixel, so it lies 3 or 4 bytes back, not
            // one. Neighbours outside the picture count as 0.
            const int left = i >= static_cast<std::size_t>(channels) ? row[i - channels] : 0;
            const int up = above != nullptr ? above[i] : 0;
            const int upLeft = above != nullptr && i >= static_cast<std::size_t>(channels)
                                   ? above[i - channels]
                                   : 0;
            int predicted = 0;
            switch (filter) {
            case 0: predicted = 0; break;
            case 1: predicted = left; break;
            case 2: predicted = up; break;
            case 3: predicted = (left + up) / 2; break;
            case 4: predicted = paeth(left, up, upLeft); break;
            default: return false;
            }
            // The sum is meant to wrap at 256: 250 plus a prediction of 10 gives 4. Storing it in
            // place lets the following bytes, and the next row, predict from finished values.
            row[i] = static_cast<unsigned char>(row[i] + predicted);
        }
    }
    image.pixels.clear();
    image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
    for (int y = 0; y < image.height; ++y) {
        const unsigned char* row = raw.data() + y * (stride + 1) + 1;
        for (int x = 0; x < image.width; ++x) {
            const unsigned char* p = row + static_cast<std::size_t>(x) * channels;
            // Three bytes are taken whatever the stride, so an alpha channel is dropped without
            // blending.
            image.pixels.push_back({p[0], p[1], p[2]});
        }
    }
    return true;
}

namespace {

// The match is case-sensitive, so a name ending in ".PNG" is handled as PPM. The length test keeps
// the subtraction from wrapping on short paths.
bool isPng(const std::string& path)
{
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
