// The reader against real documents broken in the ways files get broken: cut short, counts
// overwritten, references out of range, a signature in another case, a body of garbage. Each gives
// false (or loads, where the file is still valid) and leaves the model as it was.
#include "core/coreUnit.h"
#include "tests/support/documentbytes.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/testfiles.h"

#include <QBuffer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cstdlib>
#include <sys/resource.h>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// Writes a document the way the format lays it out and records where each number lies, so
// tests can overwrite one field of a real file.
class FileWriter {
public:
    QByteArray bytes;
    QMap<QString, qsizetype> fields;

    void word(const QString& field, qint32 v) {
        if (!field.isEmpty())
            fields.insert(field, bytes.size());
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    }
    void sized(const QString& field, qint32 v) {
        word(QStringLiteral("size field of ") + field, 4);
        word(field, v);
    }
    void text(const QString& field, const QByteArray& t) {
        word(field, qint32(t.size()));
        for (char c : t)
            bytes += QByteArray(1, c) + QByteArray(3, '\0');
    }
    void document(const DocumentModel& doc) {
        text(QStringLiteral("signature count"), "qorlithShow");
        sized(QStringLiteral("sections"), qint32(doc.SectionTitles.size()));
        sized(QStringLiteral("pictures"), qint32(doc.Pictures.size()));
        for (qsizetype j = 0; j < doc.SectionTitles.size(); ++j) {
            text(QStringLiteral("title %1").arg(j), doc.SectionTitles[j]);
            sized(QStringLiteral("items %1").arg(j), qint32(doc.SectionItems[j].size()));
            for (qsizetype n = 0; n < doc.SectionItems[j].size(); ++n) {
                const DocumentItem& item = doc.SectionItems[j][n];
                const QString at = QStringLiteral(" %1.%2").arg(j).arg(n);
                sized(QStringLiteral("kind") + at, item.kind);
                text(QStringLiteral("caption") + at, item.caption);
                if (item.kind == ikPicture)
                    sized(QStringLiteral("reference") + at, item.pictureRef);
            }
        }
        for (qsizetype k = 0; k < doc.Pictures.size(); ++k) {
            const QByteArrayView data = doc.Pictures[k].jpegData().view();
            word(QStringLiteral("length %1").arg(k), qint32(data.size()));
            bytes += data;
        }
    }
};

// Two sections with pictures, an empty section with an empty title, a progressive and an empty
// picture: a small document with every kind of record.
DocumentModel sampleDocument() {
    DocumentModel doc;
    doc.SectionTitles = {"\xd0\xe0\xe7\xe4\xe5\xeb", "", "S3"};
    doc.SectionItems = {{DocumentItem{ikHeader, "H", 0}, DocumentItem{ikPicture, "p0", 0},
                         DocumentItem{ikText, "a\r\nb", 0}},
                        {},
                        {DocumentItem{ikPicture, "", 1}, DocumentItem{ikPicture, "again", 0}}};
    doc.Pictures = {Picture::fromJpeg(makeJpeg(24, 16, Qt::blue)),
                    Picture::fromJpeg(makeJpeg(16, 16, Qt::green, JpegKind::Progressive)),
                    Picture::fromJpeg(QByteArray())};
    doc.PictureInUse = {true, true, true};
    return doc;
}

// The model a failed load must leave alone.
void setOldModel() {
    Document = DocumentModel();
    SectionTitles = {"old"};
    SectionItems = {{DocumentItem{ikText, "kept", 0}}};
    CurrentDocumentPath = QStringLiteral("old.qorlix");
}

bool isOldModel() {
    return SectionTitles == QList<DocText>{"old"} && SectionItems.size() == 1 &&
           SectionItems[0] == QList<DocumentItem>{DocumentItem{ikText, "kept", 0}} &&
           Pictures.isEmpty() && PictureInUse.isEmpty() &&
           CurrentDocumentPath == QStringLiteral("old.qorlix");
}

// What differs between a load that read the pictures whole (`whole`) and the model now, loaded
// with the pictures left in the file; empty when nothing does. Only the decoding work of later
// scans may differ: the header is read from the picture's first bytes.
QString differences(const DocumentModel& whole) {
    if (SectionTitles != whole.SectionTitles || SectionItems != whole.SectionItems ||
        PictureInUse != whole.PictureInUse || Pictures.size() != whole.Pictures.size() ||
        CurrentDocumentPath != whole.CurrentDocumentPath)
        return QStringLiteral("the records");
    for (qsizetype k = 0; k < Pictures.size(); ++k) {
        const Picture& a = Pictures[k];
        const Picture& b = whole.Pictures[k];
        const JpegFacts& f = a.facts();
        const JpegFacts& g = b.facts();
        if (a.isNull() != b.isNull() || a.bytes().view() != b.jpegData().view() ||
            f.width != g.width || f.height != g.height || f.components != g.components ||
            f.colourSpace != g.colourSpace || f.progressive != g.progressive ||
            f.arithmetic != g.arithmetic || f.orientation != g.orientation ||
            f.strayBytes != g.strayBytes || f.coefficientBytes != g.coefficientBytes ||
            f.multipleScans != g.multipleScans)
            return QStringLiteral("picture %1").arg(k);
    }
    return {};
}

// What a loaded document must satisfy whatever the file held.
bool keepsInvariants() {
    if (SectionItems.size() != SectionTitles.size() || PictureInUse.size() != Pictures.size())
        return false;
    for (const auto& items : SectionItems)
        for (const DocumentItem& item : items)
            if (item.kind == ikPicture &&
                (item.pictureRef < 0 || item.pictureRef >= Pictures.size()))
                return false;
    return true;
}

#if defined(__SANITIZE_ADDRESS__)
#define QORLITH_ADDRESS_SANITIZER
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QORLITH_ADDRESS_SANITIZER
#endif
#endif

// Lowers the data segment limit to what the process uses now plus `headroom`, for its lifetime.
// Sanitizer builds keep their vast shadow mappings under this limit, so there it does nothing.
class DataLimit {
public:
    static constexpr bool kAvailable =
#ifdef QORLITH_ADDRESS_SANITIZER
        false;
#else
        true;
#endif

    explicit DataLimit(qint64 headroom) : headroom_(headroom) {
        if (!kAvailable)
            return;
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly) || getrlimit(RLIMIT_DATA, &old_) != 0)
            return;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("VmData:")) {
                const qint64 used = line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
                rlimit lowered = old_;
                lowered.rlim_cur = rlim_t(used + headroom);
                set_ = setrlimit(RLIMIT_DATA, &lowered) == 0;
            }
    }
    ~DataLimit() {
        if (set_)
            setrlimit(RLIMIT_DATA, &old_);
    }
    DataLimit(const DataLimit&) = delete;
    DataLimit& operator=(const DataLimit&) = delete;

    // True when the limit is set and refuses a block twice the headroom.
    bool inForce() const {
        if (!set_)
            return false;
        // Called through a volatile pointer so the compiler cannot drop the allocation.
        void* (*volatile allocate)(std::size_t) = std::malloc;
        void* block = allocate(std::size_t(2 * headroom_));
        std::free(block);
        return block == nullptr;
    }

private:
    rlimit old_{};
    qint64 headroom_;
    bool set_ = false;
};

enum class Outcome { Loads, Rejected, NotDocument, Either };

// `jpeg` with an application segment of `length` bytes of zeros after its start of image: a
// header that runs on, as large Exif data or colour profiles make it.
QByteArray withLongSegment(const QByteArray& jpeg, int length) {
    const int segment = qMin(length, 65533);
    QByteArray bytes = jpeg.left(2);
    for (int left = length; left > 0; left -= segment)
        bytes += QByteArray("\xFF\xE9", 2) + char((qMin(left, segment) + 2) >> 8) +
                 char((qMin(left, segment) + 2) & 0xFF) + QByteArray(qMin(left, segment), '\0');
    return bytes + jpeg.mid(2);
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class TestBrokenFiles : public QObject {
    Q_OBJECT
    QTemporaryDir dir;
    DocumentModel sample;
    QByteArray sampleBytes;
    QMap<QString, qsizetype> fields;
    int notDocumentReports = 0;

    QString path(const QString& name) const { return dir.filePath(name); }

    // Loads `bytes` over the old model: whether it loaded, and whether it raised instead.
    struct Result {
        bool loaded = false;
        bool raised = false;
        bool operator==(const Result&) const = default;
    };
    Result loadAs(const QString& p, PictureReading reading) {
        setOldModel();
        notDocumentReports = 0;
        Result r;
        try {
            r.loaded = LoadDocument(p, reading);
        } catch (const CoreError&) {
            r.raised = true;
        }
        return r;
    }
    // The same file is loaded with its pictures left in it first: its outcome, its model and its
    // reports must be those of the load that reads the pictures whole, which the tests then see.
    // A difference is kept for cleanup() to fail on.
    Result load(const QByteArray& bytes) {
        const QString p = path(QStringLiteral("broken.qorlix"));
        if (!writeAll(p, bytes))
            qFatal("cannot write the test file");
        const Result inFile = loadAs(p, PictureReading::WhenNeeded);
        const int inFileReports = notDocumentReports;
        const DocumentModel inFileModel = Document;
        const Result r = loadAs(p, PictureReading::Whole);
        const DocumentModel whole = Document;
        Document = inFileModel;
        QString why = inFile == r ? differences(whole) : QStringLiteral("the outcome");
        if (why.isEmpty() && inFileReports != notDocumentReports)
            why = QStringLiteral("the reports");
        if (!why.isEmpty() && mismatch.isEmpty())
            mismatch = QStringLiteral("%1 of a file of %2 bytes").arg(why).arg(bytes.size());
        Document = whole;
        return r;
    }
    QString mismatch;

    QByteArray withWord(qsizetype at, qint32 value) const {
        QByteArray b = sampleBytes;
        qToLittleEndian(value, b.data() + at);
        return b;
    }

private slots:
    void initTestCase() {
        QVERIFY(dir.isValid());
        QVERIFY(writeAll(path(QStringLiteral("template.jpg")), makeJpeg(8, 8)));
        setDataFolderForTesting(dir.path());
        setNotDocumentReporter([this] { ++notDocumentReports; });
        sample = sampleDocument();
        FileWriter w;
        w.document(sample);
        sampleBytes = w.bytes;
        fields = w.fields;
        // The layout recorded here is the writer's own.
        Document = sample;
        QVERIFY(SaveDocument(path(QStringLiteral("sample.qorlix"))));
        QCOMPARE(readAll(path(QStringLiteral("sample.qorlix"))), sampleBytes);
    }
    void cleanupTestCase() { setNotDocumentReporter(nullptr); }
    // Every file loaded the same with its pictures read when needed as with them read whole.
    void cleanup() {
        const QString found = std::exchange(mismatch, QString());
        QVERIFY2(found.isEmpty(),
                 qPrintable(QStringLiteral("reading when needed differs in ") + found));
    }

    void wholeSampleLoads() {
        const Result r = load(sampleBytes);
        QVERIFY(r.loaded);
        QCOMPARE(SectionTitles, sample.SectionTitles);
        QCOMPARE(SectionItems, sample.SectionItems);
        QCOMPARE(Pictures.size(), 3);
    }

    // Every prefix of the file is refused without an error raised; only those too short to hold
    // the signature are reported as not being documents.
    void everyTruncationIsRefused() {
        for (qsizetype length = 0; length < sampleBytes.size(); ++length) {
            const Result r = load(sampleBytes.left(length));
            const QByteArray at = "length " + QByteArray::number(length);
            QVERIFY2(!r.loaded && !r.raised, at.constData());
            QVERIFY2(isOldModel(), at.constData());
            QVERIFY2(notDocumentReports == (length < 48 ? 1 : 0), at.constData());
        }
    }

    void overwrittenNumbers_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<qint32>("value");
        QTest::addColumn<Outcome>("outcome");
        const qint32 max = 2147483647;
        for (qint32 v : {-1, max}) {
            const char* name = v < 0 ? "-1" : "max";
            auto row = [&](const QString& field, Outcome outcome) {
                QVERIFY2(fields.contains(field), qPrintable(field));
                QTest::addRow("%s = %s", qPrintable(field), name) << field << v << outcome;
            };
            row(QStringLiteral("signature count"), Outcome::NotDocument);
            for (const QString& f :
                 {QStringLiteral("sections"), QStringLiteral("pictures"), QStringLiteral("items 0"),
                  QStringLiteral("items 1"), QStringLiteral("items 2"), QStringLiteral("length 0"),
                  QStringLiteral("length 1"), QStringLiteral("length 2"),
                  QStringLiteral("reference 0.1"), QStringLiteral("reference 2.0")})
                row(f, Outcome::Rejected);
            // A text count below zero is the empty text, so the words that followed it are read
            // as the next fields: the result depends on what they hold.
            for (const QString& f : {QStringLiteral("title 0"), QStringLiteral("title 2"),
                                     QStringLiteral("caption 0.0"), QStringLiteral("caption 0.2"),
                                     QStringLiteral("caption 2.1")})
                row(f, v < 0 ? Outcome::Either : Outcome::Rejected);
            // Already empty, the text stays empty.
            row(QStringLiteral("title 1"), v < 0 ? Outcome::Loads : Outcome::Rejected);
            row(QStringLiteral("caption 2.0"), v < 0 ? Outcome::Loads : Outcome::Rejected);
            // Size fields are not looked at.
            for (const QString& f :
                 {QStringLiteral("size field of sections"),
                  QStringLiteral("size field of pictures"), QStringLiteral("size field of items 2"),
                  QStringLiteral("size field of kind 0.1"),
                  QStringLiteral("size field of reference 2.1")})
                row(f, Outcome::Loads);
        }
        QTest::newRow("reference = P")
            << QStringLiteral("reference 0.1") << qint32(3) << Outcome::Rejected;
        QTest::newRow("reference = P - 1")
            << QStringLiteral("reference 0.1") << qint32(2) << Outcome::Loads;
        QTest::newRow("fewer pictures than referenced")
            << QStringLiteral("pictures") << qint32(1) << Outcome::Rejected;
        // The later sections are then read as picture records: garbage JPEG data, or too short.
        QTest::newRow("fewer sections")
            << QStringLiteral("sections") << qint32(1) << Outcome::Either;
    }
    void overwrittenNumbers() {
        QFETCH(QString, field);
        QFETCH(qint32, value);
        QFETCH(Outcome, outcome);
        const Result r = load(withWord(fields.value(field), value));
        switch (outcome) {
        case Outcome::Loads:
            QVERIFY(r.loaded);
            QCOMPARE(SectionTitles, sample.SectionTitles);
            QCOMPARE(SectionItems.size(), sample.SectionItems.size());
            QCOMPARE(Pictures.size(), sample.Pictures.size());
            break;
        case Outcome::Rejected:
            QVERIFY(!r.loaded && !r.raised);
            QCOMPARE(notDocumentReports, 0);
            QVERIFY(isOldModel());
            break;
        case Outcome::NotDocument:
            QVERIFY(!r.loaded && !r.raised);
            QCOMPARE(notDocumentReports, 1);
            QVERIFY(isOldModel());
            break;
        case Outcome::Either:
            QCOMPARE(notDocumentReports, 0);
            if (r.loaded)
                QVERIFY(keepsInvariants());
            else
                QVERIFY(isOldModel());
            break;
        }
    }

    void signatures_data() {
        QTest::addColumn<QByteArray>("signature");
        QTest::addColumn<bool>("isDocument");
        auto coded = [](const QByteArray& text, qint32 count, char upper) {
            QByteArray b(4, '\0');
            qToLittleEndian(count, b.data());
            for (char c : text)
                b += QByteArray(1, c) + QByteArray(3, upper);
            return b;
        };
        QTest::newRow("all capitals") << coded("QORLITHSHOW", 11, 0) << false;
        QTest::newRow("all small") << coded("qorlithshow", 11, 0) << false;
        QTest::newRow("one more character") << coded("qorlithShow!", 12, 0) << false;
        QTest::newRow("count 10") << coded("qorlithSho", 10, 0) << false;
        QTest::newRow("upper bytes set") << coded("qorlithShow", 11, 0x7f) << true;
    }
    void signatures() {
        QFETCH(QByteArray, signature);
        QFETCH(bool, isDocument);
        const Result r = load(signature + sampleBytes.mid(48));
        QCOMPARE(r.loaded, isDocument);
        QCOMPARE(notDocumentReports, isDocument ? 0 : 1);
        if (!isDocument)
            QVERIFY(isOldModel());
    }

    // Bodies of random bytes behind a good signature, and the sample's own body with random bytes
    // overwritten: refused or loaded, never read past the end, never a broken model.
    void garbageBodies() {
        QRandomGenerator random(20261215);
        for (int round = 0; round < 400; ++round) {
            QByteArray bytes = sampleBytes.left(48);
            if (round % 2 == 0) {
                QByteArray body(random.bounded(0, 400), Qt::Uninitialized);
                for (char& c : body)
                    c = char(random.bounded(256));
                bytes += body;
            } else {
                bytes = sampleBytes;
                for (int n = random.bounded(1, 4); n > 0; --n)
                    bytes[random.bounded(48, int(bytes.size()))] = char(random.bounded(256));
            }
            const Result r = load(bytes);
            const QByteArray at = "round " + QByteArray::number(round);
            QVERIFY2(notDocumentReports == 0, at.constData());
            QVERIFY2(r.loaded ? keepsInvariants() : isOldModel(), at.constData());
        }
    }

    // Far more words announced than the stream holds: what is there, and nothing set aside for
    // the rest (under a data limit that an 8 GB reservation would break).
    // Pictures whose header lies beyond the first bytes read of them, or whose data is large:
    // read when needed they load, or are refused, as read whole (load() compares the two).
    void pictureHeads_data() {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<bool>("loads");
        const QByteArray photo = makeNoiseJpeg(480, 360);
        const QByteArray turned = withExifOrientation(makeJpeg(40, 30), 6);
        QTest::newRow("large data, short header") << photo << true;
        QTest::newRow("header past 8 KB") << withLongSegment(photo, 20000) << true;
        QTest::newRow("header past 128 KB") << withLongSegment(photo, 190000) << true;
        QTest::newRow("orientation behind a long segment")
            << withLongSegment(turned, 30000) << true;
        QTest::newRow("progressive behind a long segment")
            << withLongSegment(makeProgressiveJpeg(64, 64, 6), 20000) << true;
        QTest::newRow("no frame after a long segment")
            << withLongSegment(photo, 20000).left(20010) + QByteArray(40000, '\x55') << false;
        QTest::newRow("cut inside a long segment")
            << withLongSegment(photo, 150000).left(140000) << false;
    }
    void pictureHeads() {
        QFETCH(QByteArray, jpeg);
        QFETCH(bool, loads);
        const QByteArray file =
            documentFile({"S"}, {{DocumentItem{ikPicture, "P", 0}}}, {jpeg, makeJpeg(8, 8)});
        const Result r = load(file);
        QCOMPARE(r.loaded, loads);
        QCOMPARE(r.raised, !loads);
        if (loads) {
            QCOMPARE(Pictures.size(), 2);
            QCOMPARE(Pictures[0].jpegData().view(), QByteArrayView(jpeg));
        }
    }

    void readCodedStringStopsAtTheEnd() {
        QBuffer buffer;
        buffer.setData(QByteArray("A\0\0\0B\0\0\0C\0", 10));
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        if (!DataLimit::kAvailable)
            QSKIP("no data limit in a sanitizer build; the regression is checked in the others");
        DocText text;
        {
            const DataLimit limit(qint64(1) << 30);
            QVERIFY2(limit.inForce(), "the data limit was not set");
            try {
                text = ReadCodedString(buffer, 2147483647);
            } catch (const std::bad_alloc&) {
                text = "out of memory";
            }
        }
        QCOMPARE(text, DocText("AB"));
    }
};

QTEST_GUILESS_MAIN(TestBrokenFiles)
#include "tst_brokenfiles.moc"
