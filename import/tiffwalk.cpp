#include "import/containerwalk.h"

namespace qorlith::importing {

namespace {

// More entries than the tags TIFF and its extensions define.
constexpr std::int64_t kMostEntries = 1000;

// TIFF integers in the byte order the header names.
struct TiffBytes {
    Bytes b;
    bool bigEndian;
    std::uint32_t u16(std::int64_t at) const { return bigEndian ? b.u16be(at) : b.u16le(at); }
    std::uint32_t u32(std::int64_t at) const { return bigEndian ? b.u32be(at) : b.u32le(at); }
};

// An entry of a directory: a tag's values, SHORT or LONG, inline or at an offset.
struct TiffArray {
    std::int64_t at = 0;
    std::int64_t count = 0;
    int width = 0; // 2 or 4 bytes; 0 for another type
};

TiffArray arrayAt(const TiffBytes& t, std::int64_t entry) {
    const unsigned type = t.u16(entry + 2);
    TiffArray a;
    a.count = t.u32(entry + 4);
    a.width = type == 3 ? 2 : type == 4 ? 4 : 0;
    a.at = a.count * a.width <= 4 ? entry + 8 : std::int64_t(t.u32(entry + 8));
    return a;
}

std::int64_t valueOf(const TiffBytes& t, const TiffArray& a, std::int64_t i) {
    return a.width == 2 ? t.u16(a.at + 2 * i) : t.u32(a.at + 4 * i);
}

// Whether each piece that `offsets` and `counts` name lies within the data.
bool piecesWithin(const TiffBytes& t, const TiffArray& offsets, const TiffArray& counts) {
    if (!offsets.width || !counts.width || offsets.count != counts.count)
        return true; // not ours to judge: the decoder tells
    if (!t.b.has(offsets.at, offsets.count * offsets.width) ||
        !t.b.has(counts.at, counts.count * counts.width))
        return false;
    for (std::int64_t i = 0; i < offsets.count; ++i)
        if (!t.b.has(valueOf(t, offsets, i), valueOf(t, counts, i)))
            return false;
    return true;
}

} // namespace

Walk tiffCutShort(QByteArrayView data) {
    const TiffBytes t{Bytes{data}, data.startsWith("MM")};
    if (t.u16(2) != 42)
        return Walk::Whole; // BigTIFF or no TIFF: not ours to judge
    const std::int64_t ifd = t.u32(4);
    // Writers put the directory after the pixels, so a file cut short often ends before it; an
    // offset far beyond any file the data could be the start of is noise.
    if (ifd < 8 || ifd > 64 * std::int64_t(data.size()) + 65536)
        return Walk::Broken;
    if (!t.b.has(ifd, 2))
        return Walk::CutShort;
    const std::int64_t count = t.u16(ifd);
    if (count == 0 || count > kMostEntries)
        return Walk::Broken; // no directory a writer makes
    if (!t.b.has(ifd, 2 + 12 * count + 4))
        return Walk::CutShort;
    TiffArray strips, stripBytes, tiles, tileBytes;
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t entry = ifd + 2 + 12 * i;
        switch (t.u16(entry)) {
        case 273:
            strips = arrayAt(t, entry);
            break;
        case 279:
            stripBytes = arrayAt(t, entry);
            break;
        case 324:
            tiles = arrayAt(t, entry);
            break;
        case 325:
            tileBytes = arrayAt(t, entry);
            break;
        }
    }
    return piecesWithin(t, strips, stripBytes) && piecesWithin(t, tiles, tileBytes)
               ? Walk::Whole
               : Walk::CutShort;
}

} // namespace qorlith::importing
