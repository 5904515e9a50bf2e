#pragma once
// JPEG data made for tests: with the suite's encoder (core/jpeg/jpegencode.h), and through the
// libjpeg API where a picture needs what that encoder leaves out.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QSize>

namespace qorlith::test {

enum class JpegKind { Baseline, Progressive, Greyscale, Cmyk };

// A w × h picture filled with `colour`.
QByteArray makeJpeg(int w, int h, QColor colour = Qt::red, JpegKind kind = JpegKind::Baseline);
// A w × h picture of random noise at high quality: a few bytes per pixel, as large as JPEG data
// of that size gets.
QByteArray makeNoiseJpeg(int w, int h);
// A w × h picture: left half `left`, right half `right` (to check orientation after scaling).
QByteArray makeSplitJpeg(int w, int h, QColor left, QColor right);

// The four colours of the corners of makeOrientedJpeg's picture, standing upright: top left, top
// right, bottom left, bottom right.
inline const QColor kUprightCorners[4] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
// A picture that stands `uprightSize` large once turned by the Exif `orientation` (1 to 8) it
// carries, each quarter of it in one of kUprightCorners; its pixels are stored as a camera stores
// them, turned the other way. Values outside 1 to 8 are written into the tag as they are.
QByteArray makeOrientedJpeg(int orientation, QSize uprightSize = {64, 48});
// Rows of a table of how a picture shows: columns "jpeg" (makeOrientedJpeg's picture of
// `uprightSize`) and "orientation", one row for each orientation 1 to 8 and for values out of
// range (shown as stored, which for these pictures is upright too).
void addOrientationRows(QSize uprightSize = {64, 48});
// Empty when each quarter of `area` of `shown` holds its colour of kUprightCorners (sampled in the
// middle of the quarter); else which quarter holds what.
QString uprightCornersProblem(const QImage& shown, const QRectF& area);
// `jpeg` with an APP1 Exif segment holding the orientation tag `orientation` right after its SOI
// marker, written in big-endian (Motorola) or little-endian (Intel) byte order.
QByteArray withExifOrientation(const QByteArray& jpeg, int orientation, bool bigEndian = true);

// The arithmetic-coded pictures a test can have libjpeg make.
enum class ArithmeticKind { Greyscale, YCbCr, CmykAdobe, CmykPlain, Progressive };

// A w × h picture, textured, coded with arithmetic coding: a red (a grey for Greyscale), 4:2:0
// YCbCr for YCbCr and Progressive. CmykAdobe stores the values inverted, marked by Adobe's
// segment; CmykPlain stores them as they are, without it. Each holds a COM and an APP2 segment.
QByteArray makeArithmeticJpeg(int w, int h, ArithmeticKind kind);

// The bytes of JPEG data after its SOI and the APPn and COM segments that follow it: the tables
// and the image data, which a turn of the orientation tag leaves as they are.
QByteArray afterAppSegments(const QByteArray& jpeg);

// JPEG data with its first frame header changed: its marker (0xC0 to 0xCF), its sample precision
// and, unless `size` is empty, the size it gives.
QByteArray withFrame(const QByteArray& jpeg, int frameMarker, int precision, QSize size = {});

// JPEG data as libjpeg decodes it (colours converted only from YCbCr to RGB).
struct DecodedJpeg {
    bool ok = false; // decoded without an error
    int warnings = 0;
    int width = 0, height = 0, components = 0;
    int frameMarker = 0;        // the frame header's marker: 0xC0 baseline, 0xC9 arithmetic, ...
    bool adobe = false;         // an Adobe segment was read
    int adobeTransform = -1;    // its colour transform
    QByteArray samples;         // the rows of samples, one after another
    QList<QByteArray> segments; // each APPn and COM segment: its marker, then its data
};
DecodedJpeg decodeWithLibjpeg(const QByteArray& jpeg);

// A w × h sequential (baseline) YCbCr picture without chroma subsampling, filled with `colour`,
// whose three components each come in a scan of their own: a decoder must buffer its whole
// coefficient image, as for a progressive picture.
QByteArray makeMultiScanJpeg(int w, int h, QColor colour = Qt::red);

// A w × h flat grey progressive picture in `scans` scans (1 to kMostProgressiveScans), laid out
// by progressiveScript (scriptedjpeg.h). Tens of bytes a scan.
QByteArray makeProgressiveJpeg(int w, int h, int scans);

} // namespace qorlith::test
