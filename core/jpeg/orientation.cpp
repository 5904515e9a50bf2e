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

int turnedOrientation(int orientation, bool clockwise) {
    const OrientationMatrix m = orientationMatrix(orientation, 0, 0);
    // A quarter turn clockwise, y going down, maps (x, y) to (-y, x); anticlockwise to (y, -x).
    const int s = clockwise ? 1 : -1;
    const int m11 = -s * m.m12, m21 = -s * m.m22, m12 = s * m.m11, m22 = s * m.m21;
    for (int o = 1; o <= 8; ++o) {
        const OrientationMatrix t = orientationMatrix(o, 0, 0);
        if (t.m11 == m11 && t.m12 == m12 && t.m21 == m21 && t.m22 == m22)
            return o;
    }
    return kOrientationUpright;
}

namespace {

// Where the segments before the first scan lie: the first APP1 that is Exif (as the decoder's
// facts take it), and the end of the APP0 segments that open the data.
struct JpegSegments {
    std::size_t exifStart = 0, exifEnd = 0; // the whole segment, marker included; 0 when none
    std::size_t afterApp0 = 2;
};

bool findSegments(const unsigned char* d, std::size_t size, JpegSegments& found) {
    if (size < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return false;
    bool leading = true;
    for (std::size_t at = 2; at < size;) {
        if (d[at] != 0xFF) { // stray bytes, which decoders skip
            ++at;
            leading = false;
            continue;
        }
        std::size_t m = at;
        while (m < size && d[m] == 0xFF)
            ++m;
        if (m >= size)
            return false;
        const unsigned marker = d[m];
        if (marker == 0xDA)
            return true;
        if (marker == 0xD9 || marker == 0xD8)
            return false;
        if (marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at = m + 1; // no marker, or one that stands alone: the decoder reads past it
            continue;
        }
        if (m + 3 > size)
            return false;
        const std::size_t length = (std::size_t(d[m + 1]) << 8) | d[m + 2];
        // A length below 2 names no data: the decoder reads on after it.
        const std::size_t end = m + 1 + (length < 2 ? 2 : length);
        if (end > size)
            return false;
        leading = leading && marker == 0xE0;
        if (leading)
            found.afterApp0 = end;
        if (marker == 0xE1 && !found.exifEnd && length >= 7 &&
            !std::memcmp(d + m + 3, "Exif\0", 5)) {
            found.exifStart = m - 1; // fill bytes before the marker stay where they are
            found.exifEnd = end;
        }
        at = end;
    }
    return false;
}

void putU16(std::string& s, std::size_t at, unsigned v, bool bigEndian) {
    s[at] = char(bigEndian ? v >> 8 : v & 0xFF);
    s[at + 1] = char(bigEndian ? v & 0xFF : v >> 8);
}

void putU32(std::string& s, std::size_t at, std::uint32_t v, bool bigEndian) {
    putU16(s, bigEndian ? at : at + 2, v >> 16, bigEndian);
    putU16(s, bigEndian ? at + 2 : at, v & 0xFFFF, bigEndian);
}

void putOrientationEntry(std::string& s, std::size_t at, int orientation, bool bigEndian) {
    putU16(s, at, kOrientationTag, bigEndian);
    putU16(s, at + 2, kTypeShort, bigEndian);
    putU32(s, at + 4, 1, bigEndian);
    putU16(s, at + 8, unsigned(orientation), bigEndian);
    putU16(s, at + 10, 0, bigEndian);
}

// A whole APP1 segment holding Exif data with one directory of one entry: the orientation.
std::string minimalExifSegment(int orientation) {
    std::string s("\xFF\xE1\0\x22"
                  "Exif\0\0MM\0\x2A\0\0\0\x08\0\x01",
                  20);
    s.resize(36, '\0');
    putOrientationEntry(s, 20, orientation, true);
    return s;
}

constexpr std::size_t kExifHeader = 4 + 6; // marker, length, "Exif\0\0"
constexpr std::size_t kMaxSegment = 0xFFFF + 2;

// The Exif segment `app1` (marker included) with its orientation set; empty when its data cannot
// be read or the copied directory would not fit.
std::string exifWithOrientation(std::string app1, int orientation) {
    if (app1.size() < kExifHeader + 8 || app1[kExifHeader - 1] != '\0')
        return {};
    const auto* tiff = reinterpret_cast<const unsigned char*>(app1.data()) + kExifHeader;
    const TiffReader r{tiff, std::int64_t(app1.size() - kExifHeader), tiff[0] == 'M'};
    unsigned magic = 0, count = 0;
    std::uint32_t ifd = 0, next = 0;
    if (tiff[0] != tiff[1] || (tiff[0] != 'I' && tiff[0] != 'M') || !r.u16(2, magic) ||
        magic != 42 || !r.u32(4, ifd) || !r.u16(ifd, count) ||
        !r.u32(std::int64_t(ifd) + 2 + 12 * std::int64_t(count), next))
        return {};
    unsigned insertAt = count;
    for (unsigned i = 0; i < count; ++i) {
        unsigned tag = 0;
        r.u16(std::int64_t(ifd) + 2 + 12 * i, tag);
        if (tag == kOrientationTag) {
            putOrientationEntry(app1, kExifHeader + ifd + 2 + 12 * i, orientation, r.bigEndian);
            return app1;
        }
        if (tag > kOrientationTag && insertAt == count)
            insertAt = i;
    }
    // A copy of the directory with the tag, on a word boundary at the end, named the first.
    const std::size_t copyAt = (app1.size() - kExifHeader + 1) & ~std::size_t(1);
    const std::size_t end = kExifHeader + copyAt + 2 + 12 * (std::size_t(count) + 1) + 4;
    if (count == 0xFFFF || end > kMaxSegment)
        return {};
    const std::string old = app1.substr(kExifHeader + ifd + 2, 12 * std::size_t(count));
    app1.resize(end, '\0');
    const std::size_t entries = kExifHeader + copyAt + 2;
    putU16(app1, entries - 2, count + 1, r.bigEndian);
    app1.replace(entries, 12 * insertAt, old, 0, 12 * insertAt);
    putOrientationEntry(app1, entries + 12 * insertAt, orientation, r.bigEndian);
    app1.replace(entries + 12 * (insertAt + 1), 12 * (count - insertAt), old, 12 * insertAt);
    putU32(app1, end - 4, next, r.bigEndian);
    putU32(app1, kExifHeader + 4, std::uint32_t(copyAt), r.bigEndian);
    putU16(app1, 2, unsigned(end - 2), true);
    return app1;
}

} // namespace

bool jpegWithOrientation(const unsigned char* jpeg, std::size_t size, int orientation,
                         std::string& out) {
    JpegSegments s;
    if (orientation < 1 || orientation > 8 || !findSegments(jpeg, size, s))
        return false;
    const char* bytes = reinterpret_cast<const char*>(jpeg);
    if (!s.exifEnd) {
        if (orientation == kOrientationUpright) {
            out.assign(bytes, size);
            return true;
        }
        out.assign(bytes, s.afterApp0);
        out += minimalExifSegment(orientation);
        out.append(bytes + s.afterApp0, size - s.afterApp0);
        return true;
    }
    std::string exif =
        exifWithOrientation(std::string(bytes + s.exifStart, s.exifEnd - s.exifStart), orientation);
    if (exif.empty())
        exif = minimalExifSegment(orientation);
    out.assign(bytes, s.exifStart);
    out += exif;
    out.append(bytes + s.exifEnd, size - s.exifEnd);
    return true;
}

} // namespace qorlith
