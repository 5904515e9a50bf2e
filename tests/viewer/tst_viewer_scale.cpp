// The viewer on a 1920 x 1080 screen at twice the scale: its first window fits the screen with the
// find bar inside, and the tabs show their titles whole.
#include "core/cp1251.h"
#include "tests/viewer/viewerfixture.h"
#include "ui/app.h"
#include "viewer/find/findbar.h"
#include "viewer/viewer.h"

#include <QScreen>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

// Runs one test against a simulated screen that main() sets up before the Application exists. The
// test first confirms that the screen has the expected scale and size, since the later geometry
// checks mean nothing without them. It then opens a one-section document, shows the find bar and
// opens the section, checking the layout after each step.
class TestViewerScale : public ViewerTest {
    Q_OBJECT

private slots:
    void firstWindowFits() {
        QScreen* screen = QGuiApplication::primaryScreen();
        QCOMPARE(screen->devicePixelRatio(), 2.0);
        const QRect available = screen->availableGeometry();
        // Sizes here are in logical pixels: 1920 / 2 = 960 and 1080 / 2 = 540, with nothing
        // reserved at the screen's edges.
        QCOMPARE(available.size(), QSize(960, 540));
        ScriptedInteraction ui;
        std::unique_ptr<TfrmMain> main = StartViewer({folder.writeDocument(
            QStringLiteral("scaled.qorlix"),
            {{toCp1251(QStringLiteral("Природа родного края")), {{ikText, "Text", 0}}}})});
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));
        QVERIFY2(available.contains(main->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3 x %4")
                                .arg(main->frameGeometry().x())
                                .arg(main->frameGeometry().y())
                                .arg(main->frameGeometry().width())
                                .arg(main->frameGeometry().height())));
        QCOMPARE(main->width(), 701); // the design width still fits

        main->mnuViewFind->trigger();
        settle();
        QVERIFY(main->findBar->isVisible());
        // Mapped into the window's coordinates, as a widget's own geometry is relative to its
        // parent.
        const QRect bar(main->findBar->mapTo(main.get(), QPoint(0, 0)), main->findBar->size());
        QVERIFY(main->rect().contains(bar));

        click(labelsOf(frmArticles).first());
        TabStrip* strip = main->TabControl;
        // The dots belong to the tab's title, which keeps 10 characters, the space included; the
        // loop below checks that the strip cuts nothing more.
        QCOMPARE(tabTitles(),
                 (QStringList{QStringLiteral("Оглавление"), QStringLiteral("Природа ро...")}));
        for (int i = 0; i < strip->count(); ++i)
            QCOMPARE(strip->elidedText(i), strip->tabText(i));
    }
};

int main(int argc, char** argv) {
    // One screen of 1920 x 1080 pixels, shown at twice the scale.
    const OffscreenScreens screens(R"([{"name": "wide", "x": 0, "y": 0, "width": 1920,
        "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}])");
    if (!screens.isValid())
        return 1;
    // Qt reads this variable when the application object is constructed, so it must be set before
    // that.
    qputenv("QT_SCALE_FACTOR", "2");
    Application app(argc, argv, QStringLiteral("ЦРХ"));
    TestViewerScale test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewer_scale.moc"
