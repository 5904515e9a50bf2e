// The viewer's section tabs: closing them by Ctrl+W, Ctrl+F4, their close buttons and a middle
// click, and tabs wide enough for their titles under any font.
#include "core/cp1251.h"
#include "tests/viewer/viewerfixture.h"
#include "ui/app.h"
#include "viewer/viewer.h"

#include <QAccessible>
#include <QMdiArea>
#include <QScopeGuard>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

namespace {

void openSection(int i) {
    click(labelsOf(frmArticles).at(i));
}

// Opens sections A, B and C (of a document of sections A to D) in the order C, A, B, so the tabs
// are Оглавление, C, A, B.
void openThreeSections() {
    for (int s : {2, 0, 1}) {
        frmMain->showContentsPage();
        openSection(s);
    }
}

} // namespace

class TestViewerTabs : public ViewerTest {
    Q_OBJECT

    void start() {
        main = StartViewer({folder.writeDocument(QStringLiteral("tabs.qorlix"),
                                                 sectionsNamed({"A", "B", "C", "D"}))});
        QVERIFY(QTest::qWaitForWindowActive(main.get()));
        openThreeSections();
    }

private slots:
    void closeTab_data() {
        QTest::addColumn<int>("front"); // the tab brought to the front first
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("target"); // the tab clicked (close button, middle click)
        QTest::addColumn<QStringList>("tabs");
        QTest::addColumn<int>("frontAfter");

        const QString contents = QStringLiteral("Оглавление");
        const QStringList all{contents, "C", "A", "B"};
        QTest::newRow("Ctrl+W, last tab")
            << 3 << "Ctrl+W" << -1 << QStringList{contents, "C", "A"} << 2;
        QTest::newRow("Ctrl+F4, middle tab")
            << 2 << "Ctrl+F4" << -1 << QStringList{contents, "C", "B"} << 1;
        QTest::newRow("Ctrl+W, first section: the contents come to the front")
            << 1 << "Ctrl+W" << -1 << QStringList{contents, "A", "B"} << 0;
        QTest::newRow("Ctrl+W on the contents does nothing") << 0 << "Ctrl+W" << -1 << all << 0;
        QTest::newRow("Ctrl+F4 on the contents does nothing") << 0 << "Ctrl+F4" << -1 << all << 0;
        QTest::newRow("close button, tab in front")
            << 2 << "button" << 2 << QStringList{contents, "C", "B"} << 1;
        QTest::newRow("close button, tab behind: the front stays")
            << 3 << "button" << 1 << QStringList{contents, "A", "B"} << 2;
        QTest::newRow("middle click, tab in front")
            << 3 << "middle" << 3 << QStringList{contents, "C", "A"} << 2;
        QTest::newRow("middle click, tab behind: the front stays")
            << 1 << "middle" << 2 << QStringList{contents, "C", "B"} << 1;
        QTest::newRow("middle click on the contents does nothing")
            << 2 << "middle" << 0 << all << 2;
        QTest::newRow("middle click beside the tabs does nothing")
            << 2 << "middle" << 99 << all << 2;
    }
    void closeTab() {
        QFETCH(int, front);
        QFETCH(QString, how);
        QFETCH(int, target);
        QFETCH(QStringList, tabs);
        QFETCH(int, frontAfter);
        ScriptedInteraction ui;
        start();
        TabStrip* strip = main->TabControl;
        QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tabRect(front).center());
        QCOMPARE(strip->currentIndex(), front);
        const QList<QPointer<QMdiSubWindow>> before{main->Pages.begin(), main->Pages.end()};

        if (how == QLatin1String("button")) {
            click(strip->closeButton(target));
        } else if (how == QLatin1String("middle")) {
            const QPoint at = target < strip->count()
                                  ? strip->tabRect(target).center()
                                  : QPoint(strip->width() - 2, strip->height() / 2);
            QVERIFY(strip->tabAt(at) == (target < strip->count() ? target : -1));
            QTest::mouseClick(strip, Qt::MiddleButton, {}, at);
        } else {
            QTest::keyClick(QApplication::focusWidget(),
                            how == QLatin1String("Ctrl+W") ? Qt::Key_W : Qt::Key_F4,
                            Qt::ControlModifier);
        }
        settle();

        QCOMPARE(tabTitles(), tabs);
        QCOMPARE(strip->currentIndex(), frontAfter);
        QCOMPARE(main->Pages.size(), tabs.size());
        QCOMPARE(main->mdiClient->subWindowList().size(), tabs.size());
        QCOMPARE(main->mdiClient->activeSubWindow(), main->Pages[frontAfter]);
        QVERIFY(main->Pages[frontAfter]->isVisible());
        // The keys go on working: the focus is on the page in front.
        QVERIFY(main->Pages[frontAfter]->isAncestorOf(QApplication::focusWidget()));
        QCOMPARE(main->Pages.first(), frmArticles);
        for (int i = 1; i < tabs.size(); ++i)
            QCOMPARE(main->Pages[i]->windowTitle(), tabs[i]);
        // A closed page is gone for good; the others are the same pages as before.
        const int closed = int(std::count(before.begin(), before.end(), nullptr));
        QCOMPARE(closed, int(before.size() - tabs.size()));

        // Opening a closed section again appends its tab at the end and brings it to the front.
        if (closed == 1) {
            const QStringList had = all();
            QString gone;
            for (const QString& t : had)
                if (!tabs.contains(t))
                    gone = t;
            main->showContentsPage();
            openSection(int(gone[0].unicode() - u'A'));
            QCOMPARE(tabTitles(), tabs + QStringList{gone});
            QCOMPARE(strip->currentIndex(), tabs.size());
            QCOMPARE(main->Pages.size(), tabs.size() + 1);
        }
    }

    // Only section tabs have a close button, named for assistive technology.
    void closeButtons() {
        ScriptedInteraction ui;
        start();
        TabStrip* strip = main->TabControl;
        QCOMPARE(strip->closeButton(0), nullptr);
        for (int i = 1; i < strip->count(); ++i) {
            QWidget* button = strip->closeButton(i);
            QVERIFY(button);
            QVERIFY(button->isVisible());
            QVERIFY(strip->tabRect(i).contains(button->geometry()));
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(button);
            QVERIFY(face);
            QCOMPARE(face->text(QAccessible::Name), QStringLiteral("Закрыть"));
        }
        // A new document: the contents tab again without one.
        main->openDocumentFile(
            folder.writeDocument(QStringLiteral("other.qorlix"), sectionsNamed({"X"})));
        QCOMPARE(strip->count(), 1);
        QCOMPARE(strip->closeButton(0), nullptr);
    }

    // A tab is at least 100 x 20 and as wide as its text and its close button; nothing is cut
    // beyond the 10 characters a section's tab shows, whatever the font of the desktop's theme.
    void widthFollowsText_data() {
        QTest::addColumn<int>("pointSize"); // 0: the program's own font
        QTest::newRow("own font") << 0;
        QTest::newRow("11 pt, as a desktop theme gives") << 11;
        QTest::newRow("16 pt") << 16;
    }
    void widthFollowsText() {
        QFETCH(int, pointSize);
        const QFont own = QApplication::font();
        QFont font = own;
        if (pointSize > 0)
            font.setPointSize(pointSize);
        QApplication::setFont(font);
        const auto restore = qScopeGuard([&] { QApplication::setFont(own); });
        ScriptedInteraction ui;
        main = StartViewer({folder.writeDocument(
            QStringLiteral("wide.qorlix"),
            sectionsNamed({toCp1251(QStringLiteral("Природа родного края")),
                           toCp1251(QStringLiteral("ШЖЩШЖЩШЖЩШЖЩ")), "Ab"}))});
        for (int s : {0, 1, 2}) {
            main->showContentsPage();
            openSection(s);
        }
        settle();
        TabStrip* strip = main->TabControl;
        QCOMPARE(tabTitles(),
                 (QStringList{QStringLiteral("Оглавление"), QStringLiteral("Природа ро..."),
                              QStringLiteral("ШЖЩШЖЩШЖЩШ..."), QStringLiteral("Ab")}));
        const QFontMetrics metrics = strip->fontMetrics();
        for (int i = 0; i < strip->count(); ++i) {
            const QRect tab = strip->tabRect(i);
            QWidget* button = strip->closeButton(i);
            QCOMPARE(strip->elidedText(i), strip->tabText(i));
            QVERIFY(tab.width() >= 100);
            QVERIFY(tab.height() >= 20);
            QVERIFY2(tab.width() >= metrics.horizontalAdvance(strip->tabText(i)) +
                                        (button ? button->width() : 0),
                     qPrintable(strip->tabText(i)));
            if (button)
                QVERIFY(tab.contains(button->geometry()));
        }
        // The strip lies whole in its panel.
        QVERIFY(main->Panel1->rect().contains(strip->geometry()));
        QVERIFY(strip->geometry().height() >= strip->tabRect(0).height());
        if (pointSize == 0) { // the design size where the text fits
            QCOMPARE(strip->tabRect(0).size(), QSize(100, 20));
            QCOMPARE(strip->tabRect(3).size(), QSize(100, 20));
            QCOMPARE(main->Panel1->height(), 26);
        }
    }

private:
    static QStringList all() { return {QStringLiteral("Оглавление"), "C", "A", "B"}; }
};

int main(int argc, char** argv) {
    Application app(argc, argv, QStringLiteral("ЦРХ"));
    TestViewerTabs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewer_tabs.moc"
