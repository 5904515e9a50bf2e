#pragma once
// HEIF and AVIF files made with libheif's encoders from pixels, for the import's tests and its
// benchmark.
#include <QByteArray>
#include <QImage>

namespace qorlith::test {

enum class HeifCodec { Hevc, Av1 };

// The picture (any format; written as 8-bit RGB, or RGBA where it has alpha) coded by libheif's
// default encoder for `codec` at `quality`, marked with the Exif `orientation` (1 to 8) as
// rotation and mirroring boxes. Empty when libheif has no encoder for the codec.
QByteArray makeHeif(const QImage& picture, HeifCodec codec, int quality = 90, int orientation = 1);

} // namespace qorlith::test
