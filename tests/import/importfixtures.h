#pragma once
// Pictures of every format the import takes, made in the tests, and what the tests measure of the
// JPEG data it stores.
#include <QByteArray>
#include <QColor>
#include <QImage>

namespace qorlith::test {

// A w × h picture of smooth gradients crossed by hard-edged bars and a disc, in colours of the
// strength photographs have: detail a coder must keep. Opaque, 32-bit RGB.
QImage testPattern(int w, int h);
// The same picture in eight colours (what a palette holds without loss), 32-bit RGB.
QImage paletteTestPattern(int w, int h);

// The picture written by Qt's writer for `format` ("png", "bmp", "tiff", "webp") at `quality`
// (-1: the writer's default; for WebP, 100 writes it without loss).
QByteArray writtenByQt(const QImage& picture, const char* format, int quality = -1);
// The picture (at most 256 colours) as a GIF: one frame, its palette, uncompressed LZW codes.
// Where `transparent` is a colour of the picture, its pixels are transparent.
QByteArray makeGif(const QImage& picture, QColor transparent = {});
// An uncompressed single-strip TIFF of `samples` rows (w × h pixels of `channels` bytes each):
// RGB for 3 channels, CMYK (separated, ink on) for 4, with the orientation tag `orientation`
// (none when 0). The size it claims can differ from the rows given (`claimed`).
QByteArray makeTiff(const QByteArray& samples, int w, int h, int channels, int orientation = 0,
                    QSize claimed = {});

// Exif data (a TIFF structure, without "Exif\0\0") of one directory with the orientation tag.
QByteArray exifTiff(int orientation);
// PNG data with a chunk of `type` and `data` inserted after its header chunk.
QByteArray withPngChunk(const QByteArray& png, const char* type, const QByteArray& data);
// A simple WebP file (one "VP8 " or "VP8L" chunk) of a w × h picture made an extended one with an
// EXIF chunk of `exif`.
QByteArray withWebpExif(const QByteArray& webp, int w, int h, const QByteArray& exif);

// The chroma sampling of a JPEG's frame header: "4:4:4", "4:2:2", "4:2:0", "grey" (one component)
// or "" when there is no frame header.
QString jpegSampling(const QByteArray& jpeg);
// Peak signal-to-noise ratio of 8-bit RGB over two pictures of one size (infinity when equal, 0
// when the sizes differ).
double psnr(const QImage& a, const QImage& b);
// The picture laid over white, as 32-bit RGB.
QImage overWhite(const QImage& picture);

// PNG data with the size in its header changed (and the header's checksum made right again).
QByteArray withPngSize(QByteArray png, QSize size);
// `data` with the first occurrence of `what` followed by 4 + 4 bytes replaced by `width` and
// `height` as big-endian 32-bit numbers (a HEIF file's "ispe" box).
QByteArray withBoxSize(QByteArray data, QByteArrayView what, QSize size);
// The bytes of `data` up to `signature` bytes, then `total - signature` bytes of fixed noise.
QByteArray noiseAfter(const QByteArray& data, qsizetype signature, qsizetype total = 400);

} // namespace qorlith::test
