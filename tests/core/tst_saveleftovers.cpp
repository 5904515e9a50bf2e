// A save killed while it writes its new file leaves that file behind; the next save into the same
// folder removes it, and nothing else: not the new file of a save that still runs, nor any file of
// another name or kind. A running save is told from a killed one by the lock it holds on its file,
// which the system drops when the process dies.
#include "core/fileio/processlock.h"
#include "core/savefile.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// The write end of the pipe a child says it is ready on.
int g_readyChannel = -1;

void sayReady() {
    const char ready = 'r';
    if (::write(g_readyChannel, &ready, 1) != 1)
        _exit(3);
}

// A child process that runs `work`, says it is ready and waits until it is killed: by kill(), at
// the latest when the child is dropped, or when the test dies.
class Child {
public:
    explicit Child(const std::function<void()>& work) {
        int channel[2];
        if (::pipe(channel) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::close(channel[0]);
            g_readyChannel = channel[1];
            work();
            sayReady();
            for (;;)
                ::pause();
        }
        ::close(channel[1]);
        char ready = 0;
        ready_ = pid_ > 0 && ::read(channel[0], &ready, 1) == 1;
        ::close(channel[0]);
    }
    ~Child() { kill(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool isReady() const { return ready_; }
    void kill() {
        if (pid_ <= 0)
            return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool ready_ = false;
};

// The write of a save in a child: writes half of its first piece, says the save is under way and
// waits there to be killed.
ssize_t writeHalfAndWait(int fd, const void* data, std::size_t size) {
    if (::write(fd, data, size / 2) < 0)
        _exit(4);
    sayReady();
    for (;;)
        ::pause();
}

// The rename of a save in a child: says the save's file is written and waits there to be killed.
int waitBeforeRename(const char*, const char*) {
    sayReady();
    for (;;)
        ::pause();
}

int openFile(const QString& path, int flags = O_RDWR) {
    return ::open(QFile::encodeName(path).constData(), flags | O_CLOEXEC);
}

// The files left beside the documents: names of the rename path's new files.
QStringList temporaries(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral(".*.saving")}, QDir::Files | QDir::Hidden);
}

bool exists(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Who holds the lock on a file when another open of it tries to take it.
enum class Holder {
    Nobody,
    OtherOpen,         // another descriptor of this process
    ClosedOpen,        // one that was closed again
    Child,             // a running child process
    KilledChild,       // a child killed while it held it
    ForkOfClosedOwner, // a child forked by the holder, which then closed its own descriptor
};

// What a file of a temporary's place is.
enum class Kind { File, LockedFile, Folder, Link, Pipe };

} // namespace

Q_DECLARE_METATYPE(Holder)
Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(LockTry)

class TestSaveLeftovers : public QObject {
    Q_OBJECT

private slots:
    void lockSeenByOthers_data() {
        QTest::addColumn<Holder>("holder");
        QTest::addColumn<LockTry>("expected");
        QTest::newRow("free") << Holder::Nobody << LockTry::Taken;
        QTest::newRow("another open here") << Holder::OtherOpen << LockTry::Held;
        QTest::newRow("closed again") << Holder::ClosedOpen << LockTry::Taken;
        QTest::newRow("a running process") << Holder::Child << LockTry::Held;
        QTest::newRow("a killed process") << Holder::KilledChild << LockTry::Taken;
        QTest::newRow("inherited by a child") << Holder::ForkOfClosedOwner << LockTry::Held;
    }
    void lockSeenByOthers() {
        QFETCH(Holder, holder);
        QFETCH(LockTry, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("file"));
        QVERIFY(writeAll(file, "content"));
        auto lockInChild = [&file] {
            if (tryLockFile(openFile(file)) != LockTry::Taken)
                _exit(5);
        };
        int mine = -1;
        std::unique_ptr<Child> child;
        switch (holder) {
        case Holder::Nobody:
            break;
        case Holder::OtherOpen:
        case Holder::ClosedOpen:
            mine = openFile(file);
            QCOMPARE(tryLockFile(mine), LockTry::Taken);
            if (holder == Holder::ClosedOpen)
                ::close(std::exchange(mine, -1));
            break;
        case Holder::Child:
        case Holder::KilledChild:
            child = std::make_unique<Child>(lockInChild);
            QVERIFY(child->isReady());
            if (holder == Holder::KilledChild)
                child->kill();
            break;
        case Holder::ForkOfClosedOwner:
            mine = openFile(file);
            QCOMPARE(tryLockFile(mine), LockTry::Taken);
            child = std::make_unique<Child>([] {});
            QVERIFY(child->isReady());
            ::close(std::exchange(mine, -1));
            break;
        }
        const int other = openFile(file);
        QVERIFY(other >= 0);
        QCOMPARE(tryLockFile(other), expected);
        ::close(other);
        if (mine >= 0)
            ::close(mine);
    }

    // A file whose lock cannot be tested counts as in use, as on folders that cannot lock.
    void untestableLockCountsAsInUse() {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("file"));
        QVERIFY(writeAll(file, "content"));
        const int pathOnly = openFile(file, O_PATH); // a descriptor that cannot lock
        QVERIFY(pathOnly >= 0);
        QCOMPARE(tryLockFile(pathOnly), LockTry::Untestable);
        QVERIFY(lockedByRunningProcess(pathOnly));
        ::close(pathOnly);
    }

    // A save in a child stops half way through its new file, or with the file written just
    // before its rename; the next save into the folder, of the same document or of another one,
    // removes that file once the child is killed, and keeps it while the child runs. The document
    // the child was saving stays as it was.
    void killedSaveLeavesNothing_data() {
        QTest::addColumn<QString>("childSaves");
        QTest::addColumn<bool>("atRename"); // else half way through the write
        QTest::addColumn<bool>("killed");
        const QString doc = QStringLiteral("doc.qorlix");
        const QString other = QStringLiteral("other.qorlix");
        QTest::newRow("same document, saver killed") << doc << false << true;
        QTest::newRow("same document, saver running") << doc << false << false;
        QTest::newRow("another document, saver killed") << other << false << true;
        QTest::newRow("another document, saver running") << other << false << false;
        QTest::newRow("saver killed at its rename") << doc << true << true;
        QTest::newRow("saver running at its rename") << doc << true << false;
    }
    void killedSaveLeavesNothing() {
        QFETCH(QString, childSaves);
        QFETCH(bool, atRename);
        QFETCH(bool, killed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString doc = dir.filePath(QStringLiteral("doc.qorlix"));
        const QString childTarget = dir.filePath(childSaves);
        const QByteArray old(3000, 'o');
        QVERIFY(writeAll(doc, old));
        QVERIFY(writeAll(childTarget, old));

        const QByteArray childBytes(200000, 'c');
        Child saver([&] {
            FileCallsForTesting calls;
            if (atRename)
                calls.rename = &waitBeforeRename;
            else
                calls.write = &writeHalfAndWait;
            setFileCallsForTesting(&calls);
            replaceFileContent(childTarget, {QByteArrayView(childBytes)});
        });
        QVERIFY(saver.isReady());
        const QStringList left = temporaries(dir.path());
        QCOMPARE(left.size(), 1);
        QVERIFY(left[0].startsWith(QLatin1Char('.') + childSaves + QLatin1Char('.')));
        QCOMPARE(QFileInfo(dir.filePath(left[0])).size(),
                 atRename ? childBytes.size() : childBytes.size() / 2);
        if (killed)
            saver.kill();

        const QByteArray bytes(5000, 'n');
        QString error;
        QVERIFY2(replaceFileContent(doc, {QByteArrayView(bytes)}, &error), qPrintable(error));
        QCOMPARE(readAll(doc), bytes);
        QCOMPARE(temporaries(dir.path()), killed ? QStringList() : left);
        if (childTarget != doc)
            QCOMPARE(readAll(childTarget), old);
    }

    // Only regular files of exactly the new files' names, whose lock is free, are removed.
    void onlyLeftoversGo_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<bool>("removed");
        const QString leftover = QStringLiteral(".doc.qorlix.0a1b2c3.saving");
        QTest::newRow("a killed save's file") << leftover << Kind::File << true;
        QTest::newRow("another document's")
            << QStringLiteral(".other name.qorlix.zz09zz0.saving") << Kind::File << true;
        QTest::newRow("locked by a save here") << leftover << Kind::LockedFile << false;
        QTest::newRow("a backup") << QStringLiteral(".doc.qorlix.0a1b2c3.backup") << Kind::File
                                  << false;
        QTest::newRow("no ending") << QStringLiteral(".doc.qorlix.0a1b2c3") << Kind::File << false;
        QTest::newRow("not hidden")
            << QStringLiteral("doc.qorlix.0a1b2c3.saving") << Kind::File << false;
        QTest::newRow("random part too short")
            << QStringLiteral(".doc.qorlix.0a1b2c.saving") << Kind::File << false;
        QTest::newRow("random part too long")
            << QStringLiteral(".doc.qorlix.0a1b2c34.saving") << Kind::File << false;
        QTest::newRow("capitals") << QStringLiteral(".doc.qorlix.0A1B2C3.saving") << Kind::File
                                  << false;
        QTest::newRow("no document name")
            << QStringLiteral("..0a1b2c3.saving") << Kind::File << false;
        QTest::newRow("more after the ending")
            << QStringLiteral(".doc.qorlix.0a1b2c3.saving~") << Kind::File << false;
        QTest::newRow("a folder") << leftover << Kind::Folder << false;
        QTest::newRow("a symbolic link") << leftover << Kind::Link << false;
        QTest::newRow("a named pipe") << leftover << Kind::Pipe << false;
    }
    void onlyLeftoversGo() {
        QFETCH(QString, name);
        QFETCH(Kind, kind);
        QFETCH(bool, removed);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString doc = dir.filePath(QStringLiteral("doc.qorlix"));
        QVERIFY(writeAll(doc, "old"));
        const QString path = dir.filePath(name);
        const QString linked = dir.filePath(QStringLiteral("linked"));
        int locked = -1;
        switch (kind) {
        case Kind::File:
        case Kind::LockedFile:
            QVERIFY(writeAll(path, "left"));
            if (kind == Kind::LockedFile) {
                locked = openFile(path);
                QCOMPARE(tryLockFile(locked), LockTry::Taken);
            }
            break;
        case Kind::Folder:
            QVERIFY(QDir().mkdir(path));
            break;
        case Kind::Link:
            QVERIFY(writeAll(linked, "linked"));
            QVERIFY(QFile::link(QStringLiteral("linked"), path));
            break;
        case Kind::Pipe:
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
            break;
        }
        QVERIFY(replaceFileContent(doc, {QByteArrayView("new")}));
        QCOMPARE(readAll(doc), QByteArray("new"));
        QCOMPARE(exists(path), !removed);
        if (kind == Kind::Link)
            QCOMPARE(readAll(linked), QByteArray("linked"));
        if (locked >= 0)
            ::close(locked);
    }
};

QTEST_GUILESS_MAIN(TestSaveLeftovers)
#include "tst_saveleftovers.moc"
