// The JPEG encoder: what it writes reads back at its size, in the colour space and with the chroma
// sampling asked for, and decodes to the colour it was given; what libjpeg refuses gives nothing.
#include "core/jpeg/jpegdecode.h"
#include "core/jpeg/jpegencode.h"

#include <QImage>
#include <QtTest>

#include <cstring>
#include <vector>

using namespace qorlith;

// addColumn and QFETCH need these types known to Qt's meta-type system. The macro has to stand
// outside any namespace, hence the full names.
Q_DECLARE_METATYPE(qorlith::JpegPixels)
Q_DECLARE_METATYPE(qorlith::JpegSampling)
Q_DECLARE_METATYPE(qorlith::JpegFacts::ColourSpace)

namespace {

// The colour every test picture is filled with, and its grey as libjpeg weighs the channels.
constexpr int kRed = 200, kGreen = 60, kBlue = 30;
// The weighted sum is 98440; with 500 added to round to the nearest, 98940 / 1000 gives 98.
constexpr int kGrey = (kRed * 299 + kGreen * 587 + kBlue * 114 + 500) / 1000;

// Has to agree with the number of bytes pixelOf() gives: roundTrip() works out the pitch from
// this, while filled() lays the rows from that.
int bytesPerPixel(JpegPixels layout) {
    switch (layout) {
    case JpegPixels::Grey:
        return 1;
    case JpegPixels::Rgb:
        return 3;
    case JpegPixels::Xrgb32:
    case JpegPixels::Cmyk:
        return 4;
    }
    return 0;
}

// One pixel of the test colour in `layout`. CMYK goes as Adobe's files hold it, inverted: the ink
// values are the colour's channels under a black of 255.
std::vector<unsigned char> pixelOf(JpegPixels layout) {
    switch (layout) {
    case JpegPixels::Grey:
        return {kGrey};
    case JpegPixels::Rgb:
        return {kRed, kGreen, kBlue};
    case JpegPixels::Xrgb32: {
        // The channels are placed by value, 0xFFC83C1E, and copied in the machine's own byte
        // order: 1E 3C C8 FF on a little-endian one.
        const std::uint32_t pixel = 0xFF000000u | kRed << 16 | kGreen << 8 | kBlue;
        std::vector<unsigned char> bytes(4);
        std::memcpy(bytes.data(), &pixel, 4);
        return bytes;
    }
    case JpegPixels::Cmyk:
        return {kRed, kGreen, kBlue, 255};
    }
    return {};
}

// Rows of `w` pixels of the test colour, `padding` bytes of noise after each.
std::vector<unsigned char> filled(JpegPixels layout, int w, int h, int padding) {
    const std::vector<unsigned char> pixel = pixelOf(layout);
    std::vector<unsigned char> rows;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            rows.insert(rows.end(), pixel.begin(), pixel.end());
        // The noise differs from row to row (0, 37, 74 after the first, 37, 74, 111 after the
        // second), so padding taken for pixels would spoil the flat colour.
        for (int i = 0; i < padding; ++i)
            rows.push_back(static_cast<unsigned char>(37 * (i + y)));
    }
    return rows;
}

// The sampling factors of each component in the frame header, as "2x2 1x1 1x1"; empty when there
// is no frame header.
QString frameSampling(const std::string& jpeg) {
    // Skips the two bytes of the start marker; from there the walk goes segment by segment until a
    // frame header, a byte other than 0xFF or the end.
    std::size_t i = 2;
    while (i + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[i]) == 0xFF) {
        const int marker = static_cast<unsigned char>(jpeg[i + 1]);
        // The length is big-endian and counts its own two bytes but not the marker's two, so the
        // next segment starts at i + 2 + length.
        const std::size_t length = std::size_t(static_cast<unsigned char>(jpeg[i + 2])) << 8 |
                                   static_cast<unsigned char>(jpeg[i + 3]);
        // Baseline and progressive frames. After marker and length (4 bytes) come precision (1),
        // height (2) and width (2), which puts the component count at 9; each component then takes
        // 3 bytes, its factors the second, hence 11 + 3 * c.
        if (marker == 0xC0 || marker == 0xC2) {
            QStringList factors;
            const int components = static_cast<unsigned char>(jpeg[i + 9]);
            for (int c = 0; c < components; ++c) {
                const int f = static_cast<unsigned char>(jpeg[i + 11 + 3 * std::size_t(c)]);
                // Horizontal factor in the high four bits, vertical in the low: 0x21 gives "2x1".
                factors.append(QStringLiteral("%1x%2").arg(f >> 4).arg(f & 15));
            }
            return factors.join(QLatin1Char(' '));
        }
        i += 2 + length;
    }
    return {};
}

// The 12 bounds the three differences together, room for the loss of encoding. Red and blue
// exchanged would differ by 170 + 0 + 170 = 340.
bool near(QColor got, int r, int g, int b) {
    return qAbs(got.red() - r) + qAbs(got.green() - g) + qAbs(got.blue() - b) <= 12;
}

} // namespace

class TestJpegEncode : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data() {
        QTest::addColumn<JpegPixels>("layout");
        QTest::addColumn<JpegSampling>("sampling");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("padding"); // bytes after each row; 0 passes a pitch of 0
        QTest::addColumn<JpegFacts::ColourSpace>("colourSpace");
        QTest::addColumn<QString>("factors");
        using P = JpegPixels;
        using S = JpegSampling;
        using C = JpegFacts::ColourSpace;
        // 37 and 23 are no multiples of the 16 pixels a 2x2-sampled block unit spans, so the right
        // and bottom edges fall in partly filled units.
        QTest::newRow("RGB 4:2:0")
            << P::Rgb << S::Chroma420 << false << QSize(37, 23) << 0 << C::YCbCr << "2x2 1x1 1x1";
        QTest::newRow("RGB 4:2:2")
            << P::Rgb << S::Chroma422 << false << QSize(16, 8) << 5 << C::YCbCr << "2x1 1x1 1x1";
        QTest::newRow("RGB 4:4:4")
            << P::Rgb << S::Chroma444 << false << QSize(9, 7) << 3 << C::YCbCr << "1x1 1x1 1x1";
        QTest::newRow("RGB 4:2:0 progressive")
            << P::Rgb << S::Chroma420 << true << QSize(64, 48) << 0 << C::YCbCr << "2x2 1x1 1x1";
        QTest::newRow("RGB in grey")
            << P::Rgb << S::Greyscale << false << QSize(20, 10) << 0 << C::Grey << "1x1";
        QTest::newRow("grey") << P::Grey << S::Greyscale << false << QSize(33, 1) << 2 << C::Grey
                              << "1x1";
        QTest::newRow("32-bit 4:2:0") << P::Xrgb32 << S::Chroma420 << false << QSize(40, 30) << 4
                                      << C::YCbCr << "2x2 1x1 1x1";
        QTest::newRow("32-bit 4:4:4 progressive")
            << P::Xrgb32 << S::Chroma444 << true << QSize(8, 8) << 0 << C::YCbCr << "1x1 1x1 1x1";
        QTest::newRow("CMYK 4:4:4") << P::Cmyk << S::Chroma444 << false << QSize(16, 16) << 0
                                    << C::Ycck << "1x1 1x1 1x1 1x1";
        // The fourth component, black, keeps full resolution like the luma; only the two chroma
        // components are halved.
        QTest::newRow("CMYK 4:2:0") << P::Cmyk << S::Chroma420 << false << QSize(16, 16) << 0
                                    << C::Ycck << "2x2 1x1 1x1 2x2";
    }
    void roundTrip() {
        QFETCH(JpegPixels, layout);
        QFETCH(JpegSampling, sampling);
        QFETCH(bool, progressive);
        QFETCH(QSize, size);
        QFETCH(int, padding);
        const std::vector<unsigned char> pixels =
            filled(layout, size.width(), size.height(), padding);
        // The pitch counts the whole row, pixels and padding, so 16 RGB pixels with 5 bytes after
        // them make 53. A pitch of 0 goes with the packed rows filled() makes without padding.
        const std::ptrdiff_t pitch =
            padding == 0 ? 0 : std::ptrdiff_t(size.width()) * bytesPerPixel(layout) + padding;
        const std::string jpeg =
            encodeJpeg(pixels.data(), size.width(), size.height(), pitch, layout,
                       {.quality = 92, .sampling = sampling, .progressive = progressive});
        JpegFacts facts;
        QVERIFY(
            readJpegFacts(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), facts));
        QCOMPARE(QSize(facts.width, facts.height), size);
        QTEST(facts.colourSpace, "colourSpace");
        QCOMPARE(facts.progressive, progressive);
        QCOMPARE(facts.adobeMarker, layout == JpegPixels::Cmyk);
        QTEST(frameSampling(jpeg), "factors");
        QImage decoded(size, QImage::Format_RGB32);
        QVERIFY(decodeJpeg(reinterpret_cast<const unsigned char*>(jpeg.data()), jpeg.size(), 8,
                           decoded.bits(), decoded.bytesPerLine()));
        // A grey source and a colour one encoded in grey both decode to equal channels of kGrey.
        const bool grey = sampling == JpegSampling::Greyscale || layout == JpegPixels::Grey;
        // The last pixel shows an error that grows row by row, such as a wrong pitch, and lies in
        // a partly filled unit where the size leaves one.
        for (const QPoint at : {QPoint(0, 0), QPoint(size.width() - 1, size.height() - 1)}) {
            const QColor got = decoded.pixelColor(at);
            QVERIFY2(grey ? near(got, kGrey, kGrey, kGrey) : near(got, kRed, kGreen, kBlue),
                     qPrintable(got.name()));
        }
    }

    // What libjpeg cannot encode, and settings outside its range, give no data.
    void refuses_data() {
        QTest::addColumn<JpegPixels>("layout");
        QTest::addColumn<JpegSampling>("sampling");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("quality");
        using P = JpegPixels;
        using S = JpegSampling;
        QTest::newRow("quality 0") << P::Rgb << S::Chroma420 << QSize(8, 8) << 0;
        QTest::newRow("quality 101") << P::Rgb << S::Chroma420 << QSize(8, 8) << 101;
        QTest::newRow("no width") << P::Rgb << S::Chroma444 << QSize(0, 8) << 90;
        // libjpeg's own limit on a side is 65500, so this is one pixel over.
        QTest::newRow("wider than JPEG allows") << P::Grey << S::Greyscale << QSize(65501, 1) << 90;
        QTest::newRow("grey in colour") << P::Grey << S::Chroma420 << QSize(8, 8) << 90;
        QTest::newRow("CMYK in grey") << P::Cmyk << S::Greyscale << QSize(8, 8) << 90;
    }
    void refuses() {
        QFETCH(JpegPixels, layout);
        QFETCH(JpegSampling, sampling);
        QFETCH(QSize, size);
        QFETCH(int, quality);
        // One row here has no width; a buffer of at least one pixel still gives encodeJpeg() real
        // data to point at, so the refusal has to come from the size passed.
        const std::vector<unsigned char> pixels =
            filled(layout, qMax(1, size.width()), qMax(1, size.height()), 0);
        QVERIFY(encodeJpeg(pixels.data(), size.width(), size.height(), 0, layout,
                           {.quality = quality, .sampling = sampling})
                    .empty());
    }
};

QTEST_GUILESS_MAIN(TestJpegEncode)
#include "tst_jpegencode.moc"
