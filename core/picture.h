#pragma once
// A JPEG picture: the compressed bytes it was read from (shared by copies, written out unchanged)
// and its size from the JPEG header. Pixels are decoded only when drawn, at the size drawn.
#include "bytes.h"
#include "orientation.h"

#include <QRect>
#include <QSize>
#include <stdexcept>

namespace qorlith {

// An error raised rather than returned (missing template, undecodable picture data, failed export).
class CoreError : public std::runtime_error {
public:
    explicit CoreError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// What a JPEG's header says, as the decoder itself reads it (up to the first scan). Lossless and
// hierarchical frames have none: the decoder refuses their headers.
struct JpegFacts {
    enum class ColourSpace { Grey, Rgb, YCbCr, Cmyk, Ycck };
    int width = 0;
    int height = 0;
    int components = 0;
    ColourSpace colourSpace = ColourSpace::YCbCr;
    int precision = 8; // bits per sample
    bool progressive = false;
    bool arithmetic = false;  // arithmetic rather than Huffman coding
    bool adobeMarker = false; // an APP14 "Adobe" segment: CMYK values are stored inverted
    int adobeTransform = 0;   // its colour transform: 0 none, 1 YCbCr, 2 YCCK
    // Progressive, or sequential with components in separate scans: the decoder must buffer the
    // whole coefficient image before it can give the first row.
    bool multipleScans = false;
    // Size of that coefficient image (all components at full size, in DCT blocks).
    qint64 coefficientBytes = 0;
    // Bytes that are no marker segment lay between segments: a decoder skips them, a PDF reader
    // need not.
    bool strayBytes = false;
    // The Exif orientation (1 to 8, see orientation.h) of the first APP1 segment that is Exif;
    // upright when there is none or it cannot be read.
    int orientation = 1;
};

// Reads the facts of JPEG data; false, with the decoder's message in `why`, when its header
// cannot be read or names no colour space the decoder can convert.
bool readJpegFacts(QByteArrayView data, JpegFacts& facts, QString* why = nullptr);

class Picture {
public:
    // A picture that holds nothing (a released or never filled slot).
    Picture() = default;
    // Reads the header of JPEG data. Empty data gives a valid empty picture; data whose header
    // cannot be read raises CoreError.
    static Picture fromJpeg(SharedBytes data);
    static Picture fromJpeg(const QByteArray& data) { return fromJpeg(SharedBytes(data)); }
    // Reads a whole .jpg file; raises CoreError when it cannot be read or is no JPEG.
    static Picture fromFile(const QString& path);

    bool isNull() const { return !valid_; }
    bool isEmpty() const { return !valid_ || data_.isEmpty(); }
    int width() const { return facts_.width; }
    int height() const { return facts_.height; }
    QSize size() const { return {facts_.width, facts_.height}; }
    // The Exif orientation, and the size of the picture once turned upright by it.
    int orientation() const { return facts_.orientation; }
    QSize uprightSize() const;
    const SharedBytes& jpegData() const { return data_; }
    // The header's facts, read once when the picture was made (width and height 0 when empty).
    const JpegFacts& facts() const { return facts_; }

    // The DCT scale (num/8, num 1..8) to decode at for drawing at `target`: the smallest that still
    // gives at least that size, lowered while the result would exceed kMaxDecodedBytes. 0 when
    // nothing can be drawn: an empty picture, an empty target, or a picture too large to decode
    // (its pixels even at 1/8, or a coefficient image it must buffer beyond kMaxCoefficientBytes).
    int scaleFor(QSize target) const;
    // Size of the picture decoded at num/8.
    QSize scaledSize(int num) const;
    // Writes the JPEG bytes to a file, unchanged; raises CoreError when the file cannot be written.
    void saveToFile(const QString& path) const;

    // Pixels a decode may produce at most (128 MiB of 32-bit pixels).
    static constexpr qint64 kMaxDecodedBytes = qint64(128) << 20;
    // Memory the decoder itself may take, above all for the coefficient image of a picture it
    // must buffer whole: enough for a 24-megapixel photograph without chroma subsampling, far
    // less than a forged header could ask for. The decoder is held to it as well.
    static constexpr qint64 kMaxCoefficientBytes = qint64(256) << 20;

private:
    SharedBytes data_;
    JpegFacts facts_;
    bool valid_ = false;
};

// Decodes JPEG data at the DCT scale num/8 into 32-bit pixels 0xFFRRGGBB (native byte order),
// rows `pitch` bytes apart; `pixels` must hold the scaled size. Corrupt or truncated data still
// gives what could be decoded. False when nothing could be decoded or the image is unsafe to decode
// (its pixels beyond kMaxDecodedBytes, or a coefficient image to buffer beyond
// kMaxCoefficientBytes).
bool decodeJpeg(QByteArrayView data, int num, unsigned char* pixels, qsizetype pitch);

// Decodes a region of the full-size picture, as decodeJpeg does, into pixels of the region's size:
// the rows above it are skipped without being made into pixels (the decoder still reads their
// data), the columns beside it are left out, and the decode stops after its last row. The region's
// left edge must lie on a multiple of 32 columns (an iMCU's width at most) and its right edge on
// another or on the picture's. False when nothing could be decoded, the region is not so placed
// within the picture, or the decode is unsafe (the region's pixels beyond kMaxDecodedBytes, or a
// coefficient image beyond kMaxCoefficientBytes).
bool decodeJpegRegion(QByteArrayView data, QRect region, unsigned char* pixels, qsizetype pitch);

} // namespace qorlith
