// The viewer following its file: a save of the designer (a new file renamed into place, or in
// place), another program writing over it, the file removed and written anew, the preview copy,
// with the file watched and where it can only be looked at by intervals; a reload that cannot read
// the file keeps the old content and shows the bar, and "Повторить" or a later write reads it.
#include "tests/support/changewhileread.h"
#include "tests/viewer/viewerfixture.h"
#include "ui/app.h"
#include "ui/previewcopy.h"
#include "viewer/follow/reloadbar.h"
#include "viewer/viewer.h"

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

namespace {

enum class Write {
    Rename,       // the designer's save: a new file renamed over the old one
    DesignerKept, // the designer's save in place, for a file of two names
    Other,        // another program writes over it in place
    KeptTime,     // in place, the same length, its modification time put back: the same identity
    Recreated,    // removed, then written anew
    Preview,      // the designer's Preview writes its copy again
};

const QString kText = QStringLiteral("Документ изменён на диске и не может быть прочитан.");

// Counts the times a widget is shown.
class ShowCount : public QObject {
public:
    explicit ShowCount(QWidget* widget) { widget->installEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        shown += event->type() == QEvent::Show;
        return false;
    }
};

} // namespace

class TestViewerFollow : public ViewerTest {
    Q_OBJECT

    QuickFollow quick;

    // Writes `sections` to the document at `path` (in the test folder, named `name`) as `how` says.
    void write(Write how, const QString& name, const QList<Section>& sections) {
        const QString path = folder.path(name);
        switch (how) {
        case Write::Rename:
        case Write::Preview:
        case Write::DesignerKept:
            folder.writeDocument(name, sections);
            break;
        case Write::Other:
            QVERIFY(writeInPlace(path, documentBytes(sections)));
            break;
        case Write::KeptTime: {
            struct stat old {};
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &old), 0);
            QVERIFY(writeInPlace(path, documentBytes(sections)));
            const timespec times[2] = {old.st_atim, old.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
            break;
        }
        case Write::Recreated:
            QVERIFY(QFile::remove(path));
            QTest::qWait(5 * quick.settings.quietMs);
            QCOMPARE(SectionTitles.size(), 2); // nothing to read: the old content stays
            folder.writeFile(name, documentBytes(sections));
            break;
        }
    }

private slots:
    void init() {
        ViewerTest::init();
        quick.settings = {.quietMs = 40, .pollMs = 50, .watch = true};
    }

    void reloads_data() {
        QTest::addColumn<int>("how"); // Write
        QTest::addColumn<bool>("watch");
        QTest::addColumn<bool>("fromMenu"); // opened by File > Open, not named at start
        QTest::newRow("rename into place") << int(Write::Rename) << true << false;
        QTest::newRow("rename into place, opened from the menu")
            << int(Write::Rename) << true << true;
        QTest::newRow("the designer's save in place") << int(Write::DesignerKept) << true << false;
        QTest::newRow("another program writes over it") << int(Write::Other) << true << false;
        QTest::newRow("the same length, its time put back")
            << int(Write::KeptTime) << true << false;
        QTest::newRow("removed and written anew") << int(Write::Recreated) << true << false;
        QTest::newRow("the preview copy") << int(Write::Preview) << true << false;
        QTest::newRow("no watch: rename into place") << int(Write::Rename) << false << false;
        QTest::newRow("no watch: written over") << int(Write::Other) << false << true;
        QTest::newRow("no watch: removed and written anew")
            << int(Write::Recreated) << false << false;
    }
    void reloads() {
        QFETCH(int, how);
        QFETCH(bool, watch);
        QFETCH(bool, fromMenu);
        const auto write = Write(how);
        quick.settings.watch = watch;
        const QString name =
            write == Write::Preview ? QStringLiteral("Data/tmp") : QStringLiteral("doc.qorlix");
        const QString path = folder.writeDocument(name, sectionsNamed({"A", "B"}));
        if (write == Write::Preview)
            QCOMPARE(QFileInfo(path).absoluteFilePath(), previewCopyPath());
        if (write == Write::DesignerKept)
            QCOMPARE(::link(QFile::encodeName(path).constData(),
                            QFile::encodeName(path + QStringLiteral(".second")).constData()),
                     0);
        QVERIFY(backdate(QFile::encodeName(path).constData()));
        ScriptedInteraction ui; // no answers: any box fails the test
        main = StartViewer(fromMenu ? QStringList() : QStringList{path});
        if (fromMenu)
            main->openDocumentFile(path);
        const QString caption = main->windowTitle();
        QCOMPARE(caption, (fromMenu ? QStringLiteral("ЦРХ - ") : QStringLiteral("Qorlith - ")) +
                              QFileInfo(path).fileName());
        QCOMPARE(main->follower->polling(), !watch);
        const quint64 inode = inodeOf(path);

        const QList<QByteArray> fresh =
            write == Write::KeptTime ? QList<QByteArray>{"C", "D"} : titles(3, "New ");
        this->write(write, name, sectionsNamed(fresh));
        if (write == Write::DesignerKept || write == Write::Other || write == Write::KeptTime)
            QCOMPARE(inodeOf(path), inode); // it was written in place
        else if (write != Write::Recreated) // a new file may take the number freed
            QVERIFY(inodeOf(path) != inode);
        QTRY_COMPARE(SectionTitles, fresh);
        QCOMPARE(main->windowTitle(), caption);
        QCOMPARE(tabTitles(), QStringList{QStringLiteral("Оглавление")});
        QVERIFY(frmArticles);
        QVERIFY(!main->follower->bar()->isVisible());

        // It goes on following the new file.
        folder.writeDocument(name, sectionsNamed({"Again"}));
        QTRY_COMPARE(SectionTitles, QList<QByteArray>{"Again"});
        QCOMPARE(main->windowTitle(), caption);
        QCOMPARE(main->follower->polling(), !watch);
        QVERIFY2(ui.calls.isEmpty(), qPrintable(errorBoxTexts(ui).join(u'|')));
        QVERIFY(ui.errors.isEmpty());
    }

    // What cannot be read keeps the old content under the bar; "Повторить" reads it again, and
    // the bar goes once a reload succeeds, after a later write or after the cause is gone.
    void failedReload_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("templateGone");
        QTest::addColumn<bool>("watch");
        QTest::addColumn<bool>("renamed"); // the bytes come as a new file renamed into place
        const QByteArray good = documentBytes(sectionsNamed({"C", "D"}));
        const QList<Section> pictured{{"C", {DocumentItem{ikPicture, "photo", 0}}}};
        QTest::newRow("not a document") << QByteArray(200, 'x') << false << true << false;
        QTest::newRow("not a document, renamed into place")
            << QByteArray(200, 'x') << false << true << true;
        QTest::newRow("not a document, no watch")
            << QByteArray("garbage") << false << false << false;
        QTest::newRow("cut short") << good.left(good.size() - 3) << false << true << false;
        QTest::newRow("a picture whose header cannot be read")
            << documentBytes(pictured, {QByteArray(64, 'j')}) << false << true << false;
        QTest::newRow("the template picture gone")
            << documentBytes(pictured, {makeJpeg(16, 16)}) << true << true << false;
    }
    void failedReload() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, templateGone);
        QFETCH(bool, watch);
        QFETCH(bool, renamed);
        quick.settings.watch = watch;
        const QString path =
            folder.writeDocument(QStringLiteral("doc.qorlix"), sectionsNamed({"A", "B", "C"}));
        QVERIFY(backdate(QFile::encodeName(path).constData()));
        ScriptedInteraction ui;
        main = StartViewer({path});
        main->showSectionPage(1, QStringLiteral("B"));
        const QPointer<QMdiSubWindow> front = main->frontPage();
        const QString caption = main->windowTitle();
        ReloadBar* bar = main->follower->bar();
        QVERIFY(bar->isHidden());

        if (templateGone)
            folder.setTemplate(false);
        if (renamed) {
            const QString next = folder.writeFile(QStringLiteral("next"), bytes);
            QCOMPARE(
                ::rename(QFile::encodeName(next).constData(), QFile::encodeName(path).constData()),
                0);
        } else {
            QVERIFY(writeInPlace(path, bytes));
        }
        QTRY_VERIFY(bar->isVisible());
        QCOMPARE(main->follower->polling(), !watch); // the new file is watched again
        QCOMPARE(bar->lblText->text(), kText);
        QCOMPARE(bar->cmdRetry->text(), QStringLiteral("Повторить"));
        QVERIFY(bar->geometry().bottom() < main->Panel1->geometry().top()); // above the tabs
        QCOMPARE(SectionTitles, (QList<QByteArray>{"A", "B", "C"}));
        QCOMPARE(tabTitles(), (QStringList{QStringLiteral("Оглавление"), "B"}));
        QCOMPARE(main->frontPage(), front.data());
        QCOMPARE(main->windowTitle(), caption);

        // Tried again as it is: still unreadable, nothing else changes.
        click(bar->cmdRetry);
        settle();
        QVERIFY(bar->isVisible());
        QCOMPARE(SectionTitles.size(), 3);
        QCOMPARE(main->frontPage(), front.data());

        if (templateGone) {
            folder.setTemplate(true);
            click(bar->cmdRetry);
        } else {
            QVERIFY(writeInPlace(path, documentBytes(sectionsNamed({"C", "D"}))));
        }
        QTRY_VERIFY(bar->isHidden());
        QCOMPARE(SectionTitles.first(), QByteArray("C"));
        QCOMPARE(main->windowTitle(), caption);
        QVERIFY2(ui.calls.isEmpty(), qPrintable(errorBoxTexts(ui).join(u'|')));
        QVERIFY(ui.errors.isEmpty());
    }

    // After File > Open the document shown is followed: another one read, the first file no
    // longer; one that cannot be opened, the first file still.
    void followsTheDocumentShown_data() {
        QTest::addColumn<bool>("secondOpens");
        QTest::newRow("another document opened") << true;
        QTest::newRow("an open that fails") << false;
    }
    void followsTheDocumentShown() {
        QFETCH(bool, secondOpens);
        const QString first =
            folder.writeDocument(QStringLiteral("first.qorlix"), sectionsNamed({"First"}));
        const QString second = secondOpens ? folder.writeDocument(QStringLiteral("second.qorlix"),
                                                                  sectionsNamed({"Second"}))
                                           : folder.path(QStringLiteral("missing.qorlix"));
        main = StartViewer({first});
        ScriptedInteraction ui;
        if (!secondOpens)
            ui.answerMessage(MsgAnswer::Ok); // "Не удалось открыть файл"
        main->openDocumentFile(second);
        QCOMPARE(main->follower->path(), secondOpens ? second : first);
        folder.writeDocument(QStringLiteral("first.qorlix"), sectionsNamed({"First again"}));
        if (secondOpens) {
            QTest::qWait(8 * quick.settings.quietMs);
            QCOMPARE(SectionTitles, QList<QByteArray>{"Second"});
            folder.writeDocument(QStringLiteral("second.qorlix"), sectionsNamed({"Second again"}));
            QTRY_COMPARE(SectionTitles, QList<QByteArray>{"Second again"});
        } else {
            QTRY_COMPARE(SectionTitles, QList<QByteArray>{"First again"});
        }
        QCOMPARE(ui.calls.size(), secondOpens ? 0 : 1);
    }

    // A screen reader hears the bar's text and its button by name.
    void barIsAccessible() {
        main =
            StartViewer({folder.writeDocument(QStringLiteral("doc.qorlix"), sectionsNamed({"A"}))});
        ReloadBar* bar = main->follower->bar();
        bar->showFailure();
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(bar->cmdRetry);
        QVERIFY(button);
        QCOMPARE(button->role(), QAccessible::Button);
        QCOMPARE(button->text(QAccessible::Name), QStringLiteral("Повторить"));
        QCOMPARE(button->text(QAccessible::Description), kText);
        QAccessibleInterface* whole = QAccessible::queryAccessibleInterface(bar);
        QCOMPARE(whole->text(QAccessible::Name), kText);
        QCOMPARE(bar->cmdRetry->focusPolicy() & Qt::TabFocus, Qt::TabFocus);
    }

    // The reload's silence ends with it: a file opened from the menu that is no document is
    // still reported by both boxes.
    void openAfterFailedReloadStillReports() {
        const QString path =
            folder.writeDocument(QStringLiteral("doc.qorlix"), sectionsNamed({"A"}));
        QVERIFY(backdate(QFile::encodeName(path).constData()));
        main = StartViewer({path});
        QVERIFY(writeInPlace(path, "garbage"));
        QTRY_VERIFY(main->follower->bar()->isVisible());
        ScriptedInteraction ui;
        ui.answerMessage(MsgAnswer::Ok);
        ui.answerMessage(MsgAnswer::Ok);
        main->openDocumentFile(folder.writeFile(QStringLiteral("other.qorlix"), "not one"));
        QCOMPARE(errorBoxTexts(ui),
                 (QStringList{QStringLiteral("Файл не является файлом Qorlith files"),
                              QStringLiteral("Не удалось открыть файл")}));
    }

    // A file changed again while the reload reads it is read again once quiet, with no bar.
    void changedWhileRead() {
        const QString path =
            folder.writeDocument(QStringLiteral("doc.qorlix"), sectionsNamed({"A", "B"}));
        QVERIFY(backdate(QFile::encodeName(path).constData()));
        ScriptedInteraction ui;
        main = StartViewer({path});
        const ShowCount bar(main->follower->bar());
        const QByteArray last = documentBytes(sectionsNamed({"Last", "One", "Two"}));
        {
            ChangeWhileRead change(last.toStdString());
            QVERIFY(writeInPlace(path, documentBytes(sectionsNamed({"First"}))));
            QTRY_VERIFY(change.changed());
        }
        QTRY_COMPARE(SectionTitles, (QList<QByteArray>{"Last", "One", "Two"}));
        QCOMPARE(bar.shown, 0);
        QVERIFY(ui.calls.isEmpty());
    }
};

int main(int argc, char** argv) {
    Application app(argc, argv, QStringLiteral("ЦРХ"));
    TestViewerFollow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewer_follow.moc"
