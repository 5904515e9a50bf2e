// Pictures of every format, made here, taken into the JPEG a document stores.
#include "core/picture.h"
#include "import/pictureimport.h"
#include "tests/import/heiffixture.h"
#include "tests/import/importfixtures.h"
#include "tests/support/jpegfixtures.h"

#include <QColorSpace>
#include <QImageReader>
#include <QtTest>
#include <thread>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// Runs importPicture() over files built in memory and checks what comes back. The rows of
// formats_data() pair a file with the upright picture it must show; formats() imports the file,
// decodes the stored JPEG again and compares the two by signal-to-noise ratio, since lossy coding
// rules out equal pixels. The rows of badFiles_data() damage good files and name the failure
// expected. Further tests cover JPEG input passed through unchanged, conversions on several
// threads, the summary text and the file dialog filters. The fixtures share one size, 196 x 132,
// and neither side is a multiple of 8, so a JPEG of it ends in partly filled blocks.
constexpr int kW = 196, kH = 132;

// The lowest peak signal-to-noise ratios, in dB, of the stored JPEG against the source, as
// measured here: 43.5 to 49.6 dB from sources without loss (quality 92, chroma whole), 38.6 dB for
// the eight-colour blocks of palette sources, whose hard edges cost JPEG most, and 31.5 to 39.4 dB
// from lossy sources (their own coding at quality 90 counts in the figure).
constexpr double kLossless = 40, kHardEdges = 36, kLossy = 30;

QImage pattern() {
    return testPattern(kW, kH);
}

// The left quarter becomes fully transparent and alpha then grows with x: at width 196, columns 0
// to 48 get 0, column 49 gets 255 * 49 / 196 = 63 and the last gets 253. ARGB32 is not
// premultiplied, so the colours survive under alpha 0, and an import that merely dropped the alpha
// would show them instead of white.
QImage withAlpha(const QImage& picture) {
    QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb p = argb.pixel(x, y);
            const int alpha = x < argb.width() / 4 ? 0 : 255 * x / argb.width();
            argb.setPixel(x, y, qRgba(qRed(p), qGreen(p), qBlue(p), alpha));
        }
    return argb;
}

// Packs the pixels row by row with no padding, as the bytes makeTiff() takes: three a pixel for
// RGB, four for CMYK. The inks are the complements of the colours and black stays 0, so red (255,
// 0, 0) becomes 0, 255, 255, 0, and subtracting from 255 gives the same colour back.
QByteArray rgbSamples(const QImage& picture, bool cmyk) {
    QByteArray out;
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            if (cmyk)
                out.append(char(255 - qRed(p)))
                    .append(char(255 - qGreen(p)))
                    .append(char(255 - qBlue(p)))
                    .append('\0');
            else
                out.append(char(qRed(p))).append(char(qGreen(p))).append(char(qBlue(p)));
        }
    return out;
}

// Fixes the quality at 90, which is why the rows built from it are measured against kLossy.
// formats() takes an empty result to mean that there is no encoder, and skips the row.
QByteArray heif(const QImage& picture, HeifCodec codec, int orientation = 1) {
    return makeHeif(picture, codec, 90, orientation);
}

// The picture as a camera stores it for `orientation` 6: a quarter turn anticlockwise.
QImage lyingOnItsSide(const QImage& upright) {
    // The sides swap, 196 x 132 becoming 132 x 196, so callers that must state the stored size
    // pass kH before kW.
    return upright.transformed(QTransform().rotate(-90));
}

} // namespace

class TestPictureImport : public QObject {
    Q_OBJECT
private slots:
    void qtReadersLoad();
    void formats_data();
    void formats();
    void colourProfileConverted();
    void badFiles_data();
    void badFiles();
    void jpegKeptByteForByte();
    void severalAtOnce();
    void summary_data();
    void summary();
    void fileFilters();
};

// Declared first, and QtTest runs slots in order of declaration, so a missing image plugin is
// reported here by format name before the conversion rows fail because of it.
void TestPictureImport::qtReadersLoad() {
    const QList<QByteArray> formats = QImageReader::supportedImageFormats();
    for (const char* f : {"png", "bmp", "gif", "tiff", "webp"})
        QVERIFY2(formats.contains(f), f);
}

// The columns are fetched by name and type in formats(), so a change to one must be made in both.
void TestPictureImport::formats_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QImage>("upright"); // what the stored JPEG must show, over white
    QTest::addColumn<QString>("sampling");
    QTest::addColumn<double>("minPsnr");

    const QImage p = pattern();
    const QImage palette = paletteTestPattern(kW, kH);
    const QString s444 = QStringLiteral("4:4:4"), s420 = QStringLiteral("4:2:0");
    QTest::newRow("PNG") << writtenByQt(p, "png") << "PNG" << p << s444 << kLossless;
    // The expected picture is the 8-bit original: bringing 16 bits a channel down to 8 must not
    // cost more than the JPEG coding itself.
    QTest::newRow("PNG, 16 bits a channel")
        << writtenByQt(p.convertToFormat(QImage::Format_RGBX64), "png") << "PNG" << p << s444
        << kLossless;
    // Grey sources are expected to give a JPEG that jpegSampling() reports as "grey", so the
    // import must not widen them to colour.
    const QImage grey = p.convertToFormat(QImage::Format_Grayscale8);
    QTest::newRow("PNG, grey") << writtenByQt(grey, "png") << "PNG" << grey << "grey" << kLossless;
    QTest::newRow("PNG, grey, 16 bits a channel")
        << writtenByQt(p.convertToFormat(QImage::Format_Grayscale16), "png") << "PNG" << grey
        << "grey" << kLossless;
    QTest::newRow("PNG, palette") << writtenByQt(palette.convertToFormat(QImage::Format_Indexed8),
                                                 "png")
                                  << "PNG" << palette << s444 << kHardEdges;
    QTest::newRow("PNG, transparent") << writtenByQt(withAlpha(p), "png") << "PNG"
                                      << overWhite(withAlpha(p)) << s444 << kLossless;
    QImage p3 = p;
    // setColorSpace() only labels the pixels and leaves their numbers alone. The expected picture
    // goes through convertedToColorSpace(), which changes the numbers so that the colours look the
    // same in sRGB.
    p3.setColorSpace(QColorSpace::DisplayP3);
    QTest::newRow("PNG, Display P3")
        << writtenByQt(p3, "png") << "PNG" << p3.convertedToColorSpace(QColorSpace::SRgb) << s444
        << kLossless;
    QTest::newRow("BMP") << writtenByQt(p, "bmp") << "BMP" << p << s444 << kLossless;
    QTest::newRow("BMP, palette") << writtenByQt(palette.convertToFormat(QImage::Format_Indexed8),
                                                 "bmp")
                                  << "BMP" << palette << s444 << kHardEdges;
    QTest::newRow("GIF") << makeGif(palette) << "GIF" << palette << s444 << kHardEdges;
    // The expected picture for the transparent GIF: pixels of the colour handed to makeGif() as
    // transparent (E0 20 20) are painted white, the rest stay as they are.
    QImage overWhiteGif = palette;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            if (palette.pixel(x, y) == 0xFFE02020)
                overWhiteGif.setPixel(x, y, 0xFFFFFFFF);
    QTest::newRow("GIF, transparent") << makeGif(palette, QColor(0xE0, 0x20, 0x20)) << "GIF"
                                      << overWhiteGif << s444 << kHardEdges;
    // A second frame (its own picture, after the first frame's blocks) is left out.
    const QByteArray secondFrame = makeGif(paletteTestPattern(kW, kH).mirrored(true, true));
    // The first file loses its closing trailer byte. The second loses its 13 bytes of signature
    // and screen descriptor and its colour table of 256 x 3 = 768 bytes, so its frame follows on
    // and its own trailer ends the joined file. That frame is mirrored both ways, so decoding the
    // wrong one would fail the comparison.
    QTest::newRow("GIF, the first of two frames")
        << makeGif(palette).chopped(1) + secondFrame.mid(13 + 768) << "GIF" << palette << s444
        << kHardEdges;
    QTest::newRow("TIFF") << writtenByQt(p, "tiff") << "TIFF" << p << s444 << kLossless;
    // The samples lie on their side, hence kH by kW, and the tag asks for a quarter turn
    // clockwise. The import has to apply it to match the upright pattern.
    QTest::newRow("TIFF, Exif orientation 6")
        << makeTiff(rgbSamples(lyingOnItsSide(p), false), kH, kW, 3, 6) << "TIFF" << p << s444
        << kLossless;
    QTest::newRow("TIFF, CMYK") << makeTiff(rgbSamples(p, true), kW, kH, 4) << "TIFF" << p << s444
                                << kLossless;
    QTest::newRow("PNG, Exif orientation 6 (eXIf)")
        << withPngChunk(writtenByQt(lyingOnItsSide(p), "png"), "eXIf", exifTiff(6)) << "PNG" << p
        << s444 << kLossless;
    // Orientation 8 is the opposite case to 6: the stored picture is turned clockwise and must be
    // turned back anticlockwise. Quality 100 makes Qt write lossless WebP, so the stricter limit
    // applies.
    QTest::newRow("WebP, Exif orientation 8 (EXIF)")
        << withWebpExif(writtenByQt(p.transformed(QTransform().rotate(90)), "webp", 100), kH, kW,
                        exifTiff(8))
        << "WebP" << p << s444 << kLossless;
    // The expected sampling follows the source: lossy WebP holds its chroma at half size, so 4:2:0
    // is kept, while the lossless row below expects whole chroma.
    QTest::newRow("WebP, lossy") << writtenByQt(p, "webp", 90) << "WebP" << p << s420 << kLossy;
    QTest::newRow("WebP, lossless")
        << writtenByQt(p, "webp", 100) << "WebP" << p << s444 << kLossless;
    QTest::newRow("WebP, lossy, transparent") << writtenByQt(withAlpha(p), "webp", 90) << "WebP"
                                              << overWhite(withAlpha(p)) << s420 << kLossy;
    QTest::newRow("HEIC") << heif(p, HeifCodec::Hevc) << "HEIF" << p << s420 << kLossy;
    QTest::newRow("HEIC, turned a quarter (irot)")
        << heif(lyingOnItsSide(p), HeifCodec::Hevc, 6) << "HEIF" << p << s420 << kLossy;
    // A left-to-right mirror undoes itself, so the picture is mirrored here and orientation 2 must
    // bring the pattern back.
    QTest::newRow("HEIC, mirrored (imir)")
        << heif(p.mirrored(true, false), HeifCodec::Hevc, 2) << "HEIF" << p << s420 << kLossy;
    QTest::newRow("HEIC, transparent") << heif(withAlpha(p), HeifCodec::Hevc) << "HEIF"
                                       << overWhite(withAlpha(p)) << s420 << kLossy;
    QTest::newRow("AVIF") << heif(p, HeifCodec::Av1) << "AVIF" << p << s420 << kLossy;
    // Colour primaries of a number no standard gives: libheif refuses the profile it made.
    QByteArray unknownPrimaries = heif(p, HeifCodec::Av1);
    // The primaries are the big-endian 16-bit number right after the four letters "nclx". When the
    // letters are not found, as in the empty array of a missing encoder, nothing is written.
    if (const qsizetype nclx = unknownPrimaries.indexOf("nclx"); nclx >= 0)
        qToBigEndian<quint16>(200, unknownPrimaries.data() + nclx + 4);
    QTest::newRow("AVIF, colour primaries unknown")
        << unknownPrimaries << "AVIF" << p << s420 << kLossy;
    QTest::newRow("AVIF, turned a quarter (irot)")
        << heif(lyingOnItsSide(p), HeifCodec::Av1, 6) << "AVIF" << p << s420 << kLossy;
}

// The cheap facts are checked before the pixels, so a failed row says first whether the import,
// the format name, the size or the sampling is wrong, and only then whether the picture differs.
void TestPictureImport::formats() {
    QFETCH(QByteArray, file);
    QFETCH(QString, format);
    QFETCH(QImage, upright);
    QFETCH(QString, sampling);
    QFETCH(double, minPsnr);
    if (file.isEmpty())
        QSKIP("no encoder for this format here");
    const ImportedPicture imported = importPicture(file);
    QCOMPARE(imported.failure, ImportFailure::None);
    QCOMPARE(imported.sourceFormat, format);
    // True for these rows because none of the sources is a JPEG; jpegKeptByteForByte() checks the
    // opposite.
    QVERIFY(imported.converted);
    QCOMPARE(imported.size, upright.size());
    JpegFacts facts;
    QVERIFY(readJpegFacts(imported.jpeg, facts));
    QCOMPARE(QSize(facts.width, facts.height), upright.size());
    // The turn must be in the pixels and the tag must say upright. A leftover orientation 6 would
    // make a viewer turn the picture a second time.
    QCOMPARE(facts.orientation, 1);
    QCOMPARE(jpegSampling(imported.jpeg), sampling);
    const QImage stored = QImage::fromData(imported.jpeg, "JPEG");
    const double measured = psnr(stored, upright);
    // Printed for passing rows too, so the limits at the top can be compared with fresh figures.
    qInfo("%s: %.1f dB, %lld bytes", QTest::currentDataTag(), measured,
          qint64(imported.jpeg.size()));
    QVERIFY2(measured >= minPsnr, qPrintable(QString::number(measured)));
}

// A picture in Display P3 is stored as its colours look in sRGB, not as its numbers are.
void TestPictureImport::colourProfileConverted() {
    // The stored JPEG is compared with both readings of the same numbers. The converted one must
    // win by more than 10 dB, which means less than a tenth of the mean squared error: if the raw
    // numbers score 25 dB, the converted colours must score above 35.
    QImage p3 = pattern();
    p3.setColorSpace(QColorSpace::DisplayP3);
    const QImage stored = QImage::fromData(importPicture(writtenByQt(p3, "png")).jpeg, "JPEG");
    const double converted = psnr(stored, p3.convertedToColorSpace(QColorSpace::SRgb));
    const double asNumbers = psnr(stored, pattern());
    QVERIFY2(converted > asNumbers + 10, qPrintable(QString::number(asNumbers)));
}

// The damage falls into three kinds: files cut short, noise behind an intact signature, and
// headers that claim huge sides. The expected value also fixes which check must come first when
// more than one would apply.
void TestPictureImport::badFiles_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<ImportFailure>("failure");
    // Keeps the first 60 percent, multiplying before dividing so that integer division loses less
    // than one byte: 1000 bytes become 600.
    const auto cut = [](const QByteArray& f) { return f.left(f.size() * 6 / 10); };
    const QImage p = pattern();
    QTest::newRow("empty") << QByteArray() << ImportFailure::NotPicture;
    QTest::newRow("text") << QByteArray("Не рисунок, а слова.\n") << ImportFailure::NotPicture;

    const QByteArray jpeg = makeJpeg(64, 48);
    QTest::newRow("JPEG cut short") << cut(jpeg) << ImportFailure::Truncated;
    QTest::newRow("JPEG cut in its header") << jpeg.left(40) << ImportFailure::Truncated;
    // The offsets given to noiseAfter() match the length of each format's signature, here 3 bytes,
    // and 8 for PNG, 2 for BMP, 6 for GIF, 4 for TIFF and 12 for WebP. A recognised signature
    // alone must not turn garbage into a truncated picture.
    QTest::newRow("JPEG, noise") << noiseAfter(jpeg, 3) << ImportFailure::NotPicture;
    QTest::newRow("JPEG, lossless frame") << withFrame(jpeg, 0xC3, 8) << ImportFailure::Unsupported;
    // Each side fits the 16-bit field of a JPEG frame, but the product, 4,225,000,000 pixels, is
    // beyond a signed 32-bit integer, so the area has to be worked out in a wider type.
    QTest::newRow("JPEG, 65000 x 65000")
        << withFrame(jpeg, 0xC0, 8, {65000, 65000}) << ImportFailure::TooLarge;
    // Here the cost lies in the scans as well as the area: a progressive frame of 16000 x 8000 is
    // 128 million pixels, to be gone over again for scan after scan.
    QTest::newRow("JPEG, scans past the work budget")
        << withFrame(makeProgressiveJpeg(16, 16, 51), 0xC2, 8, {16000, 8000})
        << ImportFailure::TooLarge;

    const QByteArray png = writtenByQt(p, "png");
    QTest::newRow("PNG cut short") << cut(png) << ImportFailure::Truncated;
    QTest::newRow("PNG, noise") << noiseAfter(png, 8) << ImportFailure::NotPicture;
    QTest::newRow("PNG, 20000 x 20000")
        << withPngSize(png, {20000, 20000}) << ImportFailure::TooLarge;

    const QByteArray bmp = writtenByQt(p, "bmp");
    QByteArray hugeBmp = bmp;
    // Bytes 18 and 22 of a BMP hold width and height as little-endian 32-bit numbers. The pixel
    // data stays small, so the file is also too short for its header; TooLarge is expected, so the
    // size must be judged before the missing data is.
    qToLittleEndian<qint32>(30000, hugeBmp.data() + 18);
    qToLittleEndian<qint32>(30000, hugeBmp.data() + 22);
    QTest::newRow("BMP cut short") << cut(bmp) << ImportFailure::Truncated;
    QTest::newRow("BMP, noise") << noiseAfter(bmp, 2) << ImportFailure::NotPicture;
    QTest::newRow("BMP, 30000 x 30000") << hugeBmp << ImportFailure::TooLarge;
    // Rows of as many bytes as a side of 2^31 - 1 pixels takes, as many rows: no overflow.
    QByteArray widestBmp = bmp;
    // The negative height means rows stored from the top down. The area, about 4.6e18, still fits
    // a signed 64-bit integer, but at three bytes a pixel it no longer does, so the limit must be
    // applied before multiplying out the byte count.
    qToLittleEndian<qint32>(0x7FFFFFFF, widestBmp.data() + 18);
    qToLittleEndian<qint32>(-0x7FFFFFFF, widestBmp.data() + 22);
    QTest::newRow("BMP, sides of 2^31 - 1") << widestBmp << ImportFailure::TooLarge;

    const QByteArray gif = makeGif(paletteTestPattern(kW, kH));
    QByteArray hugeGif = gif;
    // Bytes 6 and 8 are the width and height of the GIF's logical screen; the frame inside keeps
    // its own small size. The claimed screen must be enough for the refusal.
    qToLittleEndian<quint16>(60000, hugeGif.data() + 6);
    qToLittleEndian<quint16>(60000, hugeGif.data() + 8);
    QTest::newRow("GIF cut short") << cut(gif) << ImportFailure::Truncated;
    QTest::newRow("GIF, noise") << noiseAfter(gif, 6) << ImportFailure::NotPicture;
    QTest::newRow("GIF, 60000 x 60000") << hugeGif << ImportFailure::TooLarge;

    QTest::newRow("TIFF cut short") << cut(writtenByQt(p, "tiff")) << ImportFailure::Truncated;
    // The samples alone are 196 * 132 * 3 = 77,616 bytes, nearly the whole file, so the cut at 60
    // percent falls among them.
    const QByteArray tiff = makeTiff(rgbSamples(p, false), kW, kH, 3);
    QTest::newRow("TIFF cut in its pixels") << cut(tiff) << ImportFailure::Truncated;
    QTest::newRow("TIFF, noise") << noiseAfter(tiff, 4) << ImportFailure::NotPicture;
    QTest::newRow("TIFF, 30000 x 30000")
        << makeTiff(rgbSamples(p, false), kW, kH, 3, 0, {30000, 30000}) << ImportFailure::TooLarge;

    const QByteArray webp = writtenByQt(p, "webp", 90);
    QByteArray hugeWebp = webp;
    // In a plain lossy WebP the frame's width and height stand at bytes 26 and 28, in the low 14
    // bits of each number. 16000 is below 16384, so the two scaling bits above stay zero.
    qToLittleEndian<quint16>(16000, hugeWebp.data() + 26);
    qToLittleEndian<quint16>(16000, hugeWebp.data() + 28);
    QTest::newRow("WebP cut short") << cut(webp) << ImportFailure::Truncated;
    QTest::newRow("WebP lossless cut short")
        << cut(writtenByQt(p, "webp", 100)) << ImportFailure::Truncated;
    QTest::newRow("WebP, noise") << noiseAfter(webp, 12) << ImportFailure::NotPicture;
    QTest::newRow("WebP, 16000 x 16000") << hugeWebp << ImportFailure::TooLarge;

    for (const HeifCodec codec : {HeifCodec::Hevc, HeifCodec::Av1}) {
        const QByteArray file = heif(p, codec);
        const char* name = codec == HeifCodec::Hevc ? "HEIC" : "AVIF";
        // A HEIF file opens with its "ftyp" box, whose first four bytes give the box's length in
        // big-endian order. Noise starting after that length leaves the brand readable. An empty
        // file has no such bytes, hence the 0.
        const qsizetype ftyp = file.isEmpty() ? 0 : qFromBigEndian<quint32>(file.constData());
        QTest::addRow("%s cut short", name) << cut(file) << ImportFailure::Truncated;
        QTest::addRow("%s, noise", name) << noiseAfter(file, ftyp) << ImportFailure::NotPicture;
        QTest::addRow("%s, 40000 x 40000", name)
            << withBoxSize(file, "ispe", {40000, 40000}) << ImportFailure::TooLarge;
    }
    QByteArray otherCodec = heif(p, HeifCodec::Hevc);
    // The replacement has the same length, so the sizes and offsets stored in the other boxes
    // still hold, and the codec name is all that changes.
    otherCodec.replace(otherCodec.indexOf("hvc1"), 4, "hvX1");
    QTest::newRow("HEIF of a codec no decoder has") << otherCodec << ImportFailure::Unsupported;
}

void TestPictureImport::badFiles() {
    QFETCH(QByteArray, file);
    QFETCH(ImportFailure, failure);
    const ImportedPicture imported = importPicture(file);
    QCOMPARE(imported.failure, failure);
    QVERIFY(imported.jpeg.isEmpty());
    QVERIFY(!imported.ok());
}

// A readable JPEG must come back unaltered, even when it is turned by a tag, in CMYK or
// progressive, because coding it again would lose quality.
void TestPictureImport::jpegKeptByteForByte() {
    for (const QByteArray& jpeg : {makeJpeg(64, 48), makeOrientedJpeg(6, {40, 30}),
                                   makeJpeg(30, 20, Qt::blue, JpegKind::Cmyk),
                                   makeJpeg(33, 17, Qt::green, JpegKind::Progressive)}) {
        const ImportedPicture imported = importPicture(jpeg);
        QCOMPARE(imported.failure, ImportFailure::None);
        QCOMPARE(imported.jpeg, jpeg);
        QCOMPARE(imported.sourceFormat, QStringLiteral("JPEG"));
        QVERIFY(!imported.converted);
    }
    // The reported size is the 40 x 30 handed to makeOrientedJpeg(), not 30 x 40, although
    // orientation 6 swaps the sides.
    QCOMPARE(importPicture(makeOrientedJpeg(6, {40, 30})).size, QSize(40, 30));
}

// Conversions on several threads at once give what one alone gives.
void TestPictureImport::severalAtOnce() {
    // Six files are imported one after another for reference, then four times over on 24 threads.
    // Results are compared byte for byte, so the conversion must not depend on shared state or
    // timing.
    const QImage p = pattern();
    const QList<QByteArray> files = {writtenByQt(p, "png"),    writtenByQt(p, "webp", 90),
                                     writtenByQt(p, "tiff"),   makeGif(paletteTestPattern(kW, kH)),
                                     heif(p, HeifCodec::Hevc), heif(p, HeifCodec::Av1)};
    QList<QByteArray> alone;
    for (const QByteArray& f : files)
        alone << importPicture(f).jpeg;
    // Sized before the threads start, so the list does not reallocate and each thread writes to an
    // element of its own.
    QList<QByteArray> together(files.size() * 4);
    std::vector<std::thread> threads;
    for (qsizetype i = 0; i < together.size(); ++i)
        threads.emplace_back([&, i] { together[i] = importPicture(files[i % files.size()]).jpeg; });
    // Joined before any comparison: a failing QCOMPARE returns from the function, and destroying a
    // std::thread that is still joinable ends the program.
    for (std::thread& t : threads)
        t.join();
    for (qsizetype i = 0; i < together.size(); ++i)
        QCOMPARE(together[i], alone[i % files.size()]);
}

// The megabyte is 1024 * 1024 bytes, with one decimal after a comma: 1,258,291 / 1,048,576 is 1.2,
// where a million bytes to the megabyte would give 1.3. The last two rows fix the rounding, up to
// 1,0 and down to 0,0.
void TestPictureImport::summary_data() {
    QTest::addColumn<QString>("format");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<QString>("text");
    QTest::newRow("PNG") << "PNG" << QSize(2560, 1440) << qsizetype(1'258'291) << true
                         << "PNG 2560 × 1440 → JPEG, 1,2 МБ";
    QTest::newRow("JPEG") << "JPEG" << QSize(4000, 3000) << qsizetype(3'565'158) << false
                          << "JPEG 4000 × 3000, 3,4 МБ";
    QTest::newRow("HEIF, just under 1 MB") << "HEIF" << QSize(3024, 4032) << qsizetype(1'048'575)
                                           << true << "HEIF 3024 × 4032 → JPEG, 1,0 МБ";
    QTest::newRow("tiny") << "GIF" << QSize(16, 16) << qsizetype(700) << true
                          << "GIF 16 × 16 → JPEG, 0,0 МБ";
}

// The content is filler bytes, since only their number reaches the text. With a failure set, the
// same picture must give an empty summary.
void TestPictureImport::summary() {
    QFETCH(QString, format);
    QFETCH(QSize, size);
    QFETCH(qsizetype, bytes);
    QFETCH(bool, converted);
    QFETCH(QString, text);
    const ImportedPicture picture{ImportFailure::None, QByteArray(bytes, 'x'), format, size,
                                  converted};
    QCOMPARE(importSummary(picture), text);
    QCOMPARE(importSummary({ImportFailure::Truncated, {}, format, size, converted}), QString());
}

// The strings are compared whole, so order and spacing count. The first filter gives each
// extension in both cases, which matters on file systems that tell them apart.
void TestPictureImport::fileFilters() {
    QCOMPARE(pictureFileFilters(),
             QStringList({"Рисунки (*.jpg *.JPG *.jpeg *.JPEG *.jpe *.JPE *.jfif *.JFIF *.png "
                          "*.PNG *.webp *.WEBP *.tif *.TIF *.tiff *.TIFF *.bmp *.BMP *.dib *.DIB "
                          "*.gif *.GIF *.heic *.HEIC *.heif *.HEIF *.hif *.HIF *.avif *.AVIF)",
                          "JPEG (*.jpg *.jpeg)"}));
}

QTEST_GUILESS_MAIN(TestPictureImport)
#include "tst_pictureimport.moc"
