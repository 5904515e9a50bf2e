// The designer's recent documents: the drop-down arrow of "Открыть", what enters the list, and an
// entry opening exactly as Open does with that file chosen (save prompt included).
#include "designertest.h"
#include "recentdocuments.h"
#include "recentsandbox.h"

#include <QMimeData>
#include <QStyleOptionToolButton>
#include <QTimer>
#include <QUrl>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// Checks which actions of the designer put a document on its recent list and what choosing an
// entry then does. Each test starts the designer, queues answers in a ScriptedInteraction before
// the action that asks for them, and compares the recorded calls and the menu's entry texts with
// the expected ones. The recent list outlives a single test, so init() resets it through this
// pointer, which main() sets before the tests run.
RecentSandbox* sandbox = nullptr;

// Compared as whole lines with what boxes() gives, so a changed text, title or icon fails the
// tests as much as a missing box does.
const QString kOpenFailed =
    boxLine(QStringLiteral("Не удалось открыть файл"), QStringLiteral("Ошибка"), MsgIcon::Warning);
const QString kOpenPrompt =
    boxLine(QStringLiteral("В файл были внесены изменения, вы хотите их сохранить?"),
            QStringLiteral("Сохранение"), MsgIcon::Question, MsgButtons::YesNoCancel);

// Reads the entries as the menu holds them now, without opening it. In "&1 a.qorlix" the ampersand
// is Qt's mnemonic mark, so the digit is the key that picks the entry.
QStringList entryTexts() {
    QStringList texts;
    for (const QAction* entry : frmDesign->cmdFileOpen->recentMenu()->entryActions())
        texts << entry->text();
    return texts;
}

// Presses the button's arrow; when a menu shows, gives its entries and closes it.
std::optional<QStringList> pressArrow() {
    RecentDocumentsButton* button = frmDesign->cmdFileOpen;
    // Stays nullopt when no menu showed, which keeps "nothing opened" apart from a menu that
    // opened with no entries.
    std::optional<QStringList> shown;
    // Queued before the click because a tool button's popup runs its own event loop and the press
    // returns only once the menu is closed. The timer fires inside that loop, reads the entries
    // and closes the menu; without it the click would hang.
    QTimer::singleShot(0, button, [&] {
        QMenu* menu = button->recentMenu();
        if (menu->isVisible()) {
            shown = entryTexts();
            menu->close();
        }
    });
    QTest::mouseClick(button, Qt::LeftButton, {}, button->arrowRect().center());
    // When no menu opened, the timer may still be waiting. It has to run here, while the locals it
    // captured by reference exist.
    QCoreApplication::processEvents();
    return shown;
}

} // namespace

class TestDesignRecent : public QObject {
    Q_OBJECT
    DesignerSandbox box;

    QString path(const QString& name) const { return box.path(name); }

private slots:
    void init() {
        // The box lives as long as the test object, so documents written by one test would still
        // be there for the next. The folder and the template picture are made anew after the
        // removal.
        sandbox->reset();
        QDir(box.path(QString())).removeRecursively();
        QDir().mkpath(box.path(QStringLiteral("Data")));
        QVERIFY(writeAll(templatePath(), makeJpeg(8, 8)));
    }
    // Qt Test runs this after each data row, also after a failed check, so no window is left over
    // for the next start.
    void cleanup() { closeDesigner(); }

    // A click on the button opens the dialog as ever; the arrow holds the list, read again when
    // pressed, and does nothing while the list is empty.
    void button() {
        StartDesigner({});
        QVERIFY(QTest::qWaitForWindowExposed(frmDesign));
        RecentDocumentsButton* open = frmDesign->cmdFileOpen;
        QCOMPARE(open->popupMode(), QToolButton::MenuButtonPopup);
        QCOMPARE(open->menu(), open->recentMenu());
        QCOMPARE(open->recentMenu()->title(), QStringLiteral("Последние документы"));
        QVERIFY(!open->recentMenu()->isEnabled());
        QCOMPARE(frmDesign->menuWidget(), nullptr); // still no menu bar

        ScriptedInteraction script;
        script.answerOpenFile(std::nullopt);
        // Halfway between the button's left edge and the arrow: with the arrow starting at x = 60
        // the click lands at x = 30, on the part that opens the dialog.
        const QPoint face(open->arrowRect().left() / 2, open->height() / 2);
        QTest::mouseClick(open, Qt::LeftButton, {}, face);
        QCOMPARE(script.callsOf(Recorded::OpenFile).size(), 1);
        // The cancelled dialog is the only call, so cancelling brought up no message box.
        QCOMPARE(script.calls.size(), 1);

        QCOMPARE(pressArrow(), std::nullopt);
        QVERIFY(writeDocument(path(QStringLiteral("a.qorlix")), {{"A", {}}}));
        addRecentDocument(path(QStringLiteral("a.qorlix"))); // as the viewer would
        QCOMPARE(pressArrow(), std::optional<QStringList>(QStringList{"&1 a.qorlix"}));
        QVERIFY(open->recentMenu()->isEnabled());
        // Still the one call from the click on the face: neither press of the arrow opened a
        // dialog.
        QCOMPARE(script.calls.size(), 1);
    }

    // Every way of opening or saving a document records it; Preview and failed loads do not.
    void recorded_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("command line") << "command line" << QStringList{"&1 doc.qorlix"};
        QTest::newRow("Open") << "open" << QStringList{"&1 doc.qorlix"};
        QTest::newRow("drop") << "drop" << QStringList{"&1 doc.qorlix"};
        QTest::newRow("Save As") << "save as" << QStringList{"&1 saved.qorlix"};
        QTest::newRow("Save") << "save" << QStringList{"&1 doc.qorlix"};
        QTest::newRow("Preview") << "preview" << QStringList{};
        QTest::newRow("file that cannot be read") << "open missing" << QStringList{};
    }
    void recorded() {
        QFETCH(QString, how);
        const QString doc = path(QStringLiteral("doc.qorlix"));
        QVERIFY(writeDocument(doc, {{"A", {{ikText, "t", 0}}}}));
        ScriptedInteraction script;
        if (how == QLatin1String("command line")) {
            StartDesigner({doc});
        } else if (how == QLatin1String("save")) {
            // The model and its path are set directly, so the document is never opened here and
            // its entry can come only from the save. Both are set before the designer starts.
            fillModel({{"A", {}}});
            CurrentDocumentPath = doc;
            StartDesigner({});
            frmDesign->cmdFileSave->click();
        } else {
            StartDesigner({});
            if (how == QLatin1String("open")) {
                script.answerOpenFile(doc);
                frmDesign->cmdFileOpenClick();
            } else if (how == QLatin1String("open missing")) {
                script.answerOpenFile(path(QStringLiteral("missing.qorlix")));
                script.answerMessage(MsgAnswer::Ok);
                frmDesign->cmdFileOpenClick();
                QCOMPARE(boxes(script), QStringList{kOpenFailed});
            } else if (how == QLatin1String("drop")) {
                // The drag enter goes first, as in a real drag, and the events are processed
                // before the check so that work posted by the drop has run.
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(doc)});
                const QPoint pos = frmDesign->rect().center();
                QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(frmDesign, &enter);
                QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(frmDesign, &drop);
                QCoreApplication::processEvents();
                QCOMPARE(listedSections(), QStringList{"A"});
            } else if (how == QLatin1String("save as")) {
                // The name is answered without an extension; the file and the entry are both
                // expected as saved.qorlix.
                script.answerSaveFile(path(QStringLiteral("saved")));
                frmDesign->cmdFileSaveAs->click();
                QVERIFY(QFileInfo::exists(path(QStringLiteral("saved.qorlix"))));
            } else if (how == QLatin1String("preview")) {
                script.answerStart(true);
                frmDesign->cmdFileRun->click();
                QCOMPARE(script.callsOf(Recorded::Start).size(), 1);
            }
        }
        QVERIFY2(script.errors.isEmpty(), qPrintable(script.errors.join(u'\n')));
        // An answer left over means an expected prompt never came.
        QCOMPARE(script.pendingAnswers(), 0);
        QTEST(entryTexts(), "listed");
        QCOMPARE(frmDesign->cmdFileOpen->recentMenu()->isEnabled(), !entryTexts().isEmpty());
    }

    // An entry opens as Open with that file chosen: the save prompt first, then the load; a file
    // that cannot be read is reported and leaves the list.
    void chooseEntry_data() {
        QTest::addColumn<bool>("modified");
        // Rows without a change never script their 0, but chooseEntry() still compares it with Yes
        // at its end, so Yes must differ from 0.
        QTest::addColumn<int>("answer"); // to the save prompt
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QStringList>("listed");
        // Newest first: a is recorded before the designer starts with b. Loading a turns this
        // order into aFirst; a cancelled prompt leaves it as it is.
        const QStringList both{"&1 b.qorlix", "&2 a.qorlix"};
        const QStringList aFirst{"&1 a.qorlix", "&2 b.qorlix"};
        QTest::newRow("clean") << false << 0 << false << QStringList() << QStringList{"A"}
                               << aFirst;
        QTest::newRow("modified, not saved")
            << true << int(MsgAnswer::No) << false << QStringList{kOpenPrompt} << QStringList{"A"}
            << aFirst;
        QTest::newRow("modified, saved first")
            << true << int(MsgAnswer::Yes) << false << QStringList{kOpenPrompt} << QStringList{"A"}
            << aFirst;
        QTest::newRow("modified, cancelled")
            << true << int(MsgAnswer::Cancel) << false << QStringList{kOpenPrompt}
            << QStringList{"B", "Новый"} << both;
        QTest::newRow("missing file") << false << 0 << true << QStringList{kOpenFailed}
                                      << QStringList{"B"} << QStringList{"&1 b.qorlix"};
        // Answering No discards nothing by itself: the load fails, so the unsaved section stays in
        // the window and only the entry of a goes.
        QTest::newRow("missing file, modified")
            << true << int(MsgAnswer::No) << true << QStringList{kOpenPrompt, kOpenFailed}
            << QStringList{"B", "Новый"} << QStringList{"&1 b.qorlix"};
    }
    void chooseEntry() {
        QFETCH(bool, modified);
        QFETCH(int, answer);
        QFETCH(bool, missing);
        const QString a = path(QStringLiteral("a.qorlix")), b = path(QStringLiteral("b.qorlix"));
        QVERIFY(writeDocument(a, {{"A", {}}}));
        QVERIFY(writeDocument(b, {{"B", {}}}));
        addRecentDocument(a);
        StartDesigner({b});
        QCOMPARE(entryTexts(), (QStringList{"&1 b.qorlix", "&2 a.qorlix"}));
        ScriptedInteraction script;
        if (modified) {
            script.answerInput(QStringLiteral("Новый"));
            frmDesign->cmdSplashAddClick();
            script.answerMessage(MsgAnswer(answer));
        }
        if (missing) {
            // Removed only after the start, when the menu already holds the entry. Its Ok is
            // queued behind the answer to the save prompt, the order in which the boxes appear.
            QVERIFY(QFile::remove(a));
            script.answerMessage(MsgAnswer::Ok);
        }
        // Adding the section has already used one input in the modified rows, so the count is
        // compared with this value and not with zero.
        const auto inputs = script.callsOf(Recorded::Input).size();
        // Index 1 is "&2 a.qorlix", the document that is not open.
        frmDesign->cmdFileOpen->recentMenu()->entryActions().at(1)->trigger();
        QVERIFY2(script.errors.isEmpty(), qPrintable(script.errors.join(u'\n')));
        QCOMPARE(script.pendingAnswers(), 0);
        QTEST(boxes(script), "shown");
        QCOMPARE(script.callsOf(Recorded::OpenFile).size(), 0);
        QCOMPARE(script.callsOf(Recorded::Input).size(), inputs);
        QTEST(listedSections(), "sections");
        QTEST(entryTexts(), "listed");
        // "Yes" saved the edit into b.qorlix before the load.
        QVERIFY(LoadDocument(b));
        // Comes last because loading b replaces the sections checked above. The file was written
        // with one section, "B"; saving the added one makes two.
        QCOMPARE(SectionTitles.size(), answer == int(MsgAnswer::Yes) ? 2 : 1);
    }
};

int main(int argc, char** argv) {
    RecentSandbox home; // before the application object: Qt and GLib read the folders once
    // Set before qExec, since init() uses it. Locals are destroyed in reverse order, so the
    // sandbox outlasts both the test object and the application.
    sandbox = &home;
    Application app(argc, argv, QStringLiteral("Qorlith Studio"));
    TestDesignRecent test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_designrecent.moc"
