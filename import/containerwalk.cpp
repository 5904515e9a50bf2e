/*
 * Steps an offset from block to block through JPEG, PNG, WebP, BMP, GIF and ISO media data, to
 * read the frame or size a header claims and to tell whole data from data cut short or broken.
 * File signatures are not checked, so the caller must pick the function that fits the data. Reads
 * through Bytes give 0 past the end, but `sliced` and `data[]` have no such cover, so a `has`
 * check has to come before them.
 */
#include "import/containerwalk.h"

#include <algorithm>
#include <cstdlib>

namespace qorlith::importing {

bool webpIsLossless(QByteArrayView data) {
    const Bytes b{data};
    for (std::int64_t at = 12; b.has(at, 8);) {
        const QByteArrayView fourcc = data.sliced(at, 4);
        const std::int64_t size = b.u32le(at + 4);
        if (fourcc == "VP8L")
            return true;
        if (fourcc == "VP8 ")
            return false;
        if (fourcc == "ANMF") { // a frame: 16 bytes of placement, then its own chunks
            at += 8 + 16;
            continue;
        }
        // Chunks are padded to an even length that the size leaves out: a size of 5 moves on by 8
        // + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    return false;
}

namespace {

// Whether a marker starts a segment that may come before a JPEG's first scan.
bool headerMarker(unsigned marker) {
    return (marker >= 0xC0 && marker <= 0xCF && marker != 0xC8) || marker == 0xDA ||
           marker == 0xDB || marker == 0xDD || marker == 0xDE || marker == 0xDF ||
           (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

// Whether four bytes can name a chunk or box: letters, digits or spaces.
bool fourcc(QByteArrayView data, std::int64_t at) {
    // Reads straight from the view, so the caller must already know that all four bytes lie in the
    // data.
    for (int i = 0; i < 4; ++i) {
        const char c = data[at + i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == ' '))
            return false;
    }
    return true;
}

} // namespace

Walk jpegCutShort(QByteArrayView data) {
    const Bytes b{data};
    std::int64_t at = 2;
    for (;;) {
        while (b.has(at, 1) && b.u8(at) != 0xFF)
            ++at;
        while (b.has(at, 1) && b.u8(at) == 0xFF)
            ++at;
        if (!b.has(at, 1))
            return Walk::CutShort;
        const unsigned marker = b.u8(at);
        if (!headerMarker(marker))
            return Walk::Broken;
        // The length counts its own two bytes: with the marker byte at 3 and a length of 16, the
        // next segment starts at 3 + 1 + 16 = 20. The floor of 2 steps over the length field even
        // when it holds less.
        const std::int64_t end = at + 1 + std::max(2u, b.u16be(at + 1));
        if (!b.has(end, 0))
            return Walk::CutShort;
        // Coded data follows a literal 0xFF with a 0, so FF D9 here is a real end of image.
        // Searching only after the scan header keeps out the end marker of a thumbnail in an
        // earlier segment.
        if (marker == 0xDA)
            return data.sliced(end).indexOf(QByteArrayView("\xFF\xD9", 2)) < 0 ? Walk::CutShort
                                                                               : Walk::Whole;
        at = end;
    }
}

int jpegFrame(QByteArrayView data, int& precision) {
    const Bytes b{data};
    // Unlike jpegCutShort, this skips no stray bytes: a segment must start right where the last
    // one ended. Past the end `u8` gives 0, which stops both loops.
    for (std::int64_t at = 2; b.u8(at) == 0xFF;) {
        while (b.u8(at) == 0xFF)
            ++at;
        const unsigned marker = b.u8(at);
        if (!headerMarker(marker) || marker == 0xDA)
            return 0;
        // 0xC4 and 0xCC carry coding tables, not frames. `precision` stays untouched when the
        // result is 0.
        if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xCC) {
            precision = int(b.u8(at + 3));
            return int(marker);
        }
        at += 1 + std::max(2u, b.u16be(at + 1));
    }
    return 0;
}

QSize pngSize(QByteArrayView data) {
    const Bytes b{data};
    return QSize(int(b.u32be(16) & 0x7FFFFFFF), int(b.u32be(20) & 0x7FFFFFFF));
}

QSize bmpSize(QByteArrayView data) {
    const Bytes b{data};
    if (b.u32le(14) < 40)
        return QSize(int(b.u16le(18)), int(b.u16le(20)));
    const std::int64_t w = std::int32_t(b.u32le(18)), h = std::int32_t(b.u32le(22));
    return QSize(int(std::min<std::int64_t>(std::abs(w), 0x7FFFFFFF)),
                 int(std::min<std::int64_t>(std::abs(h), 0x7FFFFFFF)));
}

QSize gifSize(QByteArrayView data) {
    const Bytes b{data};
    return QSize(int(b.u16le(6)), int(b.u16le(8)));
}

Walk pngCutShort(QByteArrayView data) {
    const Bytes b{data};
    for (std::int64_t at = 8;;) {
        if (!b.has(at, 8))
            return Walk::CutShort;
        if (!fourcc(data, at + 4) || (at == 8 && data.sliced(at + 4, 4) != "IHDR"))
            return Walk::Broken;
        // The 12 covers length, type and checksum: an IHDR at 8 with 13 bytes of data ends at 33.
        const std::int64_t end = at + 12 + std::int64_t(b.u32be(at));
        if (!b.has(end, 0))
            return Walk::CutShort;
        if (data.sliced(at + 4, 4) == "IEND")
            return Walk::Whole;
        at = end;
    }
}

Walk riffCutShort(QByteArrayView data) {
    const Bytes b{data};
    if (b.has(12, 4) && data.sliced(12, 4) != "VP8 " && data.sliced(12, 4) != "VP8L" &&
        data.sliced(12, 4) != "VP8X")
        return Walk::Broken;
    return b.has(0, 8 + std::int64_t(b.u32le(4))) ? Walk::Whole : Walk::CutShort;
}

Walk bmpCutShort(QByteArrayView data) {
    const Bytes b{data};
    const std::int64_t fileSize = b.u32le(2), offset = b.u32le(10), info = b.u32le(14);
    if (fileSize > 26 && !b.has(0, fileSize))
        return Walk::CutShort;
    if (info < 40) // an OS/2 header: sizes in 16 bits, pixels as they are
        return b.has(0, offset + 1) ? Walk::Whole : Walk::CutShort;
    const std::int64_t width = std::int32_t(b.u32le(18));
    const std::int64_t height = std::int32_t(b.u32le(22));
    const unsigned bits = b.u16le(28), compression = b.u32le(30);
    if (compression != 0 && compression != 3) // run lengths and embedded files: no fixed size
        return b.has(0, offset + 1) ? Walk::Whole : Walk::CutShort;
    // Rows are padded to 4 bytes: 3 pixels of 24 bits take (72 + 31) / 32 * 4 = 12.
    const std::int64_t rowBytes = (std::abs(width) * bits + 31) / 32 * 4, rows = std::abs(height);
    // Tested by division first, so that the product below cannot overflow on huge claimed sides.
    if (rowBytes > 0 && rows > data.size() / rowBytes + 1)
        return Walk::CutShort; // more rows than the data could hold
    return b.has(offset, rowBytes * rows) ? Walk::Whole : Walk::CutShort;
}

namespace {

// The GIF sub-blocks from `at` to their terminator; -1 when they run past the end.
std::int64_t afterSubBlocks(const Bytes& b, std::int64_t at) {
    while (b.has(at, 1)) {
        const unsigned size = b.u8(at);
        if (size == 0)
            return at + 1;
        at += 1 + size;
    }
    return -1;
}

std::int64_t colourTableBytes(unsigned flags) {
    // The low three bits n mean 2^(n+1) colours of 3 bytes: n = 7 gives 256 colours, 768 bytes.
    return (flags & 0x80) ? 3 * (std::int64_t(2) << (flags & 7)) : 0;
}

} // namespace

Walk gifCutShort(QByteArrayView data) {
    const Bytes b{data};
    std::int64_t at = 13 + colourTableBytes(b.u8(10));
    while (at >= 0 && b.has(at, 1)) {
        const unsigned block = b.u8(at);
        if (block == 0x21) {
            const unsigned label = b.u8(at + 1);
            // The label is judged only when it is there: a lone 0x21 at the end goes on to
            // afterSubBlocks, whose -1 ends the loop as cut short.
            if (b.has(at, 2) && label != 0xF9 && label != 0xFE && label != 0xFF && label != 0x01)
                return Walk::Broken;
            at = afterSubBlocks(b, at + 2);
        } else if (block == 0x2C) {
            // Ten bytes of image descriptor with the flags last, the local colour table, then one
            // byte of code size.
            const std::int64_t pixels = at + 10 + colourTableBytes(b.u8(at + 9)) + 1;
            return !b.has(pixels, 0) || afterSubBlocks(b, pixels) < 0 ? Walk::CutShort
                                                                      : Walk::Whole;
        } else {
            return Walk::Broken; // a trailer before any frame, or bytes no block starts with
        }
    }
    return Walk::CutShort;
}

Walk isoCutShort(QByteArrayView data) {
    const Bytes b{data};
    for (std::int64_t at = 0; b.has(at, 1);) {
        if (!b.has(at, 8))
            return Walk::CutShort;
        if (!fourcc(data, at + 4))
            return Walk::Broken;
        std::int64_t size = b.u32be(at);
        if (size == 0)
            return Walk::Whole; // runs to the end of the file
        if (size == 1) {
            if (!b.has(at, 16))
                return Walk::CutShort;
            const std::uint64_t large = (std::uint64_t(b.u32be(at + 8)) << 32) | b.u32be(at + 12);
            // Compared unsigned, before the cast, so that a size with its top bit set cannot turn
            // negative.
            if (large > std::uint64_t(data.size()))
                return Walk::CutShort;
            size = std::int64_t(large);
        }
        if (size < 8)
            return Walk::Broken;
        if (!b.has(at, size))
            return Walk::CutShort;
        at += size;
    }
    return Walk::Whole;
}

} // namespace qorlith::importing
