// A save stopped at any of its write, sync and rename calls, by a kill (the process dies there, its
// locks with it) or by a disk that fails every such call from then on, on the rename path and in
// place: a reader then sees the old or the new content byte for byte without writing anything,
// settling leaves the file old or new and no backup, and the next save leaves no backup and no
// temporary file behind.
#include "core/bytes.h"
#include "core/fileio/savebackup.h"
#include "core/savefile.h"
#include "core/savesettle.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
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

Q_DECLARE_METATYPE(Stop)

class TestSaveInterrupted : public QObject {
    Q_OBJECT

    QTemporaryDir cache_;

private slots:
    void initTestCase() {
        QVERIFY(cache_.isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache_.path()));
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
};

QTEST_GUILESS_MAIN(TestSaveInterrupted)
#include "tst_saveinterrupted.moc"
