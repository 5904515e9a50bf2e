// The designer's recent documents: the drop-down arrow of "Открыть", what enters the list, and an
// entry opening exactly as Open does with that file chosen (save prompt included).
#include "designer/dialogs/frmPictureUnit.h"
#include "tests/designer/designertest.h"
#include "tests/support/recentsandbox.h"
#include "ui/previewcopy.h"
#include "ui/recentdocuments.h"
#include "ui/startfolders.h"

#include <QMimeData>
#include <QPushButton>
#include <QStyleOptionToolButton>
#include <QTimer>
#include <QUrl>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// Set by main before the tests run and never owned here; the test methods use it without a null
// check, so they depend on that main.
RecentSandbox* sandbox = nullptr;

const QString kOpenFailed =
    boxLine(QStringLiteral("Не удалось открыть файл"), QStringLiteral("Ошибка"), MsgIcon::Warning);
// Yes saves and goes on, No goes on without saving, Cancel stops the action. For a missing file
// chosen over an unsaved edit this box comes before kOpenFailed.
const QString kOpenPrompt =
    boxLine(QStringLiteral("В файл были внесены изменения, вы хотите их сохранить?"),
            QStringLiteral("Сохранение"), MsgIcon::Question, MsgButtons::YesNoCancel);

// Reads the menu of the current frmDesign, so a designer must be running. The texts carry the
// mnemonic number, as in "&1 a.qorlix", so comparing them checks the order as well as the names.
QStringList entryTexts() {
    QStringList texts;
    for (const QAction* entry : frmDesign->cmdFileOpen->recentMenu()->entryActions())
        texts << entry->text();
    return texts;
}

// Presses the button's arrow; when a menu shows, gives its entries and closes it.
std::optional<QStringList> pressArrow() {
    RecentDocumentsButton* button = frmDesign->cmdFileOpen;
    std::optional<QStringList> shown;
    // Queued before the click because a tool button's menu can run its own event loop inside the
    // press: the check then fires from within that loop, while the menu is up.
    QTimer::singleShot(0, button, [&] {
        QMenu* menu = button->recentMenu();
        if (menu->isVisible()) {
            shown = entryTexts();
            // Ends the menu's loop so that the click below can return.
            menu->close();
        }
    });
    // The point has to lie in the arrow's part of the button; a click elsewhere on it opens the
    // file dialog instead.
    QTest::mouseClick(button, Qt::LeftButton, {}, button->arrowRect().center());
    // When no menu came up, the click returns with the timer still waiting. It fires here, finds
    // nothing visible and leaves `shown` empty, and it does so while the locals it holds by
    // reference still exist.
    QCoreApplication::processEvents();
    return shown;
}

// Runs one of the file dialogs of the designer with `chosen` as its answer (nothing: cancelled)
// and gives the folder it was asked to open in: "open" and "save as" of the main window, "load"
// and "export" of the picture dialog.
QString runDialog(ScriptedInteraction& script, const QString& dialog,
                  const std::optional<QString>& chosen) {
    // Any name other than "open" and "load" counts as a saving dialog, here and in the choice of
    // the recorded kind below. The answer is queued before the dialog is triggered, since the
    // script replies from inside that call.
    const bool opens = dialog == QLatin1String("open") || dialog == QLatin1String("load");
    if (opens)
        script.answerOpenFile(chosen);
    else
        script.answerSaveFile(chosen);
    if (dialog == QLatin1String("open") || dialog == QLatin1String("save as")) {
        if (dialog == QLatin1String("open"))
            frmDesign->cmdFileOpenClick();
        else
            frmDesign->cmdFileSaveAsClick();
    } else {
        // Lives only for this block and is never shown; its button and menu action are triggered
        // directly.
        TfrmPicture picture(frmDesign);
        if (dialog == QLatin1String("load")) {
            picture.cmdLoadPicture->click();
        } else {
            picture.mnuSave->trigger();
            // Delivers the calls queued to the picture dialog while it still exists. Qt drops
            // events posted to an object once it is destroyed, which happens at the end of this
            // block.
            QCoreApplication::sendPostedEvents(&picture, QEvent::MetaCall);
        }
    }
    const Recorded::Kind kind = opens ? Recorded::OpenFile : Recorded::SaveFile;
    // The last call is the one just made: dialogFolders runs two dialogs on one script, and both
    // may be of the same kind. With no call recorded the result is empty, which makes the caller's
    // comparison fail instead of reading from an empty list.
    return script.callsOf(kind).isEmpty() ? QString() : script.callsOf(kind).last().file.folder;
}

} // namespace

// Each test starts its own designer, after it has laid out the files, list and folders that the
// start should find. `box` holds the documents, while the file-wide sandbox holds the recent list
// and the desktop folders.
class TestDesignRecent : public QObject {
    Q_OBJECT
    DesignerSandbox box;

    QString path(const QString& name) const { return box.path(name); }

private slots:
    void init() {
        // Clears the list and remembered folders, so that one data row can't pass or fail on what
        // the row before it left. If the check below fails, Qt Test skips the row's test function.
        sandbox->reset();
        QVERIFY(box.reset());
    }
    // Runs after a failed check too, so the window of a failed row is gone before the next row
    // starts.
    void cleanup() { closeDesigner(); }

    // With the focus on "Открыть", Alt+Down and the Menu key open the arrow's list, read again;
    // Down alone does not, and nothing opens while the list is empty.
    void arrowByKey_data() {
        // Key and modifiers travel as int and are cast back to the Qt types at the key press.
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("opens");
        QTest::newRow("Alt+Down") << int(Qt::Key_Down) << int(Qt::AltModifier) << true;
        QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier) << true;
        // This row and the next each share one half with Alt+Down, the key or the modifier, so a
        // handler that tested only one of them would fail here.
        QTest::newRow("Down") << int(Qt::Key_Down) << int(Qt::NoModifier) << false;
        QTest::newRow("Alt+Up") << int(Qt::Key_Up) << int(Qt::AltModifier) << false;
    }
    void arrowByKey() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, opens);
        StartDesigner({});
        frmDesign->activateWindow();
        // A widget gets the keyboard focus only in an active window, so the focus is set after
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(frmDesign));
        RecentDocumentsButton* open = frmDesign->cmdFileOpen;
        open->setFocus(Qt::TabFocusReason);
        // Works as pressArrow does, with the check queued before the key since the menu may hold
        // the key press until it closes. Here too processEvents lets the timer fire before its
        // captured locals go.
        const auto pressKey = [&] {
            std::optional<QStringList> shown;
            QTimer::singleShot(0, open, [&] {
                if (open->recentMenu()->isVisible()) {
                    shown = entryTexts();
                    open->recentMenu()->close();
                }
            });
            QTest::keyClick(open, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
            QCoreApplication::processEvents();
            return shown;
        };
        // The list is still empty, so even the rows that open the menu must show nothing here. For
        // "Menu" the two presses give nothing, then "&1 a.qorlix"; for "Down" they give nothing
        // twice.
        QCOMPARE(pressKey(), std::nullopt);
        QVERIFY(writeDocument(path(QStringLiteral("a.qorlix")), {{"A", {}}}));
        // Added after the designer started, so the entry can show only if the list is read again
        // at the key press.
        addRecentDocument(path(QStringLiteral("a.qorlix"))); // as the viewer would
        QCOMPARE(pressKey(),
                 opens ? std::optional<QStringList>(QStringList{"&1 a.qorlix"}) : std::nullopt);
        // The window's focus stays on the button, given back once the window is active again.
        QCOMPARE(frmDesign->focusWidget(), open);
    }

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
        // the click lands at x = 30.
        const QPoint face(open->arrowRect().left() / 2, open->height() / 2);
        QTest::mouseClick(open, Qt::LeftButton, {}, face);
        QCOMPARE(script.callsOf(Recorded::OpenFile).size(), 1);
        // Counts calls of every kind, so a message box beside the file dialog would fail this as
        // well.
        QCOMPARE(script.calls.size(), 1);

        // The cancelled dialog must have recorded nothing, so the list is still empty and the
        // arrow shows no menu.
        QCOMPARE(pressArrow(), std::nullopt);
        QVERIFY(writeDocument(path(QStringLiteral("a.qorlix")), {{"A", {}}}));
        addRecentDocument(path(QStringLiteral("a.qorlix"))); // as the viewer would
        QCOMPARE(pressArrow(), std::optional<QStringList>(QStringList{"&1 a.qorlix"}));
        QVERIFY(open->recentMenu()->isEnabled());
        // Still the one dialog from the click on the button's face: neither press of the arrow
        // opened another.
        QCOMPARE(script.calls.size(), 1);
    }

    // Every way of opening or saving a document records it; Preview and failed loads do not.
    void recorded_data() {
        // `how` picks the branch in recorded(), and `listed` is the whole list expected
        // afterwards, so an extra entry fails a row just as a lacking one does.
        QTest::addColumn<QString>("how");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("command line") << "command line" << QStringList{"&1 doc.qorlix"};
        QTest::newRow("Open") << "open" << QStringList{"&1 doc.qorlix"};
        QTest::newRow("drop") << "drop" << QStringList{"&1 doc.qorlix"};
        // The scripted answer is "saved" without a suffix; the entry must name the file really
        // written, saved.qorlix.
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
            // The model and its path are set directly, without opening doc.qorlix, so that the
            // entry can come only from Save. Starting with the file as an argument would already
            // have listed it.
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
                // The answers are queued in the order they are used: the file dialog first, then
                // the box that reports the failed load.
                script.answerOpenFile(path(QStringLiteral("missing.qorlix")));
                script.answerMessage(MsgAnswer::Ok);
                frmDesign->cmdFileOpenClick();
                QCOMPARE(boxes(script), QStringList{kOpenFailed});
            } else if (how == QLatin1String("drop")) {
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(doc)});
                const QPoint pos = frmDesign->rect().center();
                // The events go straight to the window, enter before drop as in a real drag. Both
                // only point to `data`, which therefore has to outlive them.
                QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(frmDesign, &enter);
                QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(frmDesign, &drop);
                // Anything the drop handler put off runs here, before the sections are compared
                // and while `data` is still alive.
                QCoreApplication::processEvents();
                QCOMPARE(listedSections(), QStringList{"A"});
            } else if (how == QLatin1String("save as")) {
                script.answerSaveFile(path(QStringLiteral("saved")));
                frmDesign->cmdFileSaveAs->click();
                QVERIFY(QFileInfo::exists(path(QStringLiteral("saved.qorlix"))));
            } else if (how == QLatin1String("preview")) {
                // The script answers the program start, so the test can check that exactly one was
                // asked for.
                script.answerStart(true);
                frmDesign->cmdFileRun->click();
                QCOMPARE(script.callsOf(Recorded::Start).size(), 1);
            }
        }
        QVERIFY2(script.errors.isEmpty(), qPrintable(script.errors.join(u'\n')));
        // An unused answer means that an expected dialog never came up, which the list alone might
        // not show.
        QCOMPARE(script.pendingAnswers(), 0);
        QTEST(entryTexts(), "listed");
        QCOMPARE(frmDesign->cmdFileOpen->recentMenu()->isEnabled(), !entryTexts().isEmpty());
    }

    // An entry opens as Open with that file chosen: the save prompt first, then the load; a file
    // that cannot be read is reported and leaves the list.
    void chooseEntry_data() {
        // Rows without an edit pass 0 as the answer. It is never queued, but the last check of
        // chooseEntry compares it with Yes, so it must differ from that value.
        QTest::addColumn<bool>("modified");
        QTest::addColumn<int>("answer"); // to the save prompt
        QTest::addColumn<bool>("missing");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QStringList>("sections");
        QTest::addColumn<QStringList>("listed");
        // The list before the choice: b.qorlix is on top because the designer opened it last.
        // Opening a.qorlix moves it up to give `aFirst`, still two entries without a duplicate.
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
        // Cancel stops everything: the unsaved section stays in the window and the order of the
        // list does not change.
        QTest::newRow("modified, cancelled")
            << true << int(MsgAnswer::Cancel) << false << QStringList{kOpenPrompt}
            << QStringList{"B", "Новый"} << both;
        QTest::newRow("missing file") << false << 0 << true << QStringList{kOpenFailed}
                                      << QStringList{"B"} << QStringList{"&1 b.qorlix"};
        // No drops the edit only if the load succeeds. Here it fails, so the edited document stays
        // open, while a.qorlix still leaves the list.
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
        // Added before the start, so that opening b.qorlix puts it above a.qorlix and the entry to
        // choose is the second one.
        addRecentDocument(a);
        StartDesigner({b});
        QCOMPARE(entryTexts(), (QStringList{"&1 b.qorlix", "&2 a.qorlix"}));
        ScriptedInteraction script;
        if (modified) {
            // The name must be waiting before the click, which asks for it at once. The new
            // section makes the document modified, so choosing an entry brings up the save prompt.
            script.answerInput(QStringLiteral("Новый"));
            frmDesign->cmdSplashAddClick();
            script.answerMessage(MsgAnswer(answer));
        }
        if (missing) {
            // Removed only now, after the menu was filled, so the entry is still there to choose.
            // The Ok is queued behind any answer to the save prompt, in the order the boxes
            // appear.
            QVERIFY(QFile::remove(a));
            script.answerMessage(MsgAnswer::Ok);
        }
        // Adding the section already took one input when `modified` is set, so the check below
        // compares with this count and not with zero.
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
        // The load has replaced the model the designer works on, so this comes after the checks of
        // the window. With Yes the file holds "B" and "Новый", 2 sections; in the other rows just
        // "B", 1.
        QCOMPARE(SectionTitles.size(), answer == int(MsgAnswer::Yes) ? 2 : 1);
    }

    // Each file dialog starts in the folder last chosen for its kind of file (documents, shared
    // with the viewer; pictures), else in Documents or Pictures, else in the home folder.
    void dialogFolders_data() {
        // An empty `before` means that no dialog ran earlier, so the row checks the default
        // folder.
        QTest::addColumn<QString>("before");      // a dialog answered first, or "viewer"
        QTest::addColumn<QString>("chosen");      // its answer, in the sandbox
        QTest::addColumn<QString>("dialog");      // the dialog whose folder is checked
        QTest::addColumn<QStringList>("desktop"); // the desktop's folders that exist
        QTest::addColumn<QString>("proposed");    // empty: the home folder
        const QStringList both{"Documents", "Pictures"};
        QTest::newRow("open") << ""
                              << ""
                              << "open" << both << "Documents";
        QTest::newRow("save as") << ""
                                 << ""
                                 << "save as" << both << "Documents";
        QTest::newRow("picture load") << ""
                                      << ""
                                      << "load" << both << "Pictures";
        QTest::newRow("picture export") << ""
                                        << ""
                                        << "export" << both << "Pictures";
        QTest::newRow("open, no Documents folder") << ""
                                                   << ""
                                                   << "open" << QStringList{"Pictures"} << "";
        QTest::newRow("picture load, no Pictures folder")
            << ""
            << ""
            << "load" << QStringList{"Documents"} << "";
        QTest::newRow("open after save as") << "save as"
                                            << "saved/a.qorlix"
                                            << "open" << both << "saved";
        QTest::newRow("save as after open") << "open"
                                            << "opened/a.qorlix"
                                            << "save as" << both << "opened";
        QTest::newRow("open after a document chosen in the viewer") << "viewer"
                                                                    << "opened/a.qorlix"
                                                                    << "open" << both << "opened";
        QTest::newRow("load after export") << "export"
                                           << "exported/p.jpg"
                                           << "load" << both << "exported";
        QTest::newRow("export after load") << "load"
                                           << "loaded/p.jpg"
                                           << "export" << both << "loaded";
        // This row and the next cross the two kinds: a folder chosen for pictures must not move
        // the document dialogs, nor the other way round.
        QTest::newRow("open after a picture load") << "load"
                                                   << "loaded/p.jpg"
                                                   << "open" << both << "Documents";
        QTest::newRow("picture load after open") << "open"
                                                 << "opened/a.qorlix"
                                                 << "load" << both << "Pictures";
        // "<preview>" is a marker that the test replaces with previewCopyPath(). Opening that copy
        // must not make its folder the remembered one, so Documents is still proposed.
        QTest::newRow("open after the preview copy was opened") << "open"
                                                                << "<preview>"
                                                                << "open" << both << "Documents";
    }
    void dialogFolders() {
        QFETCH(QString, before);
        QFETCH(QString, chosen);
        QFETCH(QString, dialog);
        QFETCH(QStringList, desktop);
        QFETCH(QString, proposed);
        // Both folders go first, whatever the sandbox set up, so that afterwards exactly those
        // named in `desktop` exist.
        for (const char* name : {"Documents", "Pictures"})
            QDir(sandbox->path(QString::fromUtf8(name))).removeRecursively();
        for (const QString& name : desktop)
            QVERIFY(QDir().mkpath(sandbox->path(name)));
        StartDesigner({});
        ScriptedInteraction script;
        if (!before.isEmpty()) {
            // A relative answer such as "saved/a.qorlix" becomes a file in the sandbox; for the
            // marker this value is replaced just below.
            QString file = sandbox->path(chosen);
            if (chosen == QLatin1String("<preview>")) {
                file = previewCopyPath();
                QVERIFY(writeDocument(file, {{"P", {}}}));
            } else {
                QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
                // Only the dialogs that read need a real file at the path: a document for "open",
                // a picture for "load". "save as" and "export" need just the folder, and "viewer"
                // only passes the path on.
                if (before == QLatin1String("open"))
                    QVERIFY(writeDocument(file, {{"A", {}}}));
                else if (before == QLatin1String("load")) // a file that is no picture is refused
                    QVERIFY(writeAll(file, makeJpeg(8, 8)));
            }
            if (before == QLatin1String("viewer")) // the settings both programs keep
                rememberFolderOf(FileFolder::Documents, file);
            else
                runDialog(script, before, file);
        }
        // Cancelled, because only the folder it proposes matters. For "save as" followed by
        // "open", the first call stores "saved" and this one must be asked to start there.
        const QString folder = runDialog(script, dialog, std::nullopt);
        QVERIFY2(script.errors.isEmpty(), qPrintable(script.errors.join(u'\n')));
        // An empty `proposed` stands for the home folder; any other value is a folder in the
        // sandbox. The expected path is turned to native separators, the form the dialog is given.
        QCOMPARE(folder, QDir::toNativeSeparators(proposed.isEmpty() ? QDir::homePath()
                                                                     : sandbox->path(proposed)));
    }
};

int main(int argc, char** argv) {
    RecentSandbox home; // before the application object: Qt and GLib read the folders once
    // Must be set before qExec, as init() uses it at once. Locals are destroyed in reverse order,
    // so the test and the application are gone before the sandbox is.
    sandbox = &home;
    Application app(argc, argv, QStringLiteral("Qorlith Studio"));
    TestDesignRecent test;
    // Returns the number of failed tests, so the exit code is zero only when all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_designrecent.moc"
