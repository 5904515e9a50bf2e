// Writes the picture import's seed corpus into the folder given: a small picture in each format
// and kind the import takes (PNG of 8 and 16 bits, grey, palette, transparent, in Display P3; BMP;
// GIF; TIFF plain, turned and CMYK; WebP lossy, lossless and transparent; HEIC plain, turned and
// transparent; AVIF; JPEG), and a few of them cut short.
#include "tests/import/heiffixture.h"
#include "tests/import/importfixtures.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>

using namespace qorlith::test;

namespace {

// Writes one seed. Empty bytes count as a format this system cannot encode: the seed is skipped
// with a message and the result is still true, so the && chain in main goes on to the next one.
bool write(const QString& folder, const char* name, const QByteArray& bytes) {
    if (bytes.isEmpty()) {
        std::fprintf(stderr, "%s: no encoder here, left out\n", name);
        return true;
    }
    QFile file(QDir(folder).filePath(QString::fromLatin1(name)));
    // A short write counts as a failure too, as write returns the number of bytes taken, or -1.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives four bytes a pixel, row by row without padding: the inverted red, green and blue, then a
// black of 0. A pixel of 224, 32, 32 becomes 31, 223, 223, 0.
QByteArray cmykSamples(const QImage& picture) {
    QByteArray out;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QRgb p = picture.pixel(x, y);
            out.append(char(255 - qRed(p))).append(char(255 - qGreen(p)));
            out.append(char(255 - qBlue(p))).append('\0');
        }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    // Qt takes the options it knows out of argc and argv here, so the check below counts only what
    // is left.
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The result is not looked at: if the folder cannot be made, the first write fails to open its
    // file.
    QDir().mkpath(folder);
    const QImage p = testPattern(24, 16), palette = paletteTestPattern(24, 16);
    QImage alpha = p.convertToFormat(QImage::Format_ARGB32);
    // The left half fades in from alpha 0 in column 0 to 220 in column 11; the other 12 columns
    // keep their pixels.
    for (int x = 0; x < 12; ++x)
        for (int y = 0; y < 16; ++y)
            alpha.setPixel(x, y, qRgba(10, 20, 30, x * 20));
    QImage p3 = p;
    // This only labels the pixels with the colour space, it does not convert them; p itself keeps
    // its own.
    p3.setColorSpace(QColorSpace::DisplayP3);
    QByteArray rgb;
    // Turns p a quarter clockwise into 24 rows of 16 pixels: row y is column y of p read from the
    // bottom up, so row 0 starts with p's pixel (0, 15) and ends with (0, 0).
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb c = p.pixel(y, 15 - x);
            rgb.append(char(qRed(c))).append(char(qGreen(c))).append(char(qBlue(c)));
        }
    // These four are kept in variables because the cut seeds at the end of the chain are made from
    // the same bytes.
    const QByteArray png = writtenByQt(p, "png"), heic = makeHeif(p, HeifCodec::Hevc, 60);
    const QByteArray webp = writtenByQt(p, "webp", 80), tiff = writtenByQt(p, "tiff");
    // The chain stops at the first file that cannot be written; those before it stay in the
    // folder.
    const bool ok =
        write(folder, "plain.png", png) &&
        write(folder, "deep.png", writtenByQt(p.convertToFormat(QImage::Format_RGBA64), "png")) &&
        write(folder, "grey.png",
              writtenByQt(p.convertToFormat(QImage::Format_Grayscale8), "png")) &&
        write(folder, "palette.png",
              writtenByQt(palette.convertToFormat(QImage::Format_Indexed8), "png")) &&
        write(folder, "alpha.png", writtenByQt(alpha, "png")) &&
        write(folder, "p3.png", writtenByQt(p3, "png")) &&
        write(folder, "plain.bmp", writtenByQt(p, "bmp")) &&
        write(folder, "palette.gif", makeGif(palette, QColor(0xE0, 0x20, 0x20))) &&
        write(folder, "plain.tif", tiff) &&
        write(folder, "turned.tif", makeTiff(rgb, 16, 24, 3, 6)) &&
        write(folder, "cmyk.tif", makeTiff(cmykSamples(p), 24, 16, 4)) &&
        write(folder, "lossy.webp", webp) &&
        write(folder, "lossless.webp", writtenByQt(p, "webp", 100)) &&
        write(folder, "alpha.webp", writtenByQt(alpha, "webp", 80)) &&
        write(folder, "plain.heic", heic) &&
        write(folder, "turned.heic", makeHeif(p, HeifCodec::Hevc, 60, 6)) &&
        write(folder, "alpha.heic", makeHeif(alpha, HeifCodec::Hevc, 60)) &&
        write(folder, "plain.avif", makeHeif(p, HeifCodec::Av1, 60)) &&
        write(folder, "plain.jpg", writtenByQt(p, "jpeg", 80)) &&
        write(folder, "cut.png", png.left(png.size() / 2)) &&
        write(folder, "cut.heic", heic.left(heic.size() * 3 / 4)) &&
        write(folder, "cut.webp", webp.left(webp.size() / 2)) &&
        write(folder, "cut.tif", tiff.left(tiff.size() / 2));
    if (!ok) {
        std::fprintf(stderr, "cannot write into %s\n", argv[1]);
        return 1;
    }
    return 0;
}
