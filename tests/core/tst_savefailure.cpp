// A save that fails part way (the file size limit reached while writing, a write that fails)
// reports false and leaves the previous document byte for byte as it was, with no stray file beside
// it; also where the file is written in place (a file with a second name), since the limit is
// checked first and a failed write is undone from a backup of the old file.
#include "core/coreUnit.h"
#include "core/fileio/savebackup.h"
#include "core/savefile.h"
#include "tests/support/documentbytes.h"
#include "tests/support/faultywrite.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qorlith;
using namespace qorlith::test;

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

Q_DECLARE_METATYPE(FaultOn)
Q_DECLARE_METATYPE(WriteFault)

class TestSaveFailure : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { setDataFolderForTesting(QDir::tempPath()); }

    void limitReachedWhileWriting_data() {
        QTest::addColumn<qint64>("limit"); // bytes of the new file that can be written
        QTest::addColumn<bool>("saved");
        QTest::addColumn<bool>("secondName"); // a hard link beside the file
        // The new document: a 64-byte signature and counts, a section, then about 300 KB of
        // picture.
        for (bool linked : {false, true}) {
            const char* how = linked ? ", second name" : "";
            QTest::addRow("nothing writable%s", how) << qint64(0) << false << linked;
            QTest::addRow("within the head%s", how) << qint64(50) << false << linked;
            QTest::addRow("within the picture%s", how) << qint64(100000) << false << linked;
            QTest::addRow("one byte short%s", how) << qint64(-1) << false << linked;
            QTest::addRow("exactly enough%s", how) << qint64(0x7fffffff) << true << linked;
        }
    }
    void limitReachedWhileWriting() {
        QFETCH(qint64, limit);
        QFETCH(bool, saved);
        QFETCH(bool, secondName);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("doc.qorlix"));
        const QString other = dir.filePath(QStringLiteral("other.qorlix"));

        // The previous document, on disk.
        Document = DocumentModel();
        SectionTitles = {"previous"};
        SectionItems = {{DocumentItem{ikText, "old text", 0}}};
        QVERIFY(SaveDocument(target));
        const QByteArray previous = readAll(target);
        QVERIFY(!previous.isEmpty());
        QStringList names{QStringLiteral("doc.qorlix")};
        if (secondName) {
            QVERIFY(::link(QFile::encodeName(target).constData(),
                           QFile::encodeName(other).constData()) == 0);
            names << QStringLiteral("other.qorlix");
        }

        // A bigger one replacing it: noise compresses badly, so the picture is large.
        const QByteArray jpeg = makeNoiseJpeg(800, 600);
        const QByteArray expected =
            documentFile({"new"}, {{DocumentItem{ikPicture, "picture", 0}}}, {jpeg});
        Document = DocumentModel();
        SectionTitles = {"new"};
        SectionItems = {{DocumentItem{ikPicture, "picture", 0}}};
        Pictures = {Picture::fromJpeg(jpeg)};
        PictureInUse = {true};
        CurrentDocumentPath = QStringLiteral("unchanged");
        const qint64 newSize = expected.size();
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
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), names);
        const QByteArray now = readAll(target);
        QCOMPARE(now.size(), saved ? newSize : previous.size());
        QCOMPARE(now, saved ? expected : previous);
        QCOMPARE(CurrentDocumentPath, saved ? target : QStringLiteral("unchanged"));
        if (secondName)
            QCOMPARE(readAll(other), now);
    }

    // A file with a second name is written in place. A write that fails gives the old file back
    // and leaves no backup; without room for the backup nothing is written; where the old file
    // cannot be put back, the save names the backup, which holds it. Needs no other user, so it
    // runs where the identity cases cannot.
    void writeFailsInPlace_data() {
        QTest::addColumn<FaultOn>("faultOn");
        QTest::addColumn<WriteFault>("fault");
        QTest::addColumn<qint64>("after");
        QTest::newRow("I/O error after 3000 bytes") << FaultOn::Target << WriteFault::Eio << 3000ll;
        QTest::newRow("disk full after 65537 bytes")
            << FaultOn::Target << WriteFault::NoSpace << 65537ll;
        QTest::newRow("nothing written") << FaultOn::Target << WriteFault::Short << 0ll;
        QTest::newRow("no room for the backup") << FaultOn::Backup << WriteFault::NoSpace << 0ll;
        QTest::newRow("old file not put back")
            << FaultOn::TargetAndRestore << WriteFault::Eio << 20000ll;
        // A copy that ends early cannot give the old file back whole, so it is kept and named.
        QTest::newRow("backup cut short")
            << FaultOn::TargetAfterBackupCut << WriteFault::Eio << 3000ll;
    }
    void writeFailsInPlace() {
        QFETCH(FaultOn, faultOn);
        QFETCH(WriteFault, fault);
        QFETCH(qint64, after);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("doc.qorlix"));
        const QByteArray previous =
            documentFile({"previous"}, {{DocumentItem{ikText, "old text", 0}}}, {});
        QVERIFY(writeAll(target, previous));
        QVERIFY(
            ::link(QFile::encodeName(target).constData(),
                   QFile::encodeName(dir.filePath(QStringLiteral("other.qorlix"))).constData()) ==
            0);
        const QStringList names{QStringLiteral("doc.qorlix"), QStringLiteral("other.qorlix")};

        const QByteArray jpeg = makeNoiseJpeg(320, 240);
        Document = DocumentModel();
        SectionTitles = {"new"};
        SectionItems = {{DocumentItem{ikPicture, "picture", 0}}};
        Pictures = {Picture::fromJpeg(jpeg)};
        PictureInUse = {true};
        CurrentDocumentPath = QStringLiteral("unchanged");
        QString kept = QStringLiteral("stale");
        {
            const FaultyWrites faulty(target, faultOn, fault, after);
            QVERIFY(!SaveDocument(target, &kept));
        }
        QCOMPARE(CurrentDocumentPath, QStringLiteral("unchanged"));
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
        const bool cut = faultOn == FaultOn::TargetAfterBackupCut;
        if (faultOn != FaultOn::TargetAndRestore && !cut) {
            QCOMPARE(kept, QString());
            QCOMPARE(readAll(target), previous);
            QCOMPARE(left, names);
            return;
        }
        QCOMPARE(left.size(), 3);
        QCOMPARE(kept, dir.filePath(left[0])); // the hidden copy sorts first
        QVERIFY(left[0].startsWith(QStringLiteral(".doc.qorlix.")));
        // The old content follows the backup's header; a cut took the second half of the whole.
        const qsizetype header = qsizetype(backup::kHeaderSize);
        QCOMPARE(readAll(kept).mid(header),
                 cut ? previous.left((header + previous.size()) / 2 - header) : previous);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(kept).constData(), &st) == 0);
        QCOMPARE(uint(st.st_mode & 07777), 0600u);
    }

    // Each step reaches the disk before the next one relies on it: the new file before its rename
    // and the rename itself; the backup, and its name, before the old file is written over, and
    // the new content before the backup goes. A killed save's leftover goes first, making room.
    void syncsBeforeEachStep_data() {
        QTest::addColumn<bool>("secondName"); // written in place
        QTest::addColumn<bool>("leftover");   // a killed save's new file beside the document
        QTest::addColumn<QStringList>("calls");
        const QStringList renamed{"write temporary", "sync temporary", "rename temporary doc",
                                  "sync folder"};
        QTest::newRow("rename") << false << false << renamed;
        QTest::newRow("rename after a killed save")
            << false << true << QStringList{"unlink temporary"} + renamed;
        QTest::newRow("in place") << true << false
                                  << QStringList{"write backup", "sync backup", "sync folder",
                                                 "write doc",    "sync doc",    "unlink backup"};
    }
    void syncsBeforeEachStep() {
        QFETCH(bool, secondName);
        QFETCH(bool, leftover);
        QFETCH(QStringList, calls);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString target = dir.filePath(QStringLiteral("doc.qorlix"));
        QVERIFY(writeAll(target, QByteArray(5000, 'o')));
        if (secondName)
            QVERIFY(::link(QFile::encodeName(target).constData(),
                           QFile::encodeName(dir.filePath(QStringLiteral("other"))).constData()) ==
                    0);
        if (leftover)
            QVERIFY(writeAll(dir.filePath(QStringLiteral(".doc.qorlix.0000000.saving")), "left"));
        const QByteArray bytes(9000, 'n');
        const FileCallLog log(target);
        QString error;
        QVERIFY2(replaceFileContent(target, {QByteArrayView(bytes)}, &error), qPrintable(error));
        QCOMPARE(log.calls(), calls);
        QCOMPARE(readAll(target), bytes);
    }
};

QTEST_GUILESS_MAIN(TestSaveFailure)
#include "tst_savefailure.moc"
