// The document model, the file format and the picture type.
#include "core/bytes.h"
#include "core/coreUnit.h"
#include "core/cp1251.h"
#include "core/jpeg/jpegerrors.h"
#include "tests/support/documentbytes.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/testfiles.h"
#include "ui/fittedpicture.h"

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTransform>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// The signature takes 48 bytes. Two further fields of 8 bytes each make the 64 bytes of an empty
// document, and the tests below build their expected and damaged files on it.
const QByteArray kSignature = signature();

// SectionTitles, SectionItems and the picture lists belong to this one shared model, so assigning
// a fresh one clears them all together. Tests call it between a save and a load, so that what they
// then compare can have come from the file alone.
void resetModel() {
    Document = DocumentModel();
}

// The peak resident memory of this process so far, in KiB; -1 when it cannot be read.
qint64 peakResidentKb() {
    // The kernel gives the figure as text, the label followed by blanks, a number and "kB".
    // Cutting the six characters of the label, trimming and taking the first word leaves the
    // number. It is a high-water mark that does not fall when memory is freed, so the difference
    // of two readings shows new peaks alone.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Decodes row by row at num/8: the rows handed over, or -1 when the decode gave false.
int rowsDecoded(const QByteArray& jpeg, int num) {
    // The sink ignores the pixels and counts calls. Rows delivered before a failure are dropped
    // from the answer, so a decode that stops halfway gives -1 and not a partial count.
    struct Rows final : JpegRowSink {
        int count = 0;
        void row(int, const std::uint32_t*) override { ++count; }
    } rows;
    return decodeJpegRows(reinterpret_cast<const unsigned char*>(jpeg.constData()),
                          std::size_t(jpeg.size()), num, rows)
               ? rows.count
               : -1;
}

} // namespace

// The tests share one temporary folder, one document model and one data folder setting. The model
// is renewed before each test and each data row. The folder's files stay until the end, so a test
// that needs a particular file writes it itself, and a test that points the data folder elsewhere
// has to point it back for those that follow.
class TestCore : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }

private slots:
    // Qt Test runs this once, before the other tests. Loading a document that holds pictures needs
    // template.jpg in the data folder, so a small one is put there and the folder is made the
    // current setting.
    void initTestCase() {
        QVERIFY(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("Data"));
        QVERIFY(writeAll(path(QStringLiteral("Data/template.jpg")), makeJpeg(8, 8)));
        setDataFolderForTesting(path(QStringLiteral("Data")));
    }
    // Qt Test calls this before every test function, and again before each row of one with data,
    // so no row sees the sections or pictures of the one before.
    void init() { resetModel(); }

    void emptyDocumentIsSixtyFourBytes() {
        QVERIFY(SaveDocument(path(QStringLiteral("empty.qorlix"))));
        QCOMPARE(readAll(path(QStringLiteral("empty.qorlix"))), kSignature + sized(0) + sized(0));
        // A save that succeeds also makes its target the current document path;
        // saveFailuresKeepOldFile checks that a failed one does not.
        QCOMPARE(CurrentDocumentPath, path(QStringLiteral("empty.qorlix")));
    }

    void oneSectionOneHeader() {
        SectionTitles = {"A"};
        SectionItems = {{DocumentItem{ikHeader, "B", 0}}};
        QVERIFY(SaveDocument(path(QStringLiteral("ab.qorlix"))));
        // The order on disk is signature, section count, picture count, then for each section its
        // title, its item count and its items, each a kind followed by its text. With 8 bytes for
        // a count and 8 for a text of one character, that is 48 + 4 × 8 + 2 × 8 = 96. An item that
        // is no picture carries no reference.
        const QByteArray expected =
            kSignature + sized(1) + sized(0) + coded("A") + sized(1) + sized(1) + coded("B");
        QCOMPARE(expected.size(), 96);
        QCOMPARE(readAll(path(QStringLiteral("ab.qorlix"))), expected);
    }

    void everyByteAndKindSurvives() {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        // The text holds all 256 byte values, zero included, so nothing may treat it as ending at
        // a zero. The kinds -7 and 2147483647 show that a kind the program has no name for is kept
        // as it is, and the second section that an empty title and an empty item list are too.
        SectionTitles = {all, ""};
        SectionItems = {{DocumentItem{ikText, "line1\r\nline2", 0}, DocumentItem{-7, all, 0},
                         DocumentItem{2147483647, "", 0}},
                        {}};
        const QString p = path(QStringLiteral("bytes.qorlix"));
        QVERIFY(SaveDocument(p));
        // The copy must be taken before the reset, because SectionTitles and SectionItems name the
        // live model, which the load fills again.
        const DocumentModel saved = Document;
        resetModel();
        QVERIFY(LoadDocument(p));
        QCOMPARE(SectionTitles, saved.SectionTitles);
        QCOMPARE(SectionItems, saved.SectionItems);
    }

    void releasedSlotsAreRenumbered() {
        const QByteArray jpeg = makeJpeg(20, 10, Qt::blue);
        SectionTitles = {"S"};
        // Slot 0 is released and slot 1 is in use. The file gets the used picture alone, so after
        // loading it sits in slot 0 and the item's reference has gone from 1 to 0. Writing the old
        // number would leave a reference past the end of the list.
        Pictures = {Picture(), Picture::fromJpeg(jpeg)};
        PictureInUse = {false, true};
        SectionItems = {{DocumentItem{ikPicture, "pic", 1}}};
        const QString p = path(QStringLiteral("slots.qorlix"));
        QVERIFY(SaveDocument(p));
        resetModel();
        QVERIFY(LoadDocument(p));
        QCOMPARE(Pictures.size(), 1);
        QCOMPARE(PictureInUse, QList<bool>{true});
        QCOMPARE(SectionItems[0][0].pictureRef, 0);
        // The stored picture is the very bytes it was made from, not a fresh encoding, so saving
        // again and again costs no quality.
        QCOMPARE(Pictures[0].jpegData().view(), QByteArrayView(jpeg));
        QCOMPARE(Pictures[0].size(), QSize(20, 10));
    }

    void characterWordUpperBytesIgnored() {
        // Each character takes a four-byte word, low byte first. The bytes 41 01 00 00 hold 0x141,
        // of which the low byte 0x41 is kept, giving "A". Whatever follows the last record is
        // ignored too, as the trailing bytes show.
        QByteArray file =
            kSignature + sized(1) + sized(0) + word(1) + QByteArray::fromHex("41010000") + sized(0);
        QVERIFY(writeAll(path(QStringLiteral("upper.qorlix")), file + "trailing bytes"));
        QVERIFY(LoadDocument(path(QStringLiteral("upper.qorlix"))));
        QCOMPARE(SectionTitles, QList<DocText>{"A"});
    }

    // The flag parts two kinds of failure. Where the signature does not match, the file is
    // reported as no document. Where the signature is right but the body is damaged, loading gives
    // false without that report.
    void rejectedFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("notDocument");
        const QByteArray head = kSignature;
        QTest::newRow("empty file") << QByteArray() << true;
        // One byte less than the 48 of the signature.
        QTest::newRow("short") << kSignature.left(47) << true;
        // Eleven characters of four bytes and a count of four make 48 bytes, as long as the real
        // signature, and the rest is a valid empty body, so the letters alone are what fails.
        QTest::newRow("other case") << coded("QorlithShow") + sized(0) + sized(0) << true;
        QTest::newRow("garbage") << QByteArray(200, 'x') << true;
        QTest::newRow("sections -1") << head + sized(-1) + sized(0) << false;
        // Counts near the top of the 32-bit range must be refused without first setting aside room
        // for that many entries, and without overflowing when multiplied by the size of an entry.
        QTest::newRow("sections max") << head + sized(2147483647) + sized(0) << false;
        QTest::newRow("pictures -1") << head + sized(0) + sized(-1) << false;
        QTest::newRow("pictures max") << head + sized(0) + sized(2147483647) << false;
        QTest::newRow("items max")
            << head + sized(1) + sized(0) + coded("T") + sized(2147483647) << false;
        QTest::newRow("title count max")
            << head + sized(1) + sized(0) + word(2147483647) + sized(0) << false;
        // The item has the kind that carries a picture reference, here 0, while the file declares
        // no pictures, so even the first index is out of range.
        QTest::newRow("bad reference")
            << head + sized(1) + sized(0) + coded("T") + sized(1) + sized(3) + coded("c") + sized(0)
            << false;
        // Here one picture is declared and its empty record follows the sections, so the file is
        // complete and the reference of -1 is its one defect.
        QTest::newRow("negative reference") << head + sized(1) + sized(1) + coded("T") + sized(1) +
                                                   sized(3) + coded("c") + sized(-1) + word(0)
                                            << false;
        QTest::newRow("picture length -1") << head + sized(0) + sized(1) + word(-1) << false;
        // The record claims 100 bytes and 10 follow.
        QTest::newRow("picture length too long")
            << head + sized(0) + sized(1) + word(100) + QByteArray(10, '\0') << false;
        QTest::newRow("truncated item")
            << head + sized(1) + sized(0) + coded("T") + sized(1) + sized(1) << false;
        QTest::newRow("body garbage") << head + QByteArray(64, '\xff') << false;
    }
    void rejectedFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, notDocument);
        // These values stand for a document already open. A failed load must leave both the model
        // and the path as they were, which the comparisons at the end check.
        SectionTitles = {"old"};
        CurrentDocumentPath = QStringLiteral("old.qorlix");
        int reports = 0;
        setNotDocumentReporter([&reports] { ++reports; });
        const QString p = path(QStringLiteral("bad.qorlix"));
        QVERIFY(writeAll(p, bytes));
        QVERIFY(!LoadDocument(p));
        setNotDocumentReporter(nullptr);
        QCOMPARE(reports, notDocument ? 1 : 0);
        QCOMPARE(SectionTitles, QList<DocText>{"old"});
        QCOMPARE(CurrentDocumentPath, QStringLiteral("old.qorlix"));
    }

    void negativeTextCountReadsEmpty() {
        // A negative character count is taken as no characters, unlike a negative count of
        // sections or pictures, which is refused. The reader skips nothing for it: the next field,
        // the item count of 0, is read straight after the -5.
        const QByteArray file = kSignature + sized(1) + sized(0) + word(-5) + sized(0);
        QVERIFY(writeAll(path(QStringLiteral("neg.qorlix")), file));
        QVERIFY(LoadDocument(path(QStringLiteral("neg.qorlix"))));
        QCOMPARE(SectionTitles, QList<DocText>{""});
    }

    void missingFileGivesFalse() { QVERIFY(!LoadDocument(path(QStringLiteral("no/such.qorlix")))); }

    void pictureErrorsLeaveModelUntouched_data() {
        QTest::addColumn<bool>("templatePresent");
        QTest::addColumn<QByteArray>("pictureData");
        QTest::addColumn<QString>("message"); // %1: the data folder
        QTest::newRow("template missing")
            << false << makeJpeg(4, 4)
            << QStringLiteral(
                   "Не удаётся открыть файл \"%1/template.jpg\". No such file or directory");
        // The two bytes in the message are the codes of "n" and "o", the first two characters of
        // the data given.
        QTest::newRow("undecodable")
            << true << QByteArray("not a jpeg at all")
            << QStringLiteral("Ошибка данных JPEG: заголовок не читается (Not a JPEG file: starts "
                              "with 0x6e 0x6f)");
    }
    // Both picture errors come as a CoreError that carries the message, not as a false result.
    // Were nothing thrown, raised would stay empty and the comparison with the message would fail.
    void pictureErrorsLeaveModelUntouched() {
        QFETCH(bool, templatePresent);
        QFETCH(QByteArray, pictureData);
        QFETCH(QString, message);
        QTemporaryDir data;
        if (templatePresent)
            QVERIFY(writeAll(data.filePath(QStringLiteral("template.jpg")), makeJpeg(8, 8)));
        setDataFolderForTesting(data.path());
        const QByteArray file =
            kSignature + sized(0) + sized(1) + word(qint32(pictureData.size())) + pictureData;
        QVERIFY(writeAll(path(QStringLiteral("pic.qorlix")), file));
        SectionTitles = {"old"};
        QString raised;
        try {
            LoadDocument(path(QStringLiteral("pic.qorlix")));
        } catch (const CoreError& e) {
            raised = e.message();
        }
        // The shared data folder is put back before the comparisons, since a failed QCOMPARE
        // leaves the method at once and the later tests would then look in a folder that is gone.
        setDataFolderForTesting(path(QStringLiteral("Data")));
        // The folder is random for each run, so it is filled in here. QString::arg warns when a
        // text has no place marker, hence the check for one.
        QCOMPARE(raised,
                 message.contains(QLatin1String("%1")) ? message.arg(data.path()) : message);
        QCOMPARE(SectionTitles, QList<DocText>{"old"});
    }

    void documentWithoutPicturesNeedsNoTemplate() {
        // This folder was never made, so the load would fail if it looked for the template before
        // knowing that there are pictures to load.
        setDataFolderForTesting(path(QStringLiteral("nowhere")));
        const QByteArray file = kSignature + sized(1) + sized(0) + coded("T") + sized(0);
        QVERIFY(writeAll(path(QStringLiteral("nopic.qorlix")), file));
        QVERIFY(LoadDocument(path(QStringLiteral("nopic.qorlix"))));
        setDataFolderForTesting(path(QStringLiteral("Data")));
    }

    void emptyPictureRecord() {
        // A picture record of length 0 is valid. It gives a picture that is present but empty, so
        // isNull is false and isEmpty true, and drawing it yields a null image rather than an
        // error. Bytes that are there but are no JPEG raise an error instead.
        const QByteArray file = kSignature + sized(0) + sized(1) + word(0);
        QVERIFY(writeAll(path(QStringLiteral("b0.qorlix")), file));
        QVERIFY(LoadDocument(path(QStringLiteral("b0.qorlix"))));
        QVERIFY(!Pictures[0].isNull());
        QVERIFY(Pictures[0].isEmpty());
        QVERIFY(renderPicture(Pictures[0], QSize(10, 10)).isNull());
    }

    void saveFailuresKeepOldFile_data() {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("missing folder") << QStringLiteral("missing/doc.qorlix") << false;
        QTest::newRow("read-only file") << QStringLiteral("ro.qorlix") << true;
    }
    void saveFailuresKeepOldFile() {
        QFETCH(QString, target);
        QFETCH(bool, readOnly);
        const QString p = path(target);
        if (readOnly) {
            QVERIFY(writeAll(p, "old contents"));
            // The folder stays writable, so the refusal has to come from the permissions of the
            // file itself. The old contents and the current path must both outlive it.
            QFile::setPermissions(p, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
        }
        CurrentDocumentPath = QStringLiteral("kept");
        QVERIFY(!SaveDocument(p));
        QCOMPARE(CurrentDocumentPath, QStringLiteral("kept"));
        if (readOnly)
            QCOMPARE(readAll(p), QByteArray("old contents"));
    }

    void saveKeepsPermissions() {
        const QString p = path(QStringLiteral("perm.qorlix"));
        QVERIFY(writeAll(p, "x"));
        // Readable by others but not by the group is a pattern that ordinary creation defaults do
        // not give, so a save that made a new file without copying the permissions would be
        // noticed.
        const auto perms =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther;
        QFile::setPermissions(p, perms);
        QVERIFY(SaveDocument(p));
        // Besides owner, group and others, Qt reports what the current user may do, in the bits
        // 0x0700. The mask drops them: the permissions set are 0x6004, while Qt may answer 0x6604
        // to the owner.
        QCOMPARE(QFile::permissions(p) & 0x7077, perms);
    }

    void pictureKinds_data() {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<QColor>("colour");
        const QColor red(200, 40, 30), grey(128, 128, 128);
        QTest::newRow("baseline") << makeJpeg(64, 32, red, JpegKind::Baseline) << red;
        QTest::newRow("progressive") << makeJpeg(64, 32, red, JpegKind::Progressive) << red;
        QTest::newRow("greyscale") << makeJpeg(64, 32, grey, JpegKind::Greyscale) << grey;
        QTest::newRow("cmyk") << makeJpeg(64, 32, red, JpegKind::Cmyk) << red;
        QTest::newRow("one component a scan") << makeMultiScanJpeg(64, 32, red) << red;
    }
    void pictureKinds() {
        QFETCH(QByteArray, jpeg);
        QFETCH(QColor, colour);
        QVERIFY(!jpeg.isEmpty());
        const Picture p = Picture::fromJpeg(jpeg);
        QCOMPARE(p.size(), QSize(64, 32));
        // The three targets take the picture at its full size, at exactly one eighth, and larger
        // than it is stored, where the decoded pixels have to be scaled up. JPEG loses a little
        // colour, so each channel may be off by up to 11.
        for (QSize target : {QSize(64, 32), QSize(8, 4), QSize(100, 50)}) {
            const QImage img = renderPicture(p, target);
            QCOMPARE(img.size(), target);
            const QColor got = img.pixelColor(target.width() / 2, target.height() / 2);
            QVERIFY2(qAbs(got.red() - colour.red()) < 12 &&
                         qAbs(got.green() - colour.green()) < 12 &&
                         qAbs(got.blue() - colour.blue()) < 12,
                     qPrintable(got.name()));
        }
    }

    // What the decoder's header reader tells of each kind of picture.
    void pictureFacts_data() {
        using CS = JpegFacts::ColourSpace;
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<int>("components");
        QTest::addColumn<int>("colourSpace");
        QTest::addColumn<bool>("progressive");
        QTest::addColumn<bool>("multipleScans");
        QTest::addColumn<bool>("adobe");
        QTest::newRow("baseline") << makeJpeg(24, 16) << 3 << int(CS::YCbCr) << false << false
                                  << false;
        // A progressive picture comes in several scans by its nature, so both flags are set. The
        // last row, sequential with a scan for each component, shows that several scans alone do
        // not make a picture progressive.
        QTest::newRow("progressive") << makeJpeg(24, 16, Qt::red, JpegKind::Progressive) << 3
                                     << int(CS::YCbCr) << true << true << false;
        QTest::newRow("greyscale") << makeJpeg(24, 16, Qt::gray, JpegKind::Greyscale) << 1
                                   << int(CS::Grey) << false << false << false;
        // The four-component picture is stored as YCCK, and it is the one kind here that carries
        // the Adobe marker.
        QTest::newRow("cmyk") << makeJpeg(24, 16, Qt::red, JpegKind::Cmyk) << 4 << int(CS::Ycck)
                              << false << false << true;
        QTest::newRow("one component a scan")
            << makeMultiScanJpeg(24, 16) << 3 << int(CS::YCbCr) << false << true << false;
    }
    void pictureFacts() {
        QFETCH(QByteArray, jpeg);
        QFETCH(int, components);
        QFETCH(int, colourSpace);
        QFETCH(bool, progressive);
        QFETCH(bool, multipleScans);
        QFETCH(bool, adobe);
        const JpegFacts f = Picture::fromJpeg(jpeg).facts();
        QCOMPARE(QSize(f.width, f.height), QSize(24, 16));
        QCOMPARE(f.components, components);
        QCOMPARE(int(f.colourSpace), colourSpace);
        QCOMPARE(f.precision, 8);
        QCOMPARE(f.progressive, progressive);
        QVERIFY(!f.arithmetic);
        QCOMPARE(f.multipleScans, multipleScans);
        QCOMPARE(f.adobeMarker, adobe);
        QVERIFY(f.coefficientBytes > 0);
    }

    // A region decodes as the same part of a whole decode; a region the decoder cannot crop to,
    // or one outside the picture, is refused.
    void decodeRegion_data() {
        QTest::addColumn<QRect>("region");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("middle") << QRect(64, 40, 96, 50) << true;
        // The left edge is 6 × 32. The right edge, 192 + 108 = 300, is no multiple of 32 but is
        // the picture's own edge, which is allowed.
        QTest::newRow("to the right edge") << QRect(192, 100, 108, 100) << true;
        QTest::newRow("whole") << QRect(0, 0, 300, 200) << true;
        QTest::newRow("one row at the bottom") << QRect(0, 199, 32, 1) << true;
        QTest::newRow("left not on 32") << QRect(16, 0, 32, 10) << false;
        QTest::newRow("right not on 32") << QRect(0, 0, 40, 10) << false;
        // 150 + 51 is 201, one row more than the picture has.
        QTest::newRow("past the bottom") << QRect(0, 150, 32, 51) << false;
        // Both edges, 288 and 320, lie on multiples of 32, so the refusal comes from 320 being
        // past the width of 300.
        QTest::newRow("past the right") << QRect(288, 0, 32, 10) << false;
        QTest::newRow("empty") << QRect(0, 0, 0, 10) << false;
    }
    void decodeRegion() {
        QFETCH(QRect, region);
        // Noise differs from pixel to pixel, so a region taken one row or column off would not
        // match the whole decode.
        const QByteArray jpeg = makeNoiseJpeg(300, 200);
        QImage whole(300, 200, QImage::Format_RGB32);
        QVERIFY(decodeJpeg(jpeg, 8, whole.bits(), whole.bytesPerLine()));
        // A QImage without width or height is null and has no pixels to point to, so the empty
        // region still gets a buffer of at least one pixel.
        QImage part(qMax(1, region.width()), qMax(1, region.height()), QImage::Format_RGB32);
        const bool decoded = decodeJpegRegion(jpeg, region, part.bits(), part.bytesPerLine());
        QTEST(decoded, "decodes");
        if (decoded)
            QCOMPARE(part, whole.copy(region));
    }

    // The Exif orientation read from a picture, and where its stored corners stand once upright:
    // the index in kUprightCorners of the colour of its stored top left and top right pixels.
    void exifOrientation_data() {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<int>("orientation");
        QTest::addColumn<int>("storedTopLeft");
        QTest::addColumn<int>("storedTopRight");
        // Corners are numbered 0 top left, 1 top right, 2 bottom left, 3 bottom right. For
        // orientation 6 the entries are 1 and 3: the stored top left belongs at the upright top
        // right, and the stored top right at the bottom right, which is a quarter turn clockwise.
        const int topLeft[8] = {0, 1, 3, 2, 0, 1, 3, 2};
        const int topRight[8] = {1, 0, 2, 3, 2, 3, 1, 0};
        for (int o = 1; o <= 8; ++o)
            QTest::addRow("%d", o) << makeOrientedJpeg(o) << o << topLeft[o - 1] << topRight[o - 1];
        QTest::newRow("Intel byte order")
            << withExifOrientation(makeOrientedJpeg(6), 6, false) << 6 << 1 << 3;
        // The -1 marks rows that have no coloured corners to compare; the test stops after the
        // orientation and the size.
        QTest::newRow("no Exif") << makeJpeg(64, 48) << 1 << -1 << -1;
        // Exif defines the values 1 to 8. Anything else counts as 1, so the picture is shown as
        // stored, with corners 0 and 1 in their places.
        QTest::newRow("0") << makeOrientedJpeg(0) << 1 << 0 << 1;
        QTest::newRow("9") << makeOrientedJpeg(9) << 1 << 0 << 1;
        QTest::newRow("65535") << makeOrientedJpeg(65535) << 1 << 0 << 1;
        // The tag's entry cut off after its type: the segment ends before its value.
        QByteArray cut = makeOrientedJpeg(6);
        cut[5] = char(6 + 8 + 2 + 4);
        QTest::newRow("cut short") << cut << 1 << -1 << -1;
    }
    void exifOrientation() {
        QFETCH(QByteArray, jpeg);
        QFETCH(int, orientation);
        QFETCH(int, storedTopLeft);
        QFETCH(int, storedTopRight);
        const Picture p = Picture::fromJpeg(jpeg);
        QCOMPARE(p.orientation(), orientation);
        QCOMPARE(p.uprightSize(), swapsAxes(orientation) ? p.size().transposed() : p.size());
        if (storedTopLeft < 0)
            return;
        // The decoder gives the pixels as stored, not turned. Turning is left to the matrix
        // checked below.
        QImage stored(p.size(), QImage::Format_RGB32);
        QVERIFY(decodeJpeg(jpeg, 8, stored.bits(), stored.bytesPerLine()));
        const auto near = [](QColor a, QColor b) {
            return qAbs(a.red() - b.red()) + qAbs(a.green() - b.green()) +
                       qAbs(a.blue() - b.blue()) <
                   60;
        };
        QVERIFY(near(stored.pixelColor(0, 0), kUprightCorners[storedTopLeft]));
        QVERIFY(near(stored.pixelColor(stored.width() - 1, 0), kUprightCorners[storedTopRight]));
        // The matrix takes the stored picture's corners to where they stand upright.
        const OrientationMatrix m = orientationMatrix(orientation, p.width(), p.height());
        const QTransform t(m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
        // The turned picture must fill the rectangle from the origin to its upright size exactly.
        // This holds the offsets dx and dy to account, since a turn without them would move the
        // picture to negative coordinates.
        QCOMPARE(t.mapRect(QRectF(QPointF(0, 0), QSizeF(p.size()))),
                 QRectF(QPointF(0, 0), QSizeF(p.uprightSize())));
        const QSize up = p.uprightSize();
        // The centre of the first stored pixel is followed through the matrix. For orientation 6
        // it lands half a pixel from the right edge and half a pixel from the top, so the quadrant
        // is 0 + 1 = 1, as in the table.
        const QPointF corner = t.map(QPointF(0.5, 0.5));
        const int quadrant =
            (corner.y() < up.height() / 2.0 ? 0 : 2) + (corner.x() < up.width() / 2.0 ? 0 : 1);
        QCOMPARE(quadrant, storedTopLeft);
    }

    void decodesAtTheSmallestSufficientScale() {
        const Picture p = Picture::fromJpeg(makeJpeg(800, 600));
        // The scale counts eighths. One eighth of 800 × 600 is 100 × 75, just enough here; a width
        // of 101 needs two eighths, 200 × 150. Targets larger than the picture stop at 8, its full
        // size.
        QCOMPARE(p.scaleFor(QSize(100, 75)), 1);
        QCOMPARE(p.scaleFor(QSize(101, 75)), 2);
        QCOMPARE(p.scaleFor(QSize(800, 600)), 8);
        QCOMPARE(p.scaleFor(QSize(1600, 1200)), 8);
    }

    void copiesShareBytes() {
        const Picture a = Picture::fromJpeg(makeJpeg(10, 10));
        const Picture b = a;
        QVERIFY(a.jpegData().sharesWith(b.jpegData()));
    }

    void headerErrorsRaise() {
        QVERIFY_THROWS_EXCEPTION(CoreError, Picture::fromJpeg(QByteArray("\xff\xd8 garbage")));
    }

    void decompressionBomb_data() {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<int>("side");
        // Even its 1/8 decode would exceed the pixel limit.
        QTest::newRow("baseline 65500") << makeJpeg(16, 16) << 65500;
        // Small at 1/8, but a progressive decode holds every coefficient of the full image.
        QTest::newRow("progressive 13000")
            << makeJpeg(16, 16, Qt::red, JpegKind::Progressive) << 13000;
        // Sequential, but with a scan per component the decoder holds every coefficient too.
        QTest::newRow("one component a scan 7000") << makeMultiScanJpeg(16, 16) << 7000;
    }
    void decompressionBomb() {
        // A valid header claiming a huge picture on a few hundred bytes.
        QFETCH(QByteArray, jpeg);
        QFETCH(int, side);
        // In the frame header the marker takes two bytes, the length two and the precision one, so
        // the height stands at offsets 5 and 6 and the width at 7 and 8, high byte first. For
        // 65500 the bytes are 0xFF and 0xDC. The marker ends in C0 for a baseline picture and in
        // C2 for a progressive one.
        qsizetype sof = jpeg.indexOf("\xff\xc0");
        if (sof < 0)
            sof = jpeg.indexOf("\xff\xc2");
        QVERIFY(sof > 0);
        jpeg[sof + 5] = char(side >> 8), jpeg[sof + 6] = char(side & 0xff);
        jpeg[sof + 7] = char(side >> 8), jpeg[sof + 8] = char(side & 0xff);
        const Picture p = Picture::fromJpeg(jpeg);
        QCOMPARE(p.size(), QSize(side, side));
        // A scale of 0 means that no decode is allowed, not even at one eighth, and drawing then
        // gives a null image.
        QCOMPARE(p.scaleFor(QSize(538, 408)), 0);
        QVERIFY(renderPicture(p, QSize(538, 408)).isNull());

        // Asked directly for the smallest scale, the decoder refuses before it allocates: in a
        // child, the peak of resident memory does not rise beyond the pixels it was given.
        const QSize eighth = p.scaledSize(1);
        if (qint64(eighth.width()) * eighth.height() * 4 > Picture::kMaxDecodedBytes)
            return; // the pixels alone are refused
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // With the default action back in place an abort kills the child outright, and the
            // parent sees that it did not exit normally.
            std::signal(SIGABRT, SIG_DFL);
            // Filling with 1 touches every page, so the buffer is already resident when the first
            // reading is taken and does not count towards the rise.
            std::vector<unsigned char> pixels(std::size_t(eighth.width()) * eighth.height() * 4, 1);
            const qint64 before = peakResidentKb();
            const bool decoded = decodeJpeg(jpeg, 1, pixels.data(), qsizetype(eighth.width()) * 4);
            const qint64 rise = peakResidentKb() - before;
            // The exit code tells the parent what happened: 3 when memory could not be measured, 1
            // when the decode wrongly succeeded, 2 when the peak rose by more than 16 MiB, 0 when
            // all is well. _exit also skips the exit handlers and output buffers inherited from
            // the parent, which must not run or be written twice.
            _exit(before <= 0 ? 3 : decoded ? 1 : rise > 16 * 1024 ? 2 : 0);
        }
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY2(WIFEXITED(status), "the child did not exit");
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    // The decoding work a picture asks for, counted over its scans from its markers, and whether
    // it is taken on: a picture in several scans within the budget is, one past it is refused by
    // every decode; a picture in one scan is held by the limit of its pixels alone. The large
    // frames are put over the scans of a 16 × 16 picture, some tens of bytes a scan.
    void decodingWork_data() {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<qint64>("work");
        QTest::addColumn<bool>("decodes");
        const auto progressive = [](int scans, QSize size) {
            return withFrame(makeProgressiveJpeg(16, 16, scans), 0xC2, 8, size);
        };
        // 4:2:0 in the encoder's standard progression: two DC scans of all three components
        // (8 × 6 luma and 4 × 3 of each chroma), four AC scans of the luma, two of each chroma.
        QTest::newRow("progressive 4:2:0 as made")
            << makeJpeg(64, 48, Qt::red, JpegKind::Progressive) << qint64(384) << true;
        // One scan of the luma is 1000 × 750 = 750,000 blocks and each chroma has 187,500. Two DC
        // scans give 2,250,000, four luma AC scans 3,000,000 and two for each chroma 750,000, in
        // all 6,000,000.
        QTest::newRow("progressive 4:2:0, 48 megapixels")
            << withFrame(makeJpeg(16, 16, Qt::red, JpegKind::Progressive), 0xC2, 8, {8000, 6000})
            << qint64(6'000'000) << true;
        QTest::newRow("a scan short of the scan limit, over 11000 x 11000")
            << progressive(kMaxJpegScans - 1, {11000, 11000})
            << qint64(kMaxJpegScans - 1) * 1375 * 1375 << false;
        // 2,000 × 1,000 blocks, within the coefficient limit: the work alone decides.
        QTest::newRow("at the budget")
            << progressive(50, {16000, 8000}) << qint64(kMaxScanBlocks) << true;
        // 51 × 2,000 × 1,000 blocks, one scan more than the row before, which meets the limit
        // exactly and is still accepted.
        QTest::newRow("a scan past the budget")
            << progressive(51, {16000, 8000}) << qint64(102'000'000) << false;
        // No component is reduced here, so each of the three scans covers 512 × 512 blocks.
        QTest::newRow("one component a scan")
            << withFrame(makeMultiScanJpeg(16, 16), 0xC0, 8, {4096, 4096}) << qint64(3 * 512 * 512)
            << true;
        // One scan, beyond the budget in blocks, but its 1/8 decode within the pixel limit.
        QTest::newRow("baseline CMYK near the largest decodable size")
            << withFrame(makeJpeg(16, 16, Qt::red, JpegKind::Cmyk), 0xC0, 8, {65496, 32768})
            << qint64(4) * 8187 * 4096 << true;
    }
    void decodingWork() {
        QFETCH(QByteArray, jpeg);
        QFETCH(qint64, work);
        QFETCH(bool, decodes);
        const Picture p = Picture::fromJpeg(jpeg);
        QCOMPARE(p.facts().scanBlocks, work);
        // The budget binds pictures in several scans. The CMYK row has about 134 million blocks,
        // more than the 100 million allowed, yet passes because it is a single scan.
        QCOMPARE(withinScanBudget(p.facts()), decodes);
        QCOMPARE(p.scaleFor(QSize(538, 408)) != 0, decodes);
        if (decodes)
            return;
        QVERIFY(renderPicture(p, QSize(538, 408)).isNull());
        // Asked directly, each decode refuses it.
        QImage eighth(p.scaledSize(1), QImage::Format_RGB32);
        QVERIFY(!decodeJpeg(jpeg, 1, eighth.bits(), eighth.bytesPerLine()));
        QCOMPARE(rowsDecoded(jpeg, 1), -1);
        // The region starts at 0 and ends at 32, which decodeRegion shows to be acceptable edges,
        // so it is the work that gets it refused.
        QImage region(32, 16, QImage::Format_RGB32);
        QVERIFY(!decodeJpegRegion(jpeg, QRect(0, 0, 32, 16), region.bits(), region.bytesPerLine()));
    }

    // A progressive photograph of 48 megapixels, 4:2:0 in the encoder's standard progression, is
    // far within the budget and decodes.
    void progressivePhotographDecodes() {
        const QColor colour(40, 90, 200);
        const QByteArray jpeg = makeJpeg(8000, 6000, colour, JpegKind::Progressive);
        const Picture p = Picture::fromJpeg(jpeg);
        QCOMPARE(p.facts().scanBlocks, qint64(6'000'000));
        // The target is exactly one eighth of the picture, so the smallest scale is enough.
        const QImage shown = renderPicture(p, QSize(1000, 750));
        QCOMPARE(shown.size(), QSize(1000, 750));
        const QColor got = shown.pixelColor(500, 375);
        QVERIFY2(qAbs(got.red() - colour.red()) + qAbs(got.green() - colour.green()) +
                         qAbs(got.blue() - colour.blue()) <
                     20,
                 qPrintable(got.name()));
    }

    // A picture in more scans than the decoder takes is stopped, whatever its size; one at the
    // limit decodes, whole and row by row.
    void scanLimit_data() {
        QTest::addColumn<int>("scans");
        QTest::addColumn<bool>("decodes");
        QTest::newRow("at the limit") << kMaxJpegScans << true;
        QTest::newRow("one past it") << kMaxJpegScans + 1 << false;
    }
    void scanLimit() {
        QFETCH(int, scans);
        QFETCH(bool, decodes);
        const QByteArray jpeg = makeProgressiveJpeg(16, 16, scans);
        const Picture p = Picture::fromJpeg(jpeg);
        QVERIFY(withinScanBudget(p.facts())); // the count of scans alone decides
        QImage whole(16, 16, QImage::Format_RGB32);
        // The black ground makes sure that a decode which reports success without writing pixels
        // fails the colour check below.
        whole.fill(Qt::black);
        QCOMPARE(decodeJpeg(jpeg, 8, whole.bits(), whole.bytesPerLine()), decodes);
        QCOMPARE(rowsDecoded(jpeg, 8), decodes ? 16 : -1);
        if (decodes) {
            QCOMPARE(whole.pixelColor(8, 8), QColor(0x80, 0x80, 0x80));
        }
    }

    void truncatedPictureStillDraws() {
        const QByteArray jpeg = makeSplitJpeg(64, 64, Qt::green, Qt::blue);
        const qsizetype scan = jpeg.indexOf("\xff\xda");
        QVERIFY(scan > 0);
        // The headers stay whole and half of what follows the start of the scan is cut away. The
        // picture can therefore be opened, and drawing must still give an image of the full size
        // rather than a null one.
        const Picture p = Picture::fromJpeg(jpeg.left(scan + (jpeg.size() - scan) / 2));
        QCOMPARE(renderPicture(p, QSize(64, 64)).size(), QSize(64, 64));
    }

    void cp1251RoundTrip() {
        QByteArray all;
        for (int b = 0; b < 256; ++b)
            all.append(char(b));
        // Every byte has to become a character of its own and turn back into the same byte,
        // including 0x98, to which the code page assigns no character.
        const QString shown = fromCp1251(all);
        QVERIFY(isCp1251(shown));
        QCOMPARE(toCp1251(shown), all);
        // Ё lies apart from the main run of Cyrillic letters, at 0xA8, so it is checked by name.
        QCOMPARE(toCp1251(QStringLiteral("Ёжик")), QByteArray("\xa8\xe6\xe8\xea"));
        QVERIFY(!isCp1251(QStringLiteral("日本")));
        // Characters outside the code page are dropped, not replaced by a question mark.
        QCOMPARE(keepCp1251(QStringLiteral("a日b")), QStringLiteral("ab"));
    }

    // Large files are read in two halves at once; every byte must land in its place.
    void wholeFileReadsBackByteForByte_data() {
        QTest::addColumn<qsizetype>("size");
        QTest::newRow("empty") << qsizetype(0);
        QTest::newRow("small") << qsizetype(1000);
        // One byte under 32 MiB stays below the size at which a file is read in halves. The next
        // row lies above it with an odd length, so the two halves cannot be equal.
        QTest::newRow("just below halves") << (qsizetype(32) << 20) - 1;
        QTest::newRow("halves, odd size") << (qsizetype(32) << 20) + 4097;
    }
    void wholeFileReadsBackByteForByte() {
        QFETCH(qsizetype, size);
        QByteArray bytes(size, Qt::Uninitialized);
        // i * 7 alone repeats every 256 bytes, so a block put down a multiple of 256 away would
        // look right; the slowly growing i / 251 breaks that repetition.
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char((i * 7 + i / 251) & 0xFF); // no two halves alike
        const QString file = path(QStringLiteral("whole.bin"));
        QVERIFY(writeAll(file, bytes));
        QString why;
        const auto read = readWholeFile(file, &why);
        QVERIFY2(read, qPrintable(why));
        QVERIFY(QByteArrayView(read->data(), qsizetype(read->size())) == bytes);
        QVERIFY(QFile::remove(file));
        QVERIFY(!readWholeFile(path(QStringLiteral("missing.bin")), &why));
        QVERIFY(!why.isEmpty());
    }

    // Where no thread can be started (a process limit reached), a large file is read in one go.
    void wholeFileReadWithoutThreads() {
        if (geteuid() != 0)
            QSKIP("needs root, to run a child as a user whose thread limit is reached");
        // A folder of its own is needed because QTemporaryDir makes folders closed to other users,
        // and the child reads the file as another user.
        QTemporaryDir open;
        QVERIFY(QFile::setPermissions(
            open.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                             QFileDevice::ReadOther | QFileDevice::ExeOther));
        QByteArray bytes((qsizetype(32) << 20) + 3, Qt::Uninitialized);
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 13 + i / 509) & 0xFF);
        const QString file = QDir(open.path()).filePath(QStringLiteral("big.bin"));
        QVERIFY(writeAll(file, bytes));
        const pid_t pid = fork();
        QVERIFY(pid >= 0);
        if (pid == 0) {
            // A user of no account, allowed no process or thread beyond this one. An abort ends
            // the child at once, not through the test framework's handler. The folder is entered
            // first: the folders above it need not be open to that user.
            std::signal(SIGABRT, SIG_DFL);
            const uid_t user = 54331;
            const rlimit one{1, 1};
            // The order matters. The folder is entered while still root, the group is changed
            // before the user because giving up root ends the right to change it, and the limit is
            // set last. Linux counts processes by user and exempts root, so the limit takes effect
            // for the new user, whose one allowed process is this child.
            if (chdir(QFile::encodeName(open.path()).constData()) != 0 ||
                setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0 ||
                setrlimit(RLIMIT_NPROC, &one) != 0)
                _exit(3);
            try {
                // The name is relative to the folder entered above. The child leaves with 0 when
                // the bytes match, 1 when the read failed or differs, 2 on an exception and 3 when
                // the user or the limit could not be set.
                const auto read = readWholeFile(QStringLiteral("big.bin"));
                _exit(read && QByteArrayView(read->data(), qsizetype(read->size())) == bytes ? 0
                                                                                             : 1);
            } catch (...) {
                _exit(2); // the test framework must not go on in the child
            }
        }
        int status = 0;
        QCOMPARE(waitpid(pid, &status, 0), pid);
        QVERIFY2(WIFEXITED(status), "the child did not exit");
        QCOMPARE(WEXITSTATUS(status), 0);
    }

    void codedStringRoutines() {
        QBuffer buffer;
        buffer.open(QIODevice::ReadWrite);
        WriteCodedString(buffer, "Hi");
        // Two characters give eight bytes, so the routine writes no count; the caller stores it
        // apart and hands it to the reader. The length 8 is given because the literal contains
        // zero bytes.
        QCOMPARE(buffer.data(), QByteArray("H\0\0\0i\0\0\0", 8));
        buffer.seek(0);
        QCOMPARE(ReadCodedString(buffer, 2), DocText("Hi"));
        // The buffer is at its end by now. A negative count gives an empty text without reading
        // anything.
        QCOMPARE(ReadCodedString(buffer, -1), DocText());
    }
};

// The tests run with a QCoreApplication and so need no display; QImage works without a window
// system.
QTEST_GUILESS_MAIN(TestCore)
#include "tst_core.moc"
