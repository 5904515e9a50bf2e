#pragma once
// A JPEG picture: the compressed bytes it was read from (shared by copies, written out unchanged)
// and its size from the JPEG header. Pixels are decoded only when drawn, at the size drawn. A
// picture either holds its bytes, or knows where they lie in an open document file and reads them
// from it when they are needed (picturefile.h).
#include "core/bytes.h"
#include "core/jpeg/jpegdecode.h"
#include "core/jpeg/orientation.h"

#include <QRect>
#include <QSize>
#include <functional>
#include <stdexcept>

namespace qorlith {

class DocumentFile;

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

    // A picture of the `length` bytes from `offset` on in `file`, whose header gave `facts`;
    // they are read when needed. For a picture in several scans, the decoding work in `facts`
    // may count only those scans its header was read with: a decode counts them all again.
    static Picture inFile(std::shared_ptr<const DocumentFile> file, std::int64_t offset,
                          std::int64_t length, const JpegFacts& facts);

    bool isNull() const { return !valid_; }
    bool isEmpty() const { return !valid_ || byteCount() == 0; }
    // The length of its JPEG data, held or in the file.
    std::size_t byteCount() const { return file_ ? std::size_t(length_) : data_.size(); }
    int width() const { return facts_.width; }
    int height() const { return facts_.height; }
    QSize size() const { return {facts_.width, facts_.height}; }
    // The Exif orientation, and the size of the picture once turned upright by it.
    int orientation() const { return facts_.orientation; }
    QSize uprightSize() const;
    // The bytes it holds: empty for a picture read when needed (see bytes()).
    const SharedBytes& jpegData() const { return data_; }
    // Its JPEG data: the bytes it holds, or those read from its file now (or lately: a small
    // cache keeps them). Empty when they cannot be read as they were; safe from any thread.
    SharedBytes bytes() const;
    // Hands its JPEG data to `write`: the bytes it holds at once, or those of its file in pieces
    // as they are read, past the cache (for a reader that needs them once). False when they cannot
    // be read as they were; what came before the failure was handed over.
    bool writeBytes(const std::function<void(QByteArrayView)>& write) const;
    // Whether its bytes are read from a file when needed.
    bool readsWhenNeeded() const { return bool(file_); }
    // The file it reads them from; null when it holds them.
    const DocumentFile* file() const { return file_.get(); }
    // A copy that holds its bytes, read now: this picture itself when it holds them, or when
    // they can no longer be read.
    Picture withBytes() const;
    // Whether both are the very same picture: the same held bytes in memory, or the same bytes
    // of the same open file, and the same orientation.
    bool sameAs(const Picture& other) const;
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
    std::shared_ptr<const DocumentFile> file_;
    std::int64_t offset_ = 0;
    std::int64_t length_ = 0;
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
// The picture's JPEG bytes after a quarter turn to the left or to the right: its orientation tag
// turned (jpegWithOrientation), the image data as stored. Empty when the tag cannot be written.
QByteArray turnedJpeg(const Picture& picture, bool clockwise);

// decodeJpeg and decodeJpegRegion of jpegdecode.h over a byte view and Qt geometry.
bool decodeJpeg(QByteArrayView data, int num, unsigned char* pixels, qsizetype pitch);

bool decodeJpegRegion(QByteArrayView data, QRect region, unsigned char* pixels, qsizetype pitch);

} // namespace qorlith
