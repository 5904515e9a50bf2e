// A save that fails part way (here: the file size limit reached while writing) reports false and
// leaves the previous document byte for byte as it was, with no stray file beside it.
#include "coreUnit.h"
#include "jpegfixtures.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

using namespace qorlith;
using qorlith::test::makeNoiseJpeg;
using qorlith::test::readAll;

namespace {

// Limits the size of files this process writes while it lives; writes beyond it fail with EFBIG
// instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes) {
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        if (getrlimit(RLIMIT_FSIZE, &old_) != 0)
            return;
        rlimit lowered = old_;
        lowered.rlim_cur = rlim_t(bytes);
        set_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        if (set_)
            setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }
    bool isSet() const { return set_; }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    void (*oldHandler_)(int) = SIG_DFL;
    bool set_ = false;
};

} // namespace

class TestSaveFailure : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setDataFolderForTesting(QDir::tempPath()); }

    void limitReachedWhileWriting_data() {
        QTest::addColumn<qint64>("limit"); // bytes of the new file that can be written
        QTest::addColumn<bool>("saved");
        // The new document: a 64-byte signature and counts, a section, then about 300 KB of
        // picture.
        QTest::newRow("nothing writable") << qint64(0) << false;
        QTest::newRow("within the head") << qint64(50) << false;
        QTest::newRow("within the picture") << qint64(100000) << false;
        QTest::newRow("one byte short") << qint64(-1) << false;
        QTest::newRow("exactly enough") << qint64(0x7fffffff) << true;
    }
    void limitReachedWhileWriting() {
        QFETCH(qint64, limit);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("doc.qorlix"));

        // The previous document, on disk.
        Document = DocumentModel();
        SectionTitles = {"previous"};
        SectionItems = {{DocumentItem{ikText, "old text", 0}}};
        QVERIFY(SaveDocument(target));
        const QByteArray previous = readAll(target);
        QVERIFY(!previous.isEmpty());

        // A bigger one replacing it: noise compresses badly, so the picture is large.
        Document = DocumentModel();
        SectionTitles = {"new"};
        SectionItems = {{DocumentItem{ikPicture, "picture", 0}}};
        Pictures = {Picture::fromJpeg(makeNoiseJpeg(800, 600))};
        PictureInUse = {true};
        CurrentDocumentPath = QStringLiteral("unchanged");
        const auto image = buildDocumentImage(Document);
        qint64 newSize = 0;
        for (QByteArrayView chunk : image.chunks)
            newSize += chunk.size();
        QVERIFY(newSize > 200000);
        if (limit < 0)
            limit = newSize + limit;
        if (limit > newSize)
            limit = newSize;

        bool result = false;
        {
            const FileSizeLimit fileSizeLimit(limit);
            QVERIFY(fileSizeLimit.isSet());
            result = SaveDocument(target);
        }
        QCOMPARE(result, saved);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("doc.qorlix")});
        if (saved) {
            QCOMPARE(readAll(target).size(), newSize);
            QCOMPARE(CurrentDocumentPath, target);
        } else {
            QCOMPARE(readAll(target), previous);
            QCOMPARE(CurrentDocumentPath, QStringLiteral("unchanged"));
        }
    }
};

QTEST_GUILESS_MAIN(TestSaveFailure)
#include "tst_savefailure.moc"
