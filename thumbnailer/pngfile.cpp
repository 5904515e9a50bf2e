#include "thumbnailer/pngfile.h"

#include <png.h>
#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace qorlith {

namespace {

// libpng reports errors by a jump back to here; only objects without destructors live between
// the setjmp and libpng's calls, and the rows are made by the caller.
bool encode(std::FILE* file, int width, int height, png_bytep* rows, std::string* why) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        if (why)
            *why = "out of memory";
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        if (why)
            *why = "the PNG cannot be written";
        return false;
    }
    png_init_io(png, file);
    // Each byte less the same byte of the pixel to its left, then runs and Huffman codes: for
    // photographs about as small as the default compression, in a fraction of its time.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_strategy(png, Z_RLE);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// The folder part of a path ("." when it has none).
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace

bool writePngAtomically(const Thumbnail& image, const char* path, std::string* why) {
    const std::size_t rowBytes = std::size_t(image.width) * 3;
    if (image.isNull() || image.rgb.size() != rowBytes * std::size_t(image.height)) {
        if (why)
            *why = "no image to write";
        return false;
    }
    std::vector<png_bytep> rows(static_cast<std::size_t>(image.height));
    for (int y = 0; y < image.height; ++y)
        rows[std::size_t(y)] = const_cast<png_bytep>(image.rgb.data()) + std::size_t(y) * rowBytes;

    // mkstemp makes the file for its owner alone, as thumbnail caches keep their files.
    std::string temporary = folderOf(path) + "/.qorlith-thumbnail-XXXXXX";
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        if (why)
            *why = std::strerror(errno);
        return false;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (!file) {
        if (why)
            *why = std::strerror(errno);
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    bool ok = encode(file, image.width, image.height, rows.data(), why);
    if (std::fflush(file) != 0 && ok) {
        ok = false;
        if (why)
            *why = std::strerror(errno);
    }
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        if (why)
            *why = std::strerror(errno);
    }
    if (ok && ::rename(temporary.c_str(), path) != 0) {
        ok = false;
        if (why)
            *why = std::strerror(errno);
    }
    if (!ok)
        ::unlink(temporary.c_str());
    return ok;
}

} // namespace qorlith
