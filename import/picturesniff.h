#pragma once
// What a file's first bytes say it is, and whether its container holds all it names: the checks
// made before any decoder sees the data.
#include <QByteArrayView>
#include <QSize>

namespace qorlith::importing {

enum class PictureKind {
    Unknown,
    Jpeg,
    Png,
    WebpLossy,    // a "VP8 " bitstream, on its own or in an extended file
    WebpLossless, // a "VP8L" bitstream
    Tiff,
    Bmp,
    Gif,
    Heif, // an ISO media file of HEIF brands (HEVC coded, as a rule)
    Avif, // of AVIF brands (AV1 coded)
};

struct Sniffed {
    PictureKind kind = PictureKind::Unknown;
    // The data ends inside what its structure names: a chunk, box, block, strip or the scans of
    // a JPEG run past its end.
    bool cutShort = false;
    // Bytes of its structure cannot be what they stand for (see containerwalk.h).
    bool broken = false;
    // The size the header claims, where it is read here (PNG, BMP, GIF); empty otherwise.
    QSize claimed;
    // For a JPEG: the marker of its first frame header (0 when none comes before the first scan)
    // and its sample precision.
    int jpegFrame = 0;
    int jpegPrecision = 0;
};

// The kind of picture the data holds by its signature, and whether it is cut short.
Sniffed sniffPicture(QByteArrayView data);

// The name a kind is shown by: "JPEG", "PNG", "WebP", "TIFF", "BMP", "GIF", "HEIF", "AVIF".
const char* kindName(PictureKind kind);
// Whether the kind's coding loses detail (HEIF, AVIF, lossy WebP), so the stored JPEG may halve
// its chroma.
bool lossyKind(PictureKind kind);

} // namespace qorlith::importing
