// A save stopped at any of its write, sync and rename calls, by a kill (the process dies there, its
// locks with it) or by a disk that fails every such call from then on, on the rename path and in
// place: a reader then sees the old or the new content byte for byte without writing anything,
// settling leaves the file old or new and no backup, and the next save leaves no backup and no
// temporary file behind.
#include "core/bytes.h"
#include "core/fileio/savebackup.h"
#include "core/savefile.h"
#include "core/savesettle.h"
#include "tests/support/documentbytes.h"
#include "tests/support/interruptedsave.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/testfiles.h"
#include "thumbnailer/thumbnail.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qorlith;
using namespace qorlith::test;

namespace {

enum class Stop { Kill, Fail };

// The calls of a save, counted; the one numbered `stopAt` (from 1) and those after it are stopped.
struct Counter {
    int calls = 0;
    int stopAt = 0; // 0: none
    Stop stop = Stop::Kill;
};
Counter g_counter;

// Whether this call is stopped; a killed process ends here, after writing `partial` bytes.
bool stopped(int fd, const void* data, std::size_t partial) {
    ++g_counter.calls;
    if (g_counter.stopAt == 0 || g_counter.calls < g_counter.stopAt)
        return false;
    if (g_counter.stop == Stop::Kill) {
        if (partial > 0 && ::write(fd, data, partial) < 0)
            _exit(2);
        _exit(0);
    }
    errno = EIO;
    return true;
}

ssize_t countedWrite(int fd, const void* data, std::size_t size) {
    return stopped(fd, data, size / 2) ? -1 : ::write(fd, data, size);
}
int countedFsync(int fd) {
    return stopped(fd, nullptr, 0) ? -1 : ::fsync(fd);
}
int countedRename(const char* from, const char* to) {
    return stopped(-1, nullptr, 0) ? -1 : ::rename(from, to);
}

class CountedCalls {
public:
    CountedCalls(int stopAt, Stop stop) {
        g_counter = {0, stopAt, stop};
        FileCallsForTesting calls;
        calls.write = &countedWrite;
        calls.fsync = &countedFsync;
        calls.rename = &countedRename;
        setFileCallsForTesting(&calls);
    }
    ~CountedCalls() { setFileCallsForTesting(nullptr); }
    CountedCalls(const CountedCalls&) = delete;
    CountedCalls& operator=(const CountedCalls&) = delete;
};

QByteArray pattern(char seed, qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype k = 0; k < size; ++k)
        bytes[k] = char(seed + k * 7 % 61);
    return bytes;
}

const QByteArray kOld = pattern('a', 5000);
const QByteArray kNew = pattern('N', 12000);
const QByteArray kThird = pattern('t', 3000);

// The new content in three pieces, so that the save makes several writes.
std::vector<QByteArrayView> newChunks() {
    return {QByteArrayView(kNew).first(100), QByteArrayView(kNew).sliced(100, 7000),
            QByteArrayView(kNew).sliced(7100)};
}

QStringList filesIn(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

// A document holding kOld, with a second name when it is to be written in place.
struct Fixture {
    QTemporaryDir dir;
    QString path;
    QStringList names{QStringLiteral("doc.qorlix")};
    explicit Fixture(bool inPlace) : path(dir.filePath(QStringLiteral("doc.qorlix"))) {
        writeAll(path, kOld);
        if (inPlace) {
            ::link(QFile::encodeName(path).constData(),
                   QFile::encodeName(dir.filePath(QStringLiteral("other.qorlix"))).constData());
            names << QStringLiteral("other.qorlix");
        }
    }
};

// Runs the save with its calls stopped at `stopAt`: killed in a child, or failing here.
void interruptedSave(const QString& path, int stopAt, Stop stop) {
    if (stop == Stop::Fail) {
        const CountedCalls calls(stopAt, stop);
        replaceFileContent(path, newChunks());
        return;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        const CountedCalls calls(stopAt, stop);
        replaceFileContent(path, newChunks());
        _exit(1); // not stopped: the save had fewer calls
    }
    ::waitpid(child, nullptr, 0);
}

} // namespace

// What an interrupted save left, for the readers.
enum class Left {
    Torn,       // a complete backup, the file neither old nor new
    New,        // a complete backup, the file new whole
    CutShort,   // a backup cut short, the file untouched
    Running,    // a torn file whose save still holds its backup's lock
    CachedTorn, // as Torn, the backup in the cache folder, the file looked up by its other name
};

Q_DECLARE_METATYPE(Stop)
Q_DECLARE_METATYPE(Left)
Q_DECLARE_METATYPE(Settled)

class TestSaveInterrupted : public QObject {
    Q_OBJECT

    QTemporaryDir cache_;

private slots:
    void initTestCase() {
        QVERIFY(cache_.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_.path()));
    }

    // A backup is told complete by its checksums: they must not depend on how the bytes were cut
    // into writes, and a header with any byte changed is no header.
    void checksumIgnoresTheCuts_data() {
        QTest::addColumn<QList<int>>("cuts"); // where the bytes are cut
        QTest::newRow("whole") << QList<int>{};
        QTest::newRow("bytes one by one at the start") << QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9};
        QTest::newRow("odd pieces") << QList<int>{3, 13, 100, 101, 4095};
        QTest::newRow("on word bounds") << QList<int>{8, 16, 4096};
    }
    void checksumIgnoresTheCuts() {
        QFETCH(QList<int>, cuts);
        const QByteArray bytes = pattern('c', 5003);
        backup::Checksum whole, pieces;
        whole.add(bytes.constData(), std::size_t(bytes.size()));
        int from = 0;
        for (int cut : cuts + QList<int>{int(bytes.size())}) {
            pieces.add(bytes.constData() + from, std::size_t(cut - from));
            from = cut;
        }
        QCOMPARE(pieces.value(), whole.value());
        backup::Checksum changed;
        QByteArray other = bytes;
        other[2000] = char(other[2000] ^ 1);
        changed.add(other.constData(), std::size_t(other.size()));
        QVERIFY(changed.value() != whole.value());
        backup::Checksum shorter;
        shorter.add(bytes.constData(), std::size_t(bytes.size() - 1));
        QVERIFY(shorter.value() != whole.value());
    }
    void headerWithAnyByteChangedIsNone() {
        const backup::Header header{1, 2, 3, 4, 5, 6};
        unsigned char bytes[backup::kHeaderSize];
        backup::encodeHeader(header, bytes);
        backup::Header back;
        QVERIFY(backup::decodeHeader(bytes, &back));
        QCOMPARE(back.newChecksum, 4u);
        QCOMPARE(back.inode, 6u);
        for (std::size_t k = 0; k < backup::kHeaderSize; ++k) {
            bytes[k] ^= 0x10;
            QVERIFY2(!backup::decodeHeader(bytes, &back), QByteArray::number(qulonglong(k)));
            bytes[k] ^= 0x10;
        }
    }

    void stoppedAtEveryCall_data() {
        QTest::addColumn<bool>("inPlace");
        QTest::addColumn<Stop>("stop");
        QTest::newRow("rename path, killed") << false << Stop::Kill;
        QTest::newRow("rename path, failing for good") << false << Stop::Fail;
        QTest::newRow("in place, killed") << true << Stop::Kill;
        QTest::newRow("in place, failing for good") << true << Stop::Fail;
    }
    void stoppedAtEveryCall() {
        QFETCH(bool, inPlace);
        QFETCH(Stop, stop);
        int total = 0;
        {
            const Fixture counting(inPlace);
            const CountedCalls calls(0, stop);
            QVERIFY(replaceFileContent(counting.path, newChunks()));
            total = g_counter.calls;
        }
        QVERIFY(total >= 4);
        int olds = 0, news = 0, restored = 0;
        for (int stopAt = 1; stopAt <= total; ++stopAt) {
            const QByteArray at = QByteArray::number(stopAt);
            const Fixture fixture(inPlace);
            interruptedSave(fixture.path, stopAt, stop);

            // A reader writes nothing and sees the old content or the new one whole.
            const QStringList left = filesIn(fixture.dir.path());
            const QStringList cached = filesIn(cache_.path() + QStringLiteral("/qorlith"));
            const auto read = readDocumentFile(fixture.path);
            QVERIFY2(read, at);
            const QByteArray seen(read->data(), qsizetype(read->size()));
            QVERIFY2(seen == kOld || seen == kNew, at);
            QCOMPARE(filesIn(fixture.dir.path()), left);
            QCOMPARE(filesIn(cache_.path() + QStringLiteral("/qorlith")), cached);

            // Settling gives the file what the reader saw, and nothing else stays.
            const Settled settled = settleInterruptedSave(fixture.path);
            QVERIFY2(settled != Settled::Busy && settled != Settled::Failed, at);
            QVERIFY2(readAll(fixture.path) == seen, at);
            if (inPlace)
                QVERIFY2(readAll(fixture.dir.filePath(QStringLiteral("other.qorlix"))) == seen, at);
            (seen == kOld ? olds : news) += 1;
            restored += settled == Settled::Restored ? 1 : 0;

            // The next save leaves the document alone in its folder.
            QVERIFY2(replaceFileContent(fixture.path, {QByteArrayView(kThird)}), at);
            QCOMPARE(readAll(fixture.path), kThird);
            QCOMPARE(filesIn(fixture.dir.path()), fixture.names);
            QCOMPARE(filesIn(cache_.path() + QStringLiteral("/qorlith")), QStringList());
        }
        // Stopped at the first call the file is old; a kill after the last one leaves it new.
        QVERIFY(olds > 0);
        if (stop == Stop::Kill)
            QVERIFY(news > 0);
        // In place, some stops tear the file, and settling puts the old content back.
        if (inPlace)
            QVERIFY(restored > 0);
    }

    // The readers that write nothing (the viewer's and qorlith2pdf's, the thumbnailer's) read the
    // old content from a complete backup of a torn file whose save no longer runs, and the file
    // otherwise; they leave every file as it was. Settling then finds the same backup.
    void readersTakeTheRightContent_data() {
        QTest::addColumn<Left>("left");
        QTest::addColumn<QString>("seen"); // "old", "new" or "file" (what the file holds)
        QTest::addColumn<Settled>("settled");
        QTest::addColumn<QString>("after"); // what the file holds after settling
        QTest::newRow("torn") << Left::Torn << "old" << Settled::Restored << "old";
        QTest::newRow("new whole") << Left::New << "new" << Settled::Removed << "new";
        QTest::newRow("backup cut short") << Left::CutShort << "old" << Settled::Removed << "old";
        QTest::newRow("save still running") << Left::Running << "file" << Settled::Busy << "file";
        QTest::newRow("backup in the cache, other name")
            << Left::CachedTorn << "old" << Settled::Restored << "old";
    }
    void readersTakeTheRightContent() {
        QFETCH(Left, left);
        QFETCH(QString, seen);
        QFETCH(Settled, settled);
        QFETCH(QString, after);
        const QByteArray oldPicture = makeJpeg(16, 8, Qt::blue);
        const QByteArray newPicture = makeJpeg(24, 8, Qt::green);
        const QList<QList<DocumentItem>> items{{DocumentItem{ikPicture, "p", 0}}};
        const QByteArray old = documentFile({"old"}, items, {oldPicture});
        const QByteArray fresh = documentFile({"new"}, items, {newPicture});
        const QByteArray now = left == Left::New ? fresh : fresh.left(fresh.size() - 10);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.qorlix"));
        const QString other = dir.filePath(QStringLiteral("other.qorlix"));
        QVERIFY(writeAll(path, left == Left::CutShort ? old : now));
        QVERIFY(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()) ==
                0);
        struct stat st {};
        QVERIFY(::stat(QFile::encodeName(path).constData(), &st) == 0);
        QString backupPath = besideBackup(path);
        if (left == Left::CachedTorn) {
            QVERIFY(QDir().mkpath(cache_.path() + QStringLiteral("/qorlith")));
            backupPath = QFile::decodeName(
                backup::cacheName(std::uint64_t(st.st_dev), std::uint64_t(st.st_ino)).c_str());
        }
        QVERIFY(interruptSave(path, old, fresh, left == Left::CutShort ? old : now,
                              left == Left::CutShort, backupPath));
        const int held = ::open(QFile::encodeName(backupPath).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(held >= 0);
        if (left == Left::Running)
            QVERIFY(::flock(held, LOCK_EX | LOCK_NB) == 0);
        const QString opened = left == Left::CachedTorn ? other : path;
        const QByteArray file = readAll(path), backupBytes = readAll(backupPath);
        const QByteArray expected = seen == QLatin1String("old")   ? old
                                    : seen == QLatin1String("new") ? fresh
                                                                   : file;

        const auto read = readDocumentFile(opened);
        QVERIFY(read);
        QCOMPARE(QByteArray(read->data(), qsizetype(read->size())), expected);
        const std::vector<unsigned char> thumbnail = readFirstPicture(QFile::encodeName(opened));
        if (seen != QLatin1String("file"))
            QCOMPARE(QByteArray(reinterpret_cast<const char*>(thumbnail.data()),
                                qsizetype(thumbnail.size())),
                     seen == QLatin1String("old") ? oldPicture : newPicture);
        QCOMPARE(readAll(path), file);
        QCOMPARE(readAll(backupPath), backupBytes);

        QCOMPARE(settleInterruptedSave(opened), settled);
        QCOMPARE(readAll(path), after == QLatin1String("old")   ? old
                                : after == QLatin1String("new") ? fresh
                                                                : file);
        QCOMPARE(QFileInfo::exists(backupPath), left == Left::Running);
        ::close(held);
    }

    // A name beside the document that is not a backup its saver made (a FIFO, which would block
    // an open; a file of another user's, planted in a shared folder) is no backup: the readers
    // read the file, settling leaves both alone.
    void plantedNamesAreNoBackups_data() {
        QTest::addColumn<bool>("fifo");
        QTest::newRow("a FIFO") << true;
        QTest::newRow("another user's backup") << false;
    }
    void plantedNamesAreNoBackups() {
        QFETCH(bool, fifo);
        const QList<QList<DocumentItem>> items{{DocumentItem{ikText, "t", 0}}};
        const QByteArray old = documentFile({"old"}, items, {});
        const QByteArray fresh = documentFile({"new"}, items, {});
        const QByteArray torn = fresh.left(fresh.size() - 4);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.qorlix"));
        QVERIFY(writeAll(path, torn));
        const QString backupPath = besideBackup(path);
        const QByteArray name = QFile::encodeName(backupPath);
        if (fifo) {
            QVERIFY(::mkfifo(name.constData(), 0600) == 0);
        } else {
            if (::geteuid() != 0)
                QSKIP("giving the backup another owner needs root");
            QVERIFY(interruptSave(path, old, fresh, torn, false, backupPath));
            QVERIFY(::chown(name.constData(), 65534, 65534) == 0);
        }
        const auto read = readDocumentFile(path);
        QVERIFY(read);
        QCOMPARE(QByteArray(read->data(), qsizetype(read->size())), torn);
        QCOMPARE(settleInterruptedSave(path), Settled::Nothing);
        QCOMPARE(readAll(path), torn);
        QVERIFY(QFileInfo::exists(backupPath));
    }
};

QTEST_GUILESS_MAIN(TestSaveInterrupted)
#include "tst_saveinterrupted.moc"
