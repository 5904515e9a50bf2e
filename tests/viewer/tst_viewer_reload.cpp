// What a reload of the viewer's document keeps and what holds it back: section tabs kept when
// their section index holds the same title, the tab in front, and a reload waiting while a
// presentation runs or a save of the file holds its lock.
#include "core/fileio/savebackup.h"
#include "tests/support/changewhileread.h"
#include "tests/viewer/viewerfixture.h"
#include "ui/app.h"
#include "viewer/follow/reloadbar.h"
#include "viewer/presentation/presentation.h"
#include "viewer/viewer.h"

#include <QDialog>
#include <QDir>
#include <QScopeGuard>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

namespace {

QList<QByteArray> bytesOf(const QStringList& names) {
    QList<QByteArray> out;
    for (const QString& n : names)
        out.append(n.toUtf8());
    return out;
}

// A file made and locked as a running save holds it, until it goes.
class HeldLock {
public:
    explicit HeldLock(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        fd_ = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0)
            locked_ = ::flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    bool locked() const { return locked_; }
    void release() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    bool locked_ = false;
};

} // namespace

class TestViewerReload : public ViewerTest {
    Q_OBJECT

    QuickFollow quick;
    QString path;

    // A viewer on a document of sections A to D.
    void start() {
        path =
            folder.writeDocument(QStringLiteral("doc.qorlix"), sectionsNamed({"A", "B", "C", "D"}));
        QVERIFY(backdate(QFile::encodeName(path).constData()));
        main = StartViewer({path});
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
    }
    // Waits long enough for a reload that nothing holds back to have happened several times.
    void waitSeveralPeriods() { QTest::qWait(8 * quick.settings.quietMs); }

private slots:
    void init() {
        ViewerTest::init();
        quick.settings = {.quietMs = 40, .pollMs = 50, .watch = true};
    }

    // Tabs opened in the order C, A, B; the tab `front` in front; the document then saved with
    // the sections `fresh`.
    void tabsKeptByTitle_data() {
        QTest::addColumn<int>("front");
        QTest::addColumn<QStringList>("fresh");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<int>("frontAfter");
        const QString contents = QStringLiteral("Оглавление");
        QTest::newRow("the same titles: every tab, and the front")
            << 2 << QStringList{"A", "B", "C", "D"} << QStringList{contents, "C", "A", "B"} << 2;
        QTest::newRow("the contents in front stay in front")
            << 0 << QStringList{"A", "B", "C", "D"} << QStringList{contents, "C", "A", "B"} << 0;
        QTest::newRow("a section renamed: its tab closes, the front stays")
            << 1 << QStringList{"A", "X", "C", "D"} << QStringList{contents, "C", "A"} << 1;
        QTest::newRow("the front's section renamed: the kept tab to its left")
            << 3 << QStringList{"A", "X", "C", "D"} << QStringList{contents, "C", "A"} << 2;
        QTest::newRow("the front's section renamed, no kept tab to its left: the contents")
            << 1 << QStringList{"A", "B", "X", "D"} << QStringList{contents, "A", "B"} << 0;
        QTest::newRow("a section put in front: every title moves, every tab closes")
            << 2 << QStringList{"N", "A", "B", "C", "D"} << QStringList{contents} << 0;
        QTest::newRow("sections gone from the end")
            << 3 << QStringList{"A", "B"} << QStringList{contents, "A", "B"} << 2;
        QTest::newRow("a section added at the end") << 3 << QStringList{"A", "B", "C", "D", "E"}
                                                    << QStringList{contents, "C", "A", "B"} << 3;
    }
    void tabsKeptByTitle() {
        QFETCH(int, front);
        QFETCH(QStringList, fresh);
        QFETCH(QStringList, tabs);
        QFETCH(int, frontAfter);
        ScriptedInteraction ui;
        start();
        for (int s : {2, 0, 1})
            main->showSectionPage(s, QString(QChar(u'A' + s)));
        main->TabControl->setCurrentIndex(front); // as a click on the tab
        QCOMPARE(main->frontPage(), main->Pages[front]);
        const QString caption = main->windowTitle();
        const QList<Section> sections = sectionsNamed(bytesOf(fresh));
        folder.writeDocument(QStringLiteral("doc.qorlix"), sections);
        QTRY_COMPARE(SectionTitles, bytesOf(fresh));
        QCOMPARE(tabTitles(), tabs);
        QCOMPARE(main->TabControl->currentIndex(), frontAfter);
        QCOMPARE(main->frontPage(), main->Pages[frontAfter]);
        QVERIFY(main->frontPage()->isVisible());
        // Each kept tab shows its section of the new document.
        for (int i = 1; i < main->Pages.size(); ++i) {
            auto* page = qobject_cast<TfrmPage*>(main->Pages[i]);
            QVERIFY(page);
            QCOMPARE(SectionTitles[page->SectionIndex].constData(), tabs[i]);
        }
        QCOMPARE(main->windowTitle(), caption);
        QVERIFY(ui.calls.isEmpty());
    }

    // A presentation shows the document as it was until it ends; the reload comes then.
    void presentationDefers() {
        ScriptedInteraction ui;
        start();
        main->startPresentation(false);
        QVERIFY(main->presentation());
        folder.writeDocument(QStringLiteral("doc.qorlix"), sectionsNamed({"New"}));
        waitSeveralPeriods();
        QCOMPARE(SectionTitles.size(), 4);
        QVERIFY(main->follower->changePending());
        QVERIFY(main->presentation());
        main->presentation()->leave();
        QTRY_COMPARE(SectionTitles, QList<QByteArray>{"New"});
        QCOMPARE(tabTitles(), QStringList{QStringLiteral("Оглавление")});
        QVERIFY(ui.calls.isEmpty());
    }

    // A modal box may run inside a page's handler, which a reload would take away: it waits too.
    void modalBoxDefers() {
        start();
        QDialog box(main.get());
        box.open(); // modal, as a message box is
        QCOMPARE(QApplication::activeModalWidget(), &box);
        folder.writeDocument(QStringLiteral("doc.qorlix"), sectionsNamed({"New"}));
        waitSeveralPeriods();
        QCOMPARE(SectionTitles.size(), 4);
        box.reject();
        QTRY_COMPARE(SectionTitles, QList<QByteArray>{"New"});
    }

    // While a save of the file holds its lock, the file is not read; once the lock goes, it is.
    void saveLockDefers_data() {
        QTest::addColumn<QString>("lockFile"); // relative to the document's folder; "cache:" first
                                               // for the cache folder's backup of the document
        QTest::addColumn<bool>("holds");
        QTest::newRow("a save's new file beside it")
            << QStringLiteral(".doc.qorlix.0a1b2c3.saving") << true;
        QTest::newRow("an in-place save's backup beside it")
            << QStringLiteral(".doc.qorlix.qorlith-backup") << true;
        QTest::newRow("an in-place save's backup in the cache folder")
            << QStringLiteral("cache:") << true;
        QTest::newRow("another file's new file holds nothing")
            << QStringLiteral(".other.qorlix.0a1b2c3.saving") << false;
        QTest::newRow("a name not of a save holds nothing")
            << QStringLiteral(".doc.qorlix.0a1b2c.saving") << false;
    }
    void saveLockDefers() {
        QFETCH(QString, lockFile);
        QFETCH(bool, holds);
        // The cache folder of this test alone.
        const QTemporaryDir cache;
        const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache.path()));
        const auto putBack = qScopeGuard([&oldCache] { qputenv("XDG_CACHE_HOME", oldCache); });
        ScriptedInteraction ui;
        start();
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        const QString lockPath =
            lockFile == QLatin1String("cache:")
                ? QString::fromStdString(backup::cacheName(st.st_dev, st.st_ino))
                : QFileInfo(path).dir().filePath(lockFile);
        QVERIFY(lockPath.startsWith(QLatin1Char('/')));
        HeldLock lock(lockPath);
        QVERIFY(lock.locked());
        // In place, as a save holding a backup writes.
        QVERIFY(writeInPlace(path, documentBytes(sectionsNamed({"New", "Two"}))));
        if (holds) {
            waitSeveralPeriods();
            QCOMPARE(SectionTitles.size(), 4);
            QVERIFY(main->follower->changePending());
            lock.release();
        }
        QTRY_COMPARE(SectionTitles, (QList<QByteArray>{"New", "Two"}));
        QVERIFY(!main->follower->bar()->isVisible());
        QVERIFY(ui.calls.isEmpty());
        QFile::remove(lockPath);
    }

    // With the watch switched off, the file's identity is looked at by intervals, and a lock
    // held still defers the reload.
    void pollingHonoursLock() {
        quick.settings.watch = false;
        start();
        QVERIFY(main->follower->polling());
        HeldLock lock(QFileInfo(path).dir().filePath(QStringLiteral(".doc.qorlix.qorlith-backup")));
        QVERIFY(lock.locked());
        QVERIFY(writeInPlace(path, documentBytes(sectionsNamed({"Polled"}))));
        waitSeveralPeriods();
        QCOMPARE(SectionTitles.size(), 4);
        lock.release();
        QTRY_COMPARE(SectionTitles, QList<QByteArray>{"Polled"});
        QVERIFY(main->follower->polling());
    }
};

int main(int argc, char** argv) {
    Application app(argc, argv, QStringLiteral("ЦРХ"));
    TestViewerReload test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewer_reload.moc"
