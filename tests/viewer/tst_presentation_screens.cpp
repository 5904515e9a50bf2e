// The screen a presentation goes to when there are two: a laptop's and a projector beside it.
#include "tests/viewer/viewerfixture.h"
#include "viewer/presentation/presentation.h"
#include "viewer/viewer.h"

#include <QMenu>
#include <QScreen>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

// Starts the viewer on the first of two screens and follows where its presentation opens, first by
// default and then after the other menu entry is triggered. The main function sets up the screens
// before it builds the QApplication, because Qt creates its screens along with the application.
// The test relies on their order: index 0 is the laptop, index 1 the projector. Each presentation
// is left before the next step, so the second one starts from the new choice.
class TestPresentationScreens : public ViewerTest {
    Q_OBJECT

private slots:
    // By default the screen without the viewer's window; "Экран показа" lists both and picks.
    void screenWithoutTheViewer() {
        const QList<QScreen*> screens = QGuiApplication::screens();
        QCOMPARE(screens.size(), 2);
        const QString path = folder.writeDocument(QStringLiteral("two.qorlix"),
                                                  {{"Section", {{ikText, "Text", 0}}}});
        std::unique_ptr<TfrmMain> main = StartViewer({});
        main->openDocumentFile(path);
        // Twenty pixels inside screen 0, so the default has to come out as screen 1.
        main->move(screens[0]->geometry().topLeft() + QPoint(20, 20));
        main->show();
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QCOMPARE(main->screen(), screens[0]);
        QCOMPARE(main->presentationScreen(), screens[1]);

        // Emitted by hand because the menu is not opened here; the state of the screen entries is
        // read after it.
        emit main->mnuView->aboutToShow();
        QVERIFY(main->mnuViewScreen->isEnabled());
        const QList<QAction*> entries = main->mnuViewScreen->actions();
        QCOMPARE(entries.size(), 2);
        QVERIFY(!entries[0]->isChecked());
        QVERIFY(entries[1]->isChecked());
        // Entries count from 1 in their text, so index 1 reads "2: ".
        QVERIFY(withoutMnemonics(entries[1]->text()).startsWith(QStringLiteral("2: ")));

        main->startPresentation(false);
        QVERIFY(main->presentation());
        // Polled, since a window may take its final geometry only after some events.
        QTRY_COMPARE(main->presentation()->geometry(), screens[1]->geometry());
        QCOMPARE(main->presentation()->screen(), screens[1]);
        main->presentation()->leave();
        QApplication::processEvents();

        entries[0]->trigger();
        QCOMPARE(main->presentationScreen(), screens[0]);
        main->startPresentation(false);
        QTRY_COMPARE(main->presentation()->geometry(), screens[0]->geometry());
        // Laid out for that screen's size.
        QCOMPARE(main->presentation()->grab().size(), screens[0]->size());
        main->presentation()->leave();
        main.reset();
    }
};

int main(int argc, char** argv) {
    // Two offscreen screens side by side.
    const OffscreenScreens screens(R"([
            {"name": "laptop", "x": 0, "y": 0, "width": 1280, "height": 720, "logicalDpi": 96,
             "logicalBaseDpi": 96, "dpr": 1},
            {"name": "projector", "x": 1280, "y": 0, "width": 1920, "height": 1080,
             "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}])");
    if (!screens.isValid())
        return 1;
    QApplication app(argc, argv);
    TestPresentationScreens test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_presentation_screens.moc"
