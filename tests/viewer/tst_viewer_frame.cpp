// The viewer's start-up, its main window, the File menu and the tab strip.
#include "tests/viewer/viewerfixture.h"
#include "ui/app.h"
#include "ui/recentdocuments.h"
#include "viewer/viewer.h"

#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

Q_DECLARE_METATYPE(QList<Section>)

namespace {

// A load that fails on a missing file shows only this message. A file that exists but is no
// document shows kNotDocument first and then this one, and the tests compare the boxes in that
// order.
const QString kOpenFailed = QStringLiteral("Не удалось открыть файл");
const QString kNotDocument = QStringLiteral("Файл не является файлом Qorlith files");

QStringList rowTitles() {
    QStringList out;
    for (TextLabel* l : labelsOf(frmArticles))
        out.append(l->text());
    return out;
}

// Goes through a real click on the row, so the page opens the way it does for a user. `i` counts
// from 0 and must be below the number of rows.
void openSection(int i) {
    click(labelsOf(frmArticles).at(i));
}

} // namespace

// Each test keeps the window returned by StartViewer in the fixture's `main` and reads the rest
// through the globals frmMain, frmArticles and SectionTitles. Dialogs are answered from a
// ScriptedInteraction, which has to exist, with its answers queued, before the call that brings
// the dialog up.
class TestViewerFrame : public ViewerTest {
    Q_OBJECT

private slots:
    void startUp_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<QStringList>("rows");

        // Qt Test calls a data function once, before its first row, so these files must outlast
        // the init and cleanup that run around each row.
        const QString good =
            folder.writeDocument(QStringLiteral("good.qorlix"), sectionsNamed({"One", "Two"}));
        const QString text =
            folder.writeFile(QStringLiteral("notes.qorlix"), "just some text, not a document");
        const QStringList contents{QStringLiteral("Оглавление")};
        QTest::newRow("no argument")
            << QStringList() << QStringList() << "ЦРХ" << QStringList() << QStringList();
        // An empty string counts as no argument: no box, the plain caption and no tab.
        QTest::newRow("empty argument")
            << QStringList{QString()} << QStringList() << "ЦРХ" << QStringList() << QStringList();
        // A failed load at start-up still creates the contents page, without rows, and the caption
        // ends after "Qorlith - " because no file name follows.
        QTest::newRow("missing file")
            << QStringList{folder.path(QStringLiteral("missing.qorlix"))}
            << QStringList{kOpenFailed} << "Qorlith - " << contents << QStringList();
        QTest::newRow("not a document")
            << QStringList{text} << QStringList{kNotDocument, kOpenFailed} << "Qorlith - "
            << contents << QStringList();
        // The second argument names a missing file, yet no box is expected, which shows that it is
        // not opened.
        QTest::newRow("document, further arguments ignored")
            << QStringList{good, folder.path(QStringLiteral("missing.qorlix"))} << QStringList()
            << "Qorlith - good.qorlix" << contents
            << QStringList{QStringLiteral("One"), QStringLiteral("Two")};
    }
    void startUp() {
        QFETCH(QStringList, args);
        QFETCH(QStringList, boxes);
        // The boxes come up while StartViewer is running, so one answer per expected box has to be
        // waiting before the call.
        ScriptedInteraction ui;
        for (qsizetype i = 0; i < boxes.size(); ++i)
            ui.answerMessage(MsgAnswer::Ok);
        main = StartViewer(args);
        QCOMPARE(frmMain, main.get());
        QVERIFY(main->isVisible());
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
        QCOMPARE(errorBoxTexts(ui), boxes);
        QTEST(main->windowTitle(), "caption");
        QTEST(tabTitles(), "tabs");
        QFETCH(QStringList, tabs);
        // Tabs, Pages and the MDI subwindows are parallel lists: the index of a tab is used as the
        // index of its page, so their sizes must agree.
        QCOMPARE(main->Pages.size(), tabs.size());
        QCOMPARE(main->mdiClient->subWindowList().size(), tabs.size());
        // Rows that expect no tabs expect no contents page either, so frmArticles is read only in
        // the other rows.
        if (!tabs.isEmpty()) {
            QCOMPARE(main->Pages.first(), frmArticles);
            QCOMPARE(frmArticles->windowTitle(), QStringLiteral("Содержание"));
            QTEST(rowTitles(), "rows");
        }
    }

    // A picture the reader cannot make ends the start-up with the error; no window stays.
    void startUpReaderError() {
        // The document carries a 4x4 JPEG, so loading it has a picture to make; with the template
        // taken away, that step throws.
        const QString doc = folder.writeDocument(QStringLiteral("pics.qorlix"),
                                                 sectionsNamed({"A"}), {makeJpeg(4, 4)});
        folder.setTemplate(false);
        ScriptedInteraction ui;
        QVERIFY_THROWS_EXCEPTION(CoreError, StartViewer({doc}));
        // The model must be left empty as well, and the error must travel as an exception only: no
        // dialog is recorded.
        QVERIFY(SectionTitles.isEmpty());
        QVERIFY(ui.calls.isEmpty());
    }

    void menuAndFrame() {
        ScriptedInteraction ui;
        main = StartViewer({});
        QCOMPARE(withoutMnemonics(main->mnuFile->title()), QStringLiteral("Файл"));
        // The whole list is compared, so a new entry or a changed order has to be entered here. A
        // submenu appears among the actions as its menuAction().
        QCOMPARE(main->mnuFile->actions(),
                 (QList<QAction*>{main->mnuFileOpen, main->mnuFileRecent->menuAction(),
                                  main->mnuFileExportPdf, main->N1, main->mnuFileQuit}));
        QCOMPARE(withoutMnemonics(main->mnuFileRecent->title()),
                 QStringLiteral("Последние документы"));
        QCOMPARE(withoutMnemonics(main->mnuFileOpen->text()), QStringLiteral("Открыть"));
        QVERIFY(main->N1->isSeparator());
        QCOMPARE(withoutMnemonics(main->mnuFileQuit->text()), QStringLiteral("Выход"));
        QCOMPARE(main->Panel1->height(), 26);
        QVERIFY(main->imgPreved->isHidden());
        // The image stays hidden but holds its picture, which openFromMenu later shows in a window
        // of its own.
        QCOMPARE(main->imgPreved->picture().size(), QSize(381, 409));

        // Cancelling the open dialog changes nothing.
        ui.answerOpenFile(std::nullopt);
        main->mnuFileOpen->trigger();
        QCOMPARE(ui.callsOf(Recorded::OpenFile).size(), 1);
        QCOMPARE(ui.callsOf(Recorded::OpenFile).first().file.filter,
                 QStringLiteral("Qorlith files|*.qorlix"));
        QCOMPARE(main->windowTitle(), QStringLiteral("ЦРХ"));
        QCOMPARE(main->TabControl->count(), 0);

        // Quitting closes the frame without deleting it; `main` still owns the object, which is
        // why it can be asked for its visibility afterwards.
        main->mnuFileQuit->trigger();
        QVERIFY(!main->isVisible());
    }

    void openFromMenu_data() {
        QTest::addColumn<QString>("path"); // empty: the dialog is cancelled
        QTest::addColumn<bool>("templatePresent");
        QTest::addColumn<bool>("raises");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<bool>("sectionPagesKept");

        // The picture in this document lets one file serve two rows: it loads while the template
        // is there and raises CoreError when it is not.
        const QString second = folder.writeDocument(
            QStringLiteral("second.qorlix"), sectionsNamed({"X", "Y", "Z"}), {makeJpeg(4, 4)});
        const QStringList first{QStringLiteral("One"), QStringLiteral("Two")};
        // The caption's prefix tells how a document was opened: "Qorlith - " at start-up, "ЦРХ - "
        // from the menu.
        QTest::newRow("another document")
            << second << true << false << QStringList() << "ЦРХ - second.qorlix"
            << QStringList{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z")} << false;
        // A failed open keeps the old sections and file name but is not without effect: the prefix
        // changes and the section pages are closed.
        QTest::newRow("missing file")
            << folder.path(QStringLiteral("missing.qorlix")) << true << false
            << QStringList{kOpenFailed} << "ЦРХ - first.qorlix" << first << false;
        QTest::newRow("dialog cancelled") << QString() << true << false << QStringList()
                                          << "Qorlith - first.qorlix" << first << true;
        // An exception leaves everything as a cancelled dialog does: the old caption, rows and
        // pages.
        QTest::newRow("reader error") << second << false << true << QStringList()
                                      << "Qorlith - first.qorlix" << first << true;
    }
    void openFromMenu() {
        QFETCH(QString, path);
        QFETCH(bool, raises);
        QFETCH(QStringList, boxes);
        ScriptedInteraction ui;
        main = StartViewer(
            {folder.writeDocument(QStringLiteral("first.qorlix"), sectionsNamed({"One", "Two"}))});
        // Section 1 is opened before section 0, so the expected tabs follow the order of opening,
        // not that of the document. The contents page is brought back in between, because its rows
        // are what gets clicked.
        openSection(1);
        main->TabControlChange(0);
        openSection(0);
        QCOMPARE(tabTitles(), (QStringList{QStringLiteral("Оглавление"), QStringLiteral("Two"),
                                           QStringLiteral("One")}));
        // QPointer turns null when its page is deleted, so the checks below can tell a deleted
        // page from a kept one without touching freed memory.
        const QList<QPointer<QMdiSubWindow>> before{main->Pages[0], main->Pages[1], main->Pages[2]};
        const TfrmPictureView* picture =
            OpenPictureWindow(main->imgPreved->picture(), QStringLiteral("Медвед"));

        // Comes after the start-up and after OpenPictureWindow, which needs the template too, so
        // that only the load below can meet its absence.
        folder.setTemplate(QTest::currentDataTag() != QByteArray("reader error"));
        ui.answerOpenFile(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
        for (qsizetype i = 0; i < boxes.size(); ++i)
            ui.answerMessage(MsgAnswer::Ok);
        // The handler is called directly instead of through the menu action, so the exception
        // reaches the test without passing through Qt's signal delivery.
        if (raises)
            QVERIFY_THROWS_EXCEPTION(CoreError, main->mnuFileOpenClick());
        else
            main->mnuFileOpenClick();

        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
        QStringList shown;
        for (const Recorded& box : ui.callsOf(Recorded::Message))
            shown.append(box.message.text);
        QCOMPARE(shown, boxes);
        QTEST(main->windowTitle(), "caption");
        QTEST(rowTitles(), "rows");
        if (raises)
            QCOMPARE(SectionTitles, (QList<DocText>{"One", "Two"}));
        QFETCH(bool, sectionPagesKept);
        if (sectionPagesKept) {
            QCOMPARE(tabTitles().size(), 3);
            // Kept means the very same objects in the same order, not pages built again with equal
            // titles.
            for (qsizetype i = 0; i < before.size(); ++i)
                QCOMPARE(main->Pages[i], before[i].data());
        } else {
            QCOMPARE(tabTitles(), QStringList{QStringLiteral("Оглавление")});
            QCOMPARE(main->Pages, QList<QMdiSubWindow*>{frmArticles});
            QCOMPARE(main->mdiClient->subWindowList(), QList<QMdiSubWindow*>{frmArticles});
            // The old contents page is among them, so a load replaces that one too. The pages must
            // be gone by the time mnuFileOpenClick returns, as no settle() runs in between.
            for (const auto& old : before)
                QVERIFY(old.isNull());
            QCOMPARE(main->TabControl->currentIndex(), 0);
        }
        // Picture windows are not touched by a load.
        QVERIFY(picture->isVisible());
        QCOMPARE(picture->windowTitle(), QStringLiteral("Медвед"));
        QCOMPARE(picture->Image1->picture().size(), QSize(381, 409));
    }

    void tabsShowTheirPages() {
        ScriptedInteraction ui;
        main = StartViewer(
            {folder.writeDocument(QStringLiteral("tabs.qorlix"), sectionsNamed({"A", "B", "C"}))});
        openSection(2);
        main->TabControlChange(0);
        openSection(0);
        QCOMPARE(tabTitles(), (QStringList{QStringLiteral("Оглавление"), QStringLiteral("C"),
                                           QStringLiteral("A")}));
        // A newly opened page is added as the last tab and becomes the current one.
        QCOMPARE(main->TabControl->currentIndex(), 2);
        QCOMPARE(main->TabControl->tabRect(0).size(), QSize(100, 20));

        // Tab 2 is current at first, so with this order each click moves to a different tab.
        for (int tab : {1, 0, 2}) {
            QTest::mouseClick(main->TabControl, Qt::LeftButton, {},
                              main->TabControl->tabRect(tab).center());
            QCOMPARE(main->TabControl->currentIndex(), tab);
            QCOMPARE(main->mdiClient->activeSubWindow(), main->Pages[tab]);
        }
        // Every page fills the MDI area, also after the frame changes size.
        main->resize(900, 700);
        settle();
        for (QMdiSubWindow* page : main->Pages)
            QCOMPARE(page->geometry(), main->mdiClient->viewport()->rect());

        // The user cannot close a page: tabs and pages stay in step.
        QVERIFY(!main->Pages[1]->close());
        // Closing all at once must be refused in the same way as closing one page; otherwise the
        // tab count and the page count would part.
        main->mdiClient->closeAllSubWindows();
        settle();
        QCOMPARE(main->mdiClient->subWindowList().size(), 3);
        QCOMPARE(main->Pages.size(), main->TabControl->count());
        for (QMdiSubWindow* page : main->Pages)
            QVERIFY(page->isVisible());
        // Closing the frame is not held up by its pages.
        QVERIFY(main->close());
    }
};

// The Application has to exist before any widget is made. The result of qExec, 0 when nothing
// failed, becomes the exit code.
int main(int argc, char** argv) {
    Application app(argc, argv, QStringLiteral("ЦРХ"));
    TestViewerFrame test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewer_frame.moc"
