#pragma once
// The decoders behind the import: Qt's image readers and libheif, each giving the picture upright
// with its colour space where the file names one, and what it stores as the one encoder's JPEG.
#include "import/pictureimport.h"
#include "import/picturesniff.h"

#include <QImage>
#include <string>

namespace qorlith::importing {

struct Decoded {
    ImportFailure failure = ImportFailure::None;
    QImage image; // stood upright; its colour space set where the file gives one
};

// Whether a picture of `size` (before any turn) may be decoded: its pixels within the decoded-size
// limit of JPEG pictures, its sides within what the encoder takes.
bool withinDecodeLimits(QSize size);

// The picture of a PNG, WebP, TIFF, BMP or GIF file through Qt's reader for `kind`.
Decoded decodeWithQt(QByteArrayView data, PictureKind kind);
// The primary picture of a HEIF or AVIF file through libheif, its rotation and mirroring applied.
Decoded decodeHeif(QByteArrayView data);

// The Exif orientation a PNG (eXIf chunk) or WebP file (EXIF chunk) records, which Qt's readers of
// those formats leave unapplied; upright for other kinds or where there is none.
int containerOrientation(QByteArrayView data, PictureKind kind);
// The picture turned and mirrored as the Exif `orientation` says, to stand upright.
QImage stoodUpright(const QImage& image, int orientation);

// JPEG data of the picture at quality 92, in sRGB, flattened onto white: chroma halved both ways
// when `lossy`, else kept whole; a grey picture as one grey component. Empty when the encoder
// refuses.
std::string storedJpeg(const QImage& image, bool lossy);

} // namespace qorlith::importing
