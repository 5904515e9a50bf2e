#pragma once
// A JPEG picture: the compressed bytes it was read from (shared by copies, written out unchanged)
// and its size from the JPEG header. Pixels are decoded only when drawn, at the size drawn.
#include "core/bytes.h"
#include "core/jpeg/jpegdecode.h"
#include "core/jpeg/orientation.h"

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

// Reads the facts of JPEG data; false, with the decoder's message in `why`, when its header
// cannot be read or names no colour space the decoder can convert.
bool readJpegFacts(QByteArrayView data, JpegFacts& facts, QString* why = nullptr);

// The size of a picture `stored` pixels large once stood upright.
constexpr QSize uprightSize(QSize stored, int orientation) {
    return swapsAxes(orientation) ? stored.transposed() : stored;
}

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

    // The decoding limits of jpegdecode.h.
    static constexpr qint64 kMaxDecodedBytes = qorlith::kMaxDecodedBytes;
    static constexpr qint64 kMaxCoefficientBytes = qorlith::kMaxCoefficientBytes;

private:
    SharedBytes data_;
    JpegFacts facts_;
    bool valid_ = false;
};

// The orientation a picture stands in after a quarter turn to the left or to the right of how it
// stands in `orientation` (mirroring kept). Defined in orientation.cpp.
int turnedOrientation(int orientation, bool clockwise);
// The JPEG bytes with their Exif orientation tag set to `orientation`: the tag rewritten where
// there is one, else a minimal Exif segment inserted after APP0 (or after SOI). The compressed
// image data stays byte for byte. Empty when the data is no JPEG or the orientation is outside 1 to
// 8 (see orientation.h for the details).
QByteArray jpegWithOrientation(QByteArrayView jpeg, int orientation);

// decodeJpeg and decodeJpegRegion of jpegdecode.h over a byte view and Qt geometry.
bool decodeJpeg(QByteArrayView data, int num, unsigned char* pixels, qsizetype pitch);

bool decodeJpegRegion(QByteArrayView data, QRect region, unsigned char* pixels, qsizetype pitch);

} // namespace qorlith
