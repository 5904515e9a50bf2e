#pragma once
// Walks over the structure of each container a picture comes in, far enough to tell whether the
// data holds all its structure names (a file cut short does not). No pixel is decoded.
#include <QByteArrayView>
#include <QSize>
#include <cstdint>

namespace qorlith::importing {

// Integers read within the data; 0 past its end.
struct Bytes {
    QByteArrayView data;
    bool has(std::int64_t at, std::int64_t length) const {
        return at >= 0 && length >= 0 && at <= data.size() && length <= data.size() - at;
    }
    unsigned u8(std::int64_t at) const { return has(at, 1) ? std::uint8_t(data[at]) : 0; }
    unsigned u16le(std::int64_t at) const { return u8(at) | (u8(at + 1) << 8); }
    unsigned u16be(std::int64_t at) const { return (u8(at) << 8) | u8(at + 1); }
    std::uint32_t u32le(std::int64_t at) const {
        return u16le(at) | (std::uint32_t(u16le(at + 2)) << 16);
    }
    std::uint32_t u32be(std::int64_t at) const {
        return (std::uint32_t(u16be(at)) << 16) | u16be(at + 2);
    }
};

// Whether a RIFF WebP file's picture is coded without loss: its first bitstream chunk, at the top
// or in the first animation frame, is "VP8L".
bool webpIsLossless(QByteArrayView data);

// The size the header of a PNG, BMP or GIF file claims (for a GIF, its logical screen's).
QSize pngSize(QByteArrayView data);
QSize bmpSize(QByteArrayView data);
QSize gifSize(QByteArrayView data);
// The marker of a JPEG's first frame header and its sample precision; 0 when no frame header
// comes before the first scan or the segments break off.
int jpegFrame(QByteArrayView data, int& precision);

// What a walk over a file's structure found: all it names, or its end inside something it names,
// or, before that, bytes that cannot be what they stand for (a chunk or box name of other
// characters, a marker or block of no kind the format has, a directory of no size a writer makes).
enum class Walk { Whole, CutShort, Broken };

// The walks over each kind of file. Cut short where:
Walk jpegCutShort(QByteArrayView data); // no end of image after the first scan
Walk pngCutShort(QByteArrayView data);  // a chunk past the end, or no IEND
Walk riffCutShort(QByteArrayView data); // less than the RIFF header's size
Walk tiffCutShort(QByteArrayView data); // the first directory or a strip or tile past the end
Walk bmpCutShort(QByteArrayView data);  // less than the file header's size or the pixels need
Walk gifCutShort(QByteArrayView data);  // the first frame's blocks past the end
Walk isoCutShort(QByteArrayView data);  // a top-level box past the end

} // namespace qorlith::importing
