#pragma once
// A JPEG picture: the compressed bytes it was read from (shared by copies, written out unchanged)
// and its size from the JPEG header. Pixels are decoded only when drawn, at the size drawn.
#include "bytes.h"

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
    int width() const { return width_; }
    int height() const { return height_; }
    QSize size() const { return {width_, height_}; }
    const SharedBytes& jpegData() const { return data_; }

    // The DCT scale (num/8, num 1..8) to decode at for drawing at `target`: the smallest that still
    // gives at least that size, lowered while the result would exceed kMaxDecodedBytes. 0 when
    // nothing can be drawn: an empty picture, an empty target, or a picture too large to decode.
    int scaleFor(QSize target) const;
    // Size of the picture decoded at num/8.
    QSize scaledSize(int num) const;
    // Writes the JPEG bytes to a file, unchanged; raises CoreError when the file cannot be written.
    void saveToFile(const QString& path) const;

    // Pixels a decode may produce at most (128 MiB of 32-bit pixels).
    static constexpr qint64 kMaxDecodedBytes = qint64(128) << 20;

private:
    SharedBytes data_;
    int width_ = 0;
    int height_ = 0;
    bool valid_ = false;
};

// Decodes JPEG data at the DCT scale num/8 into 32-bit pixels 0xFFRRGGBB (native byte order),
// rows `pitch` bytes apart; `pixels` must hold the scaled size. Corrupt or truncated data still
// gives what could be decoded. False when nothing could be decoded or the image is unsafe to decode.
bool decodeJpeg(QByteArrayView data, int num, unsigned char* pixels, qsizetype pitch);

} // namespace qorlith
