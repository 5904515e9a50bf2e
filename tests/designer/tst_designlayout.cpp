// The "Макет" pane: its button and key, its splitter and remembered state, and the pane following
// the document's steps and sections, with its clicks and its accessible text.
#include "designer/dialogs/frmTextDialogUnit.h"
#include "designer/layoutpane.h"
#include "tests/designer/designertest.h"
#include "tests/support/recentsandbox.h"
#include "ui/picturedecode.h"
#include "ui/recentdocuments.h"

#include <QAccessible>
#include <QAction>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <memory>

using namespace qorlith;
using namespace qorlith::test;
using qorlith::designer::LayoutPane;

namespace {

// Section 0 "Первый": header "Заг", text "Текст", picture of slot 0 "Рис"; section 1 "Второй":
// a header "H".
QList<SectionFixture> twoSections() {
    return {{"\xcf\xe5\xf0\xe2\xfb\xe9",
             {{ikHeader, "\xc7\xe0\xe3", 0},
              {ikText, "\xd2\xe5\xea\xf1\xf2", 0},
              {ikPicture, "\xd0\xe8\xf1", 0}}},
            {"\xc2\xf2\xee\xf0\xee\xe9", {{ikHeader, "H", 0}}}};
}

LayoutPane* pane() {
    return frmDesign->panelLayout;
}

QString description() {
    return pane()->accessibleDescription();
}

} // namespace

class TestDesignLayout : public QObject {
    Q_OBJECT
    DesignerSandbox box;
    QString docPath;
    std::unique_ptr<ScriptedInteraction> ui;

    // Starts the designer on the fixture, its window widened unless `resized` is false.
    void start(bool resized = true) {
        QVERIFY(writeDocument(docPath, twoSections(), 1));
        StartDesigner({docPath});
        if (resized)
            frmDesign->resize(900, 500);
        QCoreApplication::processEvents();
    }
    void showPane() {
        frmDesign->cmdFileLayout->click();
        QVERIFY(pane()->isVisible());
        QVERIFY(waitForPictureDecodes());
        QVERIFY(handleEventsUntil([] { return pane()->isComplete(); }, 10000));
    }

private slots:
    void initTestCase() { docPath = box.path(QStringLiteral("doc.qorlix")); }
    void init() {
        suiteSettings().remove(QStringLiteral("Designer"));
        ui = std::make_unique<ScriptedInteraction>();
    }
    void cleanup() {
        const QStringList errors = ui->errors;
        ui.reset();
        closeDesigner();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("; "))));
    }

    // After "Просмотр", behind a separator: checkable, its icon the sixth, its tooltip naming
    // its key; the pane hidden until first shown, the item panel then taking the whole width.
    void buttonAndHiddenPane() {
        start();
        TfrmDesign& w = *frmDesign;
        QToolButton* b = w.cmdFileLayout;
        QCOMPARE(b->toolTip(), QStringLiteral("Макет (F9)"));
        QCOMPARE(b->accessibleName(), QStringLiteral("Макет"));
        QVERIFY(b->isCheckable());
        QVERIFY(!b->isChecked());
        QCOMPARE(b->icon().cacheKey(), w.ImageList1[5].cacheKey());
        QCOMPARE(b->parentWidget(), w.ToolBar);
        const QList<QAction*> actions = w.ToolBar->actions();
        qsizetype at = -1;
        for (qsizetype i = 0; i < actions.size(); ++i)
            if (w.ToolBar->widgetForAction(actions[i]) == b)
                at = i;
        QVERIFY(at >= 2);
        QVERIFY(actions[at - 1]->isSeparator());
        QCOMPARE(w.ToolBar->widgetForAction(actions[at - 2]), w.cmdFileRun);
        QVERIFY(b->x() > w.cmdFileRun->x());
        QVERIFY(pane()->isHidden());
        QCOMPARE(w.panelListClient->width(), w.SplitterLayout->width());
        QCOMPARE(w.SplitterLayout->width(), w.SplitterV->sizes().value(1));
        QCOMPARE(w.ListView->width(), w.panelListClient->width() - 10);
    }

    // Shown by the button or F9: 40 % of the width right of SplitterV, the item panel keeping its
    // layout rule; hidden again by either, the item panel takes the whole width back.
    void showAndHide_data() {
        QTest::addColumn<bool>("byKey");
        QTest::newRow("button") << false;
        QTest::newRow("F9") << true;
    }
    void showAndHide() {
        QFETCH(bool, byKey);
        start();
        TfrmDesign& w = *frmDesign;
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.activateWindow();
        const auto toggle = [&] {
            if (byKey)
                QTest::keyClick(&w, Qt::Key_F9);
            else
                w.cmdFileLayout->click();
            QCoreApplication::processEvents();
        };
        const int right = w.SplitterLayout->width();
        toggle();
        QVERIFY(w.cmdFileLayout->isChecked());
        QVERIFY(pane()->isVisible());
        QVERIFY2(qAbs(pane()->width() - qRound(right * 0.4)) <= 1,
                 qPrintable(QString::number(pane()->width())));
        QCOMPARE(w.ListView->width(), w.panelListClient->width() - 10);
        QCOMPARE(w.SplitterLayout->width(), right);
        toggle();
        QVERIFY(!w.cmdFileLayout->isChecked());
        QVERIFY(pane()->isHidden());
        QCOMPARE(w.panelListClient->width(), right);
    }

    // Whether the pane is shown and its width stay from one start to the next.
    void remembered() {
        start(false); // the window as the program starts it, each time
        QVERIFY(QTest::qWaitForWindowExposed(frmDesign));
        showPane();
        const int right = frmDesign->SplitterLayout->width();
        frmDesign->SplitterLayout->setSizes(
            {right - 150, 150 - frmDesign->SplitterLayout->handleWidth()});
        emit frmDesign->SplitterLayout->splitterMoved(right - 150, 1);
        const int width = pane()->width();
        QVERIFY(qAbs(width - qRound(right * 0.4)) > 10); // not where it was first shown
        closeDesigner();
        start(false);
        QVERIFY(frmDesign->cmdFileLayout->isChecked());
        QVERIFY(!pane()->isHidden());
        QVERIFY(QTest::qWaitForWindowExposed(frmDesign));
        QCoreApplication::processEvents();
        QCOMPARE(pane()->width(), width);
        QCOMPARE(frmDesign->ListView->width(), frmDesign->panelListClient->width() - 10);
        frmDesign->cmdFileLayout->click();
        closeDesigner();
        start(false);
        QVERIFY(pane()->isHidden());
        QVERIFY(!frmDesign->cmdFileLayout->isChecked());
    }

    // The pane shows the current section as its screens, its pictures drawn once decoded; it
    // follows a step, its undo and redo, and a change of section.
    void followsStepsAndSections() {
        start();
        showPane();
        QCOMPARE(pane()->section(), 0);
        QVERIFY(pane()->screenCount() >= 1);
        const int shown = qRound((pane()->widget()->width() - 12) * pane()->devicePixelRatioF());
        QVERIFY(qAbs(pane()->screenImage(0).width() - shown) <= 1);
        const QString first = QStringLiteral("Первый\nЗаг\nТекст\nРис");
        QCOMPARE(description(), first);
        QAccessibleInterface* read = QAccessible::queryAccessibleInterface(pane());
        QVERIFY(read);
        QCOMPARE(read->text(QAccessible::Name), QStringLiteral("Макет раздела"));
        QCOMPARE(read->text(QAccessible::Description), first);
        // The picture is drawn in its place: not the page's white.
        const QRect picture = pane()->itemRect(2);
        QVERIFY(!picture.isEmpty());
        const QImage image = pane()->screenImage(0);
        const QPoint centre = picture.center() - QPoint(6, 6);
        QVERIFY(image.pixelColor(centre) != QColor(Qt::white));

        frmDesign->selectRow(0);
        frmDesign->cmdListMoveDownClick();
        QCOMPARE(description(), QStringLiteral("Первый\nТекст\nЗаг\nРис"));
        QVERIFY(handleEventsUntil([] { return pane()->isComplete(); }, 10000));
        const int decodes = pane()->decodesStarted();
        frmDesign->mnuEditUndo->trigger();
        QCOMPARE(description(), first);
        frmDesign->mnuEditRedo->trigger();
        QCOMPARE(description(), QStringLiteral("Первый\nТекст\nЗаг\nРис"));
        // Its pictures kept while the section is shown: drawn again without a decode.
        QVERIFY(pane()->isComplete());
        QCOMPARE(pane()->decodesStarted(), decodes);

        frmDesign->selectSection(1);
        frmDesign->lstArticles1Click();
        QCOMPARE(pane()->section(), 1);
        QCOMPARE(description(), QStringLiteral("Второй\nH"));
        QCOMPARE(read->text(QAccessible::Description), QStringLiteral("Второй\nH"));
    }

    // A click on an item selects its row; a double-click edits it as Enter does.
    void clickSelectsRow_data() {
        QTest::addColumn<int>("item");
        QTest::newRow("header") << 0;
        QTest::newRow("text") << 1;
        QTest::newRow("picture") << 2;
    }
    void clickSelectsRow() {
        QFETCH(int, item);
        start();
        showPane();
        const QRect r = pane()->itemRect(item);
        QVERIFY(!r.isEmpty());
        QTest::mouseClick(pane()->widget(), Qt::LeftButton, {}, r.center());
        QCOMPARE(frmDesign->currentRow(), item);
        frmDesign->selectRow(-1);
        QTest::mouseClick(pane()->widget(), Qt::LeftButton, {}, QPoint(1, 1)); // between screens
        QCOMPARE(frmDesign->currentRow(), -1);
        if (item == 0) { // a header is edited in a prompt, a text and a picture in their dialogs
            ui->answerInput(std::nullopt);
        } else {
            ui->answerDialog([](QDialog& d) {
                d.reject();
                return int(QDialog::Rejected);
            });
        }
        QTest::mouseDClick(pane()->widget(), Qt::LeftButton, {}, r.center());
        QCOMPARE(frmDesign->currentRow(), item);
        QCOMPARE(ui->callsOf(item == 0 ? Recorded::Input : Recorded::Dialog).size(), 1);
        if (item > 0)
            QCOMPARE(ui->callsOf(Recorded::Dialog).value(0).dialogClass,
                     item == 2 ? QStringLiteral("TfrmPicture") : QStringLiteral("TfrmTextDialog"));
    }

    // The section's texts in reading order, items of other kinds left out, at most 2,000
    // characters.
    void readingText_data() {
        QTest::addColumn<QList<DocumentItem>>("items");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << QList<DocumentItem>{} << QStringLiteral("T");
        QTest::newRow("all kinds") << QList<DocumentItem>{{ikPicture, "c", 0},
                                                          {7, "x", 0},
                                                          {ikText, "t", 0},
                                                          {ikHeader, "h", 0},
                                                          {ikPicture, "", 0}}
                                   << QStringLiteral("T\nc\nt\nh");
        QTest::newRow("long") << QList<DocumentItem>{{ikText, QByteArray(3000, 'a'), 0}}
                              << QStringLiteral("T\n") + QString(1998, QLatin1Char('a'));
    }
    void readingText() {
        QFETCH(QList<DocumentItem>, items);
        QFETCH(QString, expected);
        DocumentModel doc;
        doc.SectionTitles = {"T"};
        doc.SectionItems = {items};
        QCOMPARE(designer::sectionReadingText(doc, 0), expected);
        QCOMPARE(designer::sectionReadingText(doc, 1), QString());
    }
};

int main(int argc, char** argv) {
    const RecentSandbox sandbox; // the remembered state in a home of its own
    qorlith::Application app(argc, argv, QStringLiteral("Qorlith Studio"));
    TestDesignLayout test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_designlayout.moc"
