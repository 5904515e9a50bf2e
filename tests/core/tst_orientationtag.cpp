// A picture turned by its Exif orientation tag alone: the tag set, rewritten or inserted, the
// compressed image data kept byte for byte, and every reader (the suite's, libjpeg's, Qt's)
// seeing the turn.
#include "core/picture.h"
#include "tests/support/jpegfixtures.h"

#include <QBuffer>
#include <QImageReader>
#include <QtTest>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// Where the segments a turn may touch (SOI, APPn, COM) end: the compressed picture starts there.
qsizetype imageDataOffset(const QByteArray& jpeg) {
    return jpeg.size() - afterAppSegments(jpeg).size();
}

QByteArray imageData(const QByteArray& jpeg) {
    return afterAppSegments(jpeg);
}

QByteArray segment(unsigned marker, const QByteArray& data) {
    const int length = int(data.size()) + 2;
    return QByteArray(1, char(0xFF)) + char(marker) + char(length >> 8) + char(length & 0xFF) +
           data;
}

// An Exif segment whose first directory has a camera's make (at an offset), its software (in
// place) and a pointer to an Exif directory with a date, but no orientation; `padding` zero bytes
// after it.
QByteArray exifWithoutOrientation(bool bigEndian, qsizetype padding = 0) {
    QByteArray tiff(bigEndian ? "MM" : "II");
    const auto put16 = [&](unsigned v) {
        tiff.append(char(bigEndian ? v >> 8 : v & 0xFF))
            .append(char(bigEndian ? v & 0xFF : v >> 8));
    };
    const auto put32 = [&](quint32 v) {
        put16(bigEndian ? v >> 16 : v & 0xFFFF);
        put16(bigEndian ? v & 0xFFFF : v >> 16);
    };
    const auto entry = [&](unsigned tag, unsigned type, quint32 count) {
        put16(tag), put16(type), put32(count);
    };
    put16(42);
    put32(8);
    put16(3); // IFD0 at 8: 3 entries, then the next directory's offset, ending at 50
    entry(0x010F, 2, 7);
    put32(50);
    entry(0x0131, 2, 4);
    tiff.append("Qx1\0", 4);
    entry(0x8769, 4, 1);
    put32(58);
    put32(0);
    tiff.append("Camera\0\0", 8); // at 50, to 58
    put16(1);                     // the Exif directory at 58, ending at 76
    entry(0x9003, 2, 20);
    put32(76);
    put32(0);
    tiff.append("2026:12:30 23:00:00\0", 20).append(padding, '\0');
    return segment(0xE1, QByteArray("Exif\0\0", 6) + tiff);
}

// The data of the first Exif segment ("Exif\0" on).
QByteArray exifData(const QByteArray& jpeg) {
    const qsizetype at = jpeg.indexOf(QByteArray("Exif\0", 5));
    if (at < 4)
        return {};
    return jpeg.mid(at, ((quint8(jpeg[at - 2]) << 8) | quint8(jpeg[at - 1])) - 2);
}

QByteArray withoutApp0(const QByteArray& jpeg) {
    if (quint8(jpeg[2]) != 0xFF || quint8(jpeg[3]) != 0xE0)
        return {};
    return jpeg.left(2) + jpeg.mid(4 + ((quint8(jpeg[4]) << 8) | quint8(jpeg[5])));
}

QByteArray afterApp0(const QByteArray& jpeg, const QByteArray& inserted) {
    const qsizetype at = 4 + ((quint8(jpeg[4]) << 8) | quint8(jpeg[5]));
    return jpeg.left(at) + inserted + jpeg.mid(at);
}

QImage readByQt(const QByteArray& jpeg) {
    QBuffer buffer;
    buffer.setData(jpeg);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    reader.setAutoTransform(true);
    return reader.read();
}

} // namespace

class TestOrientationTag : public QObject {
    Q_OBJECT
private slots:
    void turned_data();
    void turned();
    void tagSet_data();
    void tagSet();
    void turnShows_data();
    void turnShows();
    void refused_data();
    void refused();
};

void TestOrientationTag::turned_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("clockwise");
    QTest::addColumn<int>("anticlockwise");
    // As the tag's values are named: 1 upright, 6 a quarter clockwise, 3 half, 8 three quarters;
    // 2 mirrored, 7 mirrored and a quarter clockwise, 4 mirrored and half, 5 mirrored and three
    // quarters.
    QTest::newRow("1") << 1 << 6 << 8;
    QTest::newRow("6") << 6 << 3 << 1;
    QTest::newRow("3") << 3 << 8 << 6;
    QTest::newRow("8") << 8 << 1 << 3;
    QTest::newRow("2") << 2 << 7 << 5;
    QTest::newRow("7") << 7 << 4 << 2;
    QTest::newRow("4") << 4 << 5 << 7;
    QTest::newRow("5") << 5 << 2 << 4;
    QTest::newRow("out of range counts as upright") << 0 << 6 << 8;
}

void TestOrientationTag::turned() {
    QFETCH(int, orientation);
    QFETCH(int, clockwise);
    QFETCH(int, anticlockwise);
    QCOMPARE(turnedOrientation(orientation, true), clockwise);
    QCOMPARE(turnedOrientation(orientation, false), anticlockwise);
}

void TestOrientationTag::tagSet_data() {
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<bool>("exifKept"); // the old Exif data stays in the segment
    const QByteArray jfif = makeJpeg(40, 30, Qt::blue);
    QTest::newRow("no Exif, after APP0") << jfif << false;
    QTest::newRow("no Exif, no APP0") << withoutApp0(jfif) << false;
    QTest::newRow("no Exif, progressive")
        << makeJpeg(24, 40, Qt::red, JpegKind::Progressive) << false;
    QTest::newRow("Exif with the tag, big-endian") << withExifOrientation(jfif, 3, true) << true;
    QTest::newRow("Exif with the tag, little-endian")
        << withExifOrientation(jfif, 8, false) << true;
    QTest::newRow("Exif without the tag, big-endian")
        << afterApp0(jfif, exifWithoutOrientation(true)) << true;
    QTest::newRow("Exif without the tag, little-endian")
        << afterApp0(jfif, exifWithoutOrientation(false)) << true;
    QTest::newRow("Exif without the tag, no APP0")
        << withoutApp0(afterApp0(jfif, exifWithoutOrientation(true))) << true;
    // 6 bytes of "Exif\0\0" and 96 of TIFF data, padded to 20 bytes short of the most a segment
    // holds: less than the 54 a copy of the first directory with the tag needs.
    QTest::newRow("Exif without the tag, too full to grow")
        << afterApp0(jfif, exifWithoutOrientation(true, 65533 - 102 - 20)) << false;
    // A length below 2 names no data; the decoder reads on after the length.
    QTest::newRow("a comment of length 0")
        << afterApp0(jfif, QByteArray("\xFF\xFE\0\0", 4)) << false;
    QTest::newRow("Exif that cannot be read")
        << afterApp0(jfif, segment(0xE1, QByteArray("Exif\0\0XX\0\x2A\0\0", 12))) << false;
}

void TestOrientationTag::tagSet() {
    QFETCH(QByteArray, jpeg);
    QFETCH(bool, exifKept);
    JpegFacts before;
    QVERIFY(readJpegFacts(jpeg, before));
    const qsizetype exifAt = jpeg.indexOf(QByteArray("Exif\0", 5));
    for (int o = 1; o <= 8; ++o) {
        const QByteArray turned = jpegWithOrientation(jpeg, o);
        QVERIFY2(!turned.isEmpty(), qPrintable(QString::number(o)));
        JpegFacts facts;
        QVERIFY(readJpegFacts(turned, facts));
        QCOMPARE(facts.orientation, o);
        QCOMPARE(imageData(turned), imageData(jpeg));
        const DecodedJpeg decoded = decodeWithLibjpeg(turned);
        QVERIFY(decoded.ok);
        QCOMPARE(decoded.warnings, 0);
        QCOMPARE(decoded.samples, decodeWithLibjpeg(jpeg).samples);
        const QSize stored(before.width, before.height);
        QCOMPARE(readByQt(turned).size(), uprightSize(stored, o));
        if (exifKept) {
            // The old data stays whole where it was but for the tag's value or the first
            // directory's offset (four bytes at most); a new directory may follow it.
            const QByteArray was = exifData(jpeg), now = exifData(turned);
            QCOMPARE(turned.indexOf(QByteArray("Exif\0", 5)), exifAt);
            QVERIFY(now.size() >= was.size());
            int changed = 0;
            for (qsizetype i = 0; i < was.size(); ++i)
                changed += now[i] != was[i];
            QVERIFY2(changed <= 4, qPrintable(QString::number(changed)));
        }
        if (!exifKept && exifAt >= 0) // replaced by a minimal segment
            QCOMPARE(exifData(turned).size(), 32);
        if (exifAt < 0 && o == 1)
            QCOMPARE(turned, jpeg);
    }
}

// A picture turned a quarter shows its corners where a quarter turn puts them, in Qt's reader.
void TestOrientationTag::turnShows_data() {
    addOrientationRows({48, 32});
}

void TestOrientationTag::turnShows() {
    QFETCH(QByteArray, jpeg);
    QFETCH(int, orientation);
    if (orientation < 1 || orientation > 8)
        QSKIP("a value out of range is no orientation to turn from");
    const QImage right = readByQt(jpegWithOrientation(jpeg, turnedOrientation(orientation, true)));
    const QImage left = readByQt(jpegWithOrientation(jpeg, turnedOrientation(orientation, false)));
    QCOMPARE(right.size(), QSize(32, 48));
    const QImage rightBack = right.transformed(QTransform().rotate(-90));
    const QImage leftBack = left.transformed(QTransform().rotate(90));
    QCOMPARE(uprightCornersProblem(rightBack, rightBack.rect()), QString());
    QCOMPARE(uprightCornersProblem(leftBack, leftBack.rect()), QString());
}

void TestOrientationTag::refused_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("orientation");
    const QByteArray jpeg = makeJpeg(16, 16);
    QTest::newRow("no JPEG") << QByteArray("\x89PNG\r\n\x1A\n....") << 6;
    QTest::newRow("empty") << QByteArray() << 6;
    QTest::newRow("cut before its first scan") << jpeg.left(imageDataOffset(jpeg) + 30) << 6;
    QTest::newRow("orientation 0") << jpeg << 0;
    QTest::newRow("orientation 9") << jpeg << 9;
}

void TestOrientationTag::refused() {
    QFETCH(QByteArray, data);
    QFETCH(int, orientation);
    QVERIFY(jpegWithOrientation(data, orientation).isEmpty());
}

QTEST_GUILESS_MAIN(TestOrientationTag)
#include "tst_orientationtag.moc"
