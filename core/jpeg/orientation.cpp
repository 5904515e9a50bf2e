#include "core/jpeg/orientation.h"

#include <cstdint>
#include <cstring>

namespace qorlith {

namespace {

// Reads TIFF integers in the byte order the Exif header names, within the TIFF data only.
struct TiffReader {
    const unsigned char* data;
    std::int64_t size;
    bool bigEndian;

    bool u16(std::int64_t at, unsigned& out) const {
        if (at < 0 || at + 2 > size)
            return false;
        out = bigEndian ? (data[at] << 8) | data[at + 1] : data[at] | (data[at + 1] << 8);
        return true;
    }
    bool u32(std::int64_t at, std::uint32_t& out) const {
        unsigned hi = 0, lo = 0;
        if (!u16(bigEndian ? at : at + 2, hi) || !u16(bigEndian ? at + 2 : at, lo))
            return false;
        out = (std::uint32_t(hi) << 16) | lo;
        return true;
    }
};

constexpr unsigned kOrientationTag = 0x0112;
constexpr unsigned kTypeShort = 3;

} // namespace

int exifOrientation(const unsigned char* app1, std::size_t size) {
    static const unsigned char kExif[] = {'E', 'x', 'i', 'f', 0, 0};
    if (size < sizeof kExif + 8 || std::memcmp(app1, kExif, sizeof kExif))
        return kOrientationUpright;
    const unsigned char* tiff = app1 + sizeof kExif;
    const TiffReader r{tiff, std::int64_t(size - sizeof kExif), tiff[0] == 'M'};
    unsigned magic = 0, count = 0;
    std::uint32_t ifd = 0;
    if ((tiff[0] != tiff[1]) || (tiff[0] != 'I' && tiff[0] != 'M') || !r.u16(2, magic) ||
        magic != 42 || !r.u32(4, ifd) || !r.u16(ifd, count))
        return kOrientationUpright;
    for (unsigned i = 0; i < count; ++i) {
        const std::int64_t entry = std::int64_t(ifd) + 2 + 12 * std::int64_t(i);
        unsigned tag = 0, type = 0, value = 0;
        std::uint32_t n = 0;
        if (!r.u16(entry, tag) || !r.u16(entry + 2, type) || !r.u32(entry + 4, n))
            return kOrientationUpright;
        if (tag != kOrientationTag)
            continue;
        if (type != kTypeShort || n != 1 || !r.u16(entry + 8, value) || value < 1 || value > 8)
            return kOrientationUpright;
        return int(value);
    }
    return kOrientationUpright;
}

OrientationMatrix orientationMatrix(int orientation, int width, int height) {
    const int w = width, h = height;
    switch (orientation) {
    case 2: // mirrored left to right
        return {-1, 0, 0, 1, w, 0};
    case 3: // half a turn
        return {-1, 0, 0, -1, w, h};
    case 4: // mirrored top to bottom
        return {1, 0, 0, -1, 0, h};
    case 5: // mirrored about the diagonal from the top left
        return {0, 1, 1, 0, 0, 0};
    case 6: // a quarter turn clockwise
        return {0, 1, -1, 0, h, 0};
    case 7: // mirrored about the other diagonal
        return {0, -1, -1, 0, h, w};
    case 8: // a quarter turn anticlockwise
        return {0, -1, 1, 0, 0, w};
    default:
        return {};
    }
}

} // namespace qorlith
