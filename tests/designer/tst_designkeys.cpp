// The main window by keyboard and by screen reader: the Tab order, the toolbars' arrow keys and
// Space and Enter, the keys of the two lists, the item list's add menu, and what the lists and
// their rows give to assistive technology.
#include "designer/layoutpane.h"
#include "tests/designer/designertest.h"

#include <QAccessible>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// Section A has one item of each kind with distinct texts, so a move or a deletion shows in the
// order of the rows. B has a single row and C none, which lets the rows alone tell which section
// is shown.
QList<SectionFixture> threeSections() {
    return {{"A", {{ikHeader, "h0", 0}, {ikText, "t1", 0}, {ikPicture, "p2", 0}}},
            {"B", {{ikHeader, "h", 0}}},
            {"C", {}}};
}

// The prompts and questions shown so far, in order, each as one line.
QStringList asked(const ScriptedInteraction& script) {
    // Calls of other kinds are left out. The default text is part of an input's line, so a prompt
    // that opens with the wrong text fails the comparison just as a wrong caption does.
    QStringList out;
    for (const Recorded& call : script.calls)
        if (call.kind == Recorded::Input)
            out << QStringLiteral("%1 | %2 | %3")
                       .arg(call.input.caption, call.input.prompt, call.input.defaultText);
        else if (call.kind == Recorded::Message)
            out << boxLine(call.message.text, call.message.caption, call.message.icon,
                           call.message.buttons);
    return out;
}

// The order and the separators must match the input lines built by asked(), as the two are
// compared as whole strings.
QString inputLine(const char* prompt, const char* defaultText) {
    return QStringLiteral("Ввод | %1 | %2")
        .arg(QString::fromUtf8(prompt), QString::fromUtf8(defaultText));
}

// Both this and asked() go through boxLine, so the icon and the buttons of the question are
// compared along with its text.
QString deleteQuestion(const char* text) {
    return boxLine(QString::fromUtf8(text), QStringLiteral("Удаление"), MsgIcon::Question,
                   MsgButtons::YesNo);
}

// What a screen reader is told of cell (row, 0) of `list`.
QString heardRow(QWidget* list, int row) {
    // A missing interface gives a marker text instead of a null dereference, so the comparison in
    // the test fails with a readable reason.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(list);
    if (!face || !face->tableInterface())
        return QStringLiteral("no table");
    QAccessibleInterface* cell = face->tableInterface()->cellAt(row, 0);
    return cell ? cell->text(QAccessible::Name) : QStringLiteral("no cell");
}

} // namespace

// start() brings the window to a known section and row, the tests send keys to the focused widget,
// and the outcome is read back from the prompts recorded in ui and from the lists. What a test
// queues in ui must be used up by its end, or cleanup() fails it.
class TestDesignKeys : public QObject {
    Q_OBJECT
    DesignerSandbox box;
    QString docPath;
    // A new script for each row keeps the recorded calls and queued answers of one row out of the
    // next.
    std::unique_ptr<ScriptedInteraction> ui;

    // The designer on the fixture, active, with `section` and `row` selected.
    void start(int section = 0, int row = -1) {
        QVERIFY(writeDocument(docPath, threeSections(), 1));
        StartDesigner({docPath});
        // Focus and key handling depend on the window being active, and activation comes
        // asynchronously from the window system, hence the wait.
        frmDesign->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmDesign));
        // The order matters: the section decides which items are listed, and the row is an index
        // into that list. A row of -1 leaves no item current.
        frmDesign->selectSection(section);
        frmDesign->ShowSectionItems();
        frmDesign->selectRow(row);
    }

private slots:
    void initTestCase() { docPath = box.path(QStringLiteral("doc.qorlix")); }
    void init() { ui = std::make_unique<ScriptedInteraction>(); }
    void cleanup() {
        // These are read before the script is destroyed and checked only after the designer is
        // closed, because a failed check leaves the function at once.
        const QStringList errors = ui->errors;
        const int pending = ui->pendingAnswers();
        ui.reset();
        // The menu can still be open here, as insertOpensTheAddMenu() ends with it showing. The
        // form is null when a test failed before the designer started.
        if (frmDesign)
            frmDesign->PopupMenuAddItem->hide();
        closeDesigner();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("; "))));
        QCOMPARE(pending, 0);
    }

    // Keys × focus → command: each key in each list runs its command with the command's own
    // prompt or question; keys that are no command keep their list's own meaning.
    void listKeys_data() {
        QTest::addColumn<bool>("items"); // the focus on the item list, else on the section list
        // The item row made current before the key; -1 for none, as in the rows for the section
        // list.
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("answer"); // to the prompt; empty: Yes to the question
        QTest::addColumn<QStringList>("prompts");
        QTest::addColumn<QStringList>("sections");
        // The items listed afterwards, which also tell which section is selected after the
        // command.
        QTest::addColumn<QStringList>("rows");
        const int none = Qt::NoModifier;
        const int alt = Qt::AltModifier;
        // These are the untouched lists: the titles in order, then the items of B and of A.
        const QStringList abc{"A", "B", "C"};
        const QStringList b{"h"};
        const QStringList a{"h0", "t1", "p2"};
        const char* title = "Введите название раздела";
        const char* header = "Введите новое содержимое заголовка";
        // The empty item list shows that the new section D is the one shown afterwards; had B
        // stayed selected, its "h" would be listed.
        QTest::newRow("sections, Insert creates")
            << false << -1 << int(Qt::Key_Insert) << none << "D"
            << QStringList{inputLine(title, "")} << QStringList{"A", "B", "C", "D"}
            << QStringList{};
        QTest::newRow("sections, F2 renames")
            << false << -1 << int(Qt::Key_F2) << none << "B2" << QStringList{inputLine(title, "B")}
            << QStringList{"A", "B2", "C"} << b;
        // With B gone the item list must be empty, so the selection may not fall back to A, whose
        // three items would show.
        QTest::newRow("sections, Delete deletes")
            << false << -1 << int(Qt::Key_Delete) << none << ""
            << QStringList{deleteQuestion("Вы действительно хотите удалить раздел\n\rB")}
            << QStringList{"A", "C"} << QStringList{};
        // B goes from index 1 to 0 and stays selected, so its own item is still listed.
        QTest::newRow("sections, Alt+Up moves up")
            << false << -1 << int(Qt::Key_Up) << alt << "" << QStringList{}
            << QStringList{"B", "A", "C"} << b;
        QTest::newRow("sections, Alt+Down moves down")
            << false << -1 << int(Qt::Key_Down) << alt << "" << QStringList{}
            << QStringList{"A", "C", "B"} << b;
        // The same key without Alt only moves the selection, from B to A: the titles keep their
        // order and the items become those of A.
        QTest::newRow("sections, Up selects the one above")
            << false << -1 << int(Qt::Key_Up) << none << "" << QStringList{} << abc << a;
        QTest::newRow("items, Delete deletes")
            << true << 1 << int(Qt::Key_Delete) << none << ""
            << QStringList{deleteQuestion("Вы действительно хотите удалить\n\rt1")} << abc
            << QStringList{"h0", "p2"};
        // Row 1 is "t1", which trades places with "h0" above it; Alt+Down in the next row trades
        // it with "p2" below.
        QTest::newRow("items, Alt+Up moves up")
            << true << 1 << int(Qt::Key_Up) << alt << "" << QStringList{} << abc
            << QStringList{"t1", "h0", "p2"};
        QTest::newRow("items, Alt+Down moves down")
            << true << 1 << int(Qt::Key_Down) << alt << "" << QStringList{} << abc
            << QStringList{"h0", "p2", "t1"};
        const QStringList edited{"H", "t1", "p2"};
        QTest::newRow("items, F2 edits") << true << 0 << int(Qt::Key_F2) << none << "H"
                                         << QStringList{inputLine(header, "h0")} << abc << edited;
        QTest::newRow("items, Return edits")
            << true << 0 << int(Qt::Key_Return) << none << "H"
            << QStringList{inputLine(header, "h0")} << abc << edited;
        // Qt marks keys of the numeric pad with KeypadModifier, so a handler that accepted Enter
        // only without modifiers would miss this one.
        QTest::newRow("items, keypad Enter edits")
            << true << 0 << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "H"
            << QStringList{inputLine(header, "h0")} << abc << edited;
        // No prompt may appear, so nothing is queued: both the answer and the list of prompts are
        // empty.
        QTest::newRow("items, F2 without a current item")
            << true << -1 << int(Qt::Key_F2) << none << "" << QStringList{} << abc << a;
    }
    void listKeys() {
        QFETCH(bool, items);
        QFETCH(int, row);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, answer);
        QFETCH(QStringList, prompts);
        QFETCH(QStringList, sections);
        QFETCH(QStringList, rows);
        // The section rows start on B, which has a neighbour on each side, so both moves are
        // possible. The item rows start on A, the section with several items.
        start(items ? 0 : 1, row);
        // The answer has to be waiting before the key is sent, because the command asks while
        // keyClick is still running. A text answers a prompt, an empty answer with a prompt
        // expected means Yes to the question, and with none expected nothing is queued.
        if (!answer.isEmpty())
            ui->answerInput(answer);
        else if (!prompts.isEmpty())
            ui->answerMessage(MsgAnswer::Yes);
        // The two lists are of different classes, so both are cast to QWidget to give the
        // conditional one type.
        QWidget* list = items ? static_cast<QWidget*>(frmDesign->ListView)
                              : static_cast<QWidget*>(frmDesign->lstArticles1);
        list->setFocus();
        QTest::keyClick(list, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // The whole list is compared, so a second prompt or a question that should not appear
        // fails as well.
        QCOMPARE(asked(*ui), prompts);
        QCOMPARE(listedSections(), sections);
        QCOMPARE(listedRows(), rows);
    }

    // Insert in the item list opens the three add commands, with the buttons' texts, and the
    // addition of several pictures, below the current row; an entry runs its command.
    void insertOpensTheAddMenu() {
        start(0, 0);
        frmDesign->ListView->setFocus();
        QTest::keyClick(frmDesign->ListView, Qt::Key_Insert);
        QMenu* menu = frmDesign->PopupMenuAddItem;
        // The key press has already returned while the menu is still open, so the menu must not
        // block in a loop of its own.
        QVERIFY(menu->isVisible());
        QStringList texts;
        for (const QAction* action : menu->actions()) {
            QVERIFY(action->isEnabled());
            texts << action->text();
        }
        QCOMPARE(texts,
                 (QStringList{QStringLiteral("Добавить заголовок"),
                              QStringLiteral("Добавить текст"), QStringLiteral("Добавить картинку"),
                              QStringLiteral("Добавить картинки...")}));
        // With the first entry active at once, the menu can be worked by keyboard without first
        // moving into it.
        QCOMPARE(menu->activeAction(), menu->actions().constFirst());
        ui->answerInput(QStringLiteral("new"));
        // Triggering the action directly runs the command but does not close the menu, so it is
        // hidden by hand.
        menu->actions().constFirst()->trigger();
        menu->hide();
        QCOMPARE(asked(*ui), QStringList{inputLine("Введите содержимое заголовка", "")});
        // The new header goes to the end of the section, although row 0 was current.
        QCOMPARE(listedRows(), (QStringList{"h0", "t1", "p2", "new"}));

        // Without a section the entries are there but do nothing.
        frmDesign->selectSection(-1);
        // The item list is refreshed after the section is cleared, so the second Insert meets a
        // list that belongs to no section.
        frmDesign->ShowSectionItems();
        QTest::keyClick(frmDesign->ListView, Qt::Key_Insert);
        QVERIFY(menu->isVisible());
        for (const QAction* action : menu->actions())
            QVERIFY(!action->isEnabled());
    }

    // Tab stops once on each toolbar and list, in reading order, and Shift+Tab goes back.
    void tabOrder() {
        start(0, 0);
        const TfrmDesign& w = *frmDesign;
        QCOMPARE(QApplication::focusWidget(), w.lstArticles1); // where the window opens
        // A toolbar counts as one stop, held here by its first button: three toolbars and two
        // lists make five stops.
        const QList<QWidget*> stops{w.cmdFileNew, w.cmdSplashAdd, w.lstArticles1,
                                    w.cmdListAddHeader, w.ListView};
        w.cmdFileNew->setFocus(Qt::TabFocusReason);
        // The list starts with the first stop and gains one entry for each of five Tabs, so it has
        // six; the last is cmdFileNew again, as the order wraps round.
        QList<QWidget*> forward{QApplication::focusWidget()};
        for (int i = 0; i < stops.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            forward << QApplication::focusWidget();
        }
        QCOMPARE(forward, stops + QList<QWidget*>{w.cmdFileNew});
        QList<QWidget*> back{QApplication::focusWidget()};
        for (int i = 0; i < stops.size(); ++i) {
            // Qt reports Shift+Tab as Key_Backtab with Shift held, so the test sends that pair.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
            back << QApplication::focusWidget();
        }
        // The first step back from cmdFileNew wraps to ListView, and the fifth arrives at
        // cmdFileNew again, hence the reversed stops after the starting button.
        QList<QWidget*> reversed(stops.rbegin(), stops.rend());
        QCOMPARE(back, QList<QWidget*>{w.cmdFileNew} + reversed);
    }

    // The "Макет" pane, when shown, is the last stop, after the item list.
    void tabOrderWithPane() {
        start(0, 0);
        const TfrmDesign& w = *frmDesign;
        w.cmdFileLayout->click();
        QVERIFY(w.panelLayout->isVisible());
        w.ListView->setFocus(Qt::TabFocusReason);
        // The first Tab from the item list must land on the pane and the second wrap to the file
        // toolbar, so the pane adds exactly one stop.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(w.panelLayout));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.cmdFileNew);
        w.cmdFileLayout->click();
    }

    // Left and Right move along a toolbar and stop at its ends, Home and End go to them, Up and
    // Down keep the focus; the button left focused is the toolbar's Tab stop when Tab comes back.
    void toolbarArrows_data() {
        QTest::addColumn<QString>("bar");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<QString>("focused");
        const int left = Qt::Key_Left;
        const int right = Qt::Key_Right;
        QTest::newRow("file, Right") << "ToolBar" << QList<int>{right} << "open";
        // More presses than it takes to reach the last button: the focus must stay on "layout" and
        // not wrap round to "new".
        QTest::newRow("file, Right past the end")
            << "ToolBar" << QList<int>{right, right, right, right, right, right} << "layout";
        QTest::newRow("file, Left at the start") << "ToolBar" << QList<int>{left} << "new";
        // End goes to "layout" and Left one back, so "run" is the button just before the last.
        QTest::newRow("file, End, Left")
            << "ToolBar" << QList<int>{int(Qt::Key_End), left} << "run";
        QTest::newRow("file, Up and Down stay")
            << "ToolBar" << QList<int>{right, int(Qt::Key_Down), int(Qt::Key_Up)} << "open";
        QTest::newRow("sections, Right twice")
            << "tbrSplashArticles" << QList<int>{right, right} << "sectionDown";
        // End alone would leave the focus on "itemDelete", as the next row shows, so Home has to
        // bring it all the way back.
        QTest::newRow("items, End, Home")
            << "tbrListClient" << QList<int>{int(Qt::Key_End), int(Qt::Key_Home)} << "addHeader";
        QTest::newRow("items, End")
            << "tbrListClient" << QList<int>{int(Qt::Key_End)} << "itemDelete";
    }
    void toolbarArrows() {
        QFETCH(QString, bar);
        QFETCH(QList<int>, keys);
        QFETCH(QString, focused);
        start(0, 0);
        TfrmDesign& w = *frmDesign;
        // Qt Test calls the data function before init() and the test, when there is no designer
        // yet, so the rows name the buttons and the names are resolved here. A name that is not in
        // the map gives null and fails the comparison.
        const QMap<QString, QWidget*> buttons{{"new", w.cmdFileNew},
                                              {"open", w.cmdFileOpen},
                                              {"run", w.cmdFileRun},
                                              {"layout", w.cmdFileLayout},
                                              {"saveAs", w.cmdFileSaveAs},
                                              {"sectionDown", w.cmdSplashMoveDown},
                                              {"addHeader", w.cmdListAddHeader},
                                              {"itemDelete", w.cmdListDelete}};
        auto* toolbar = w.findChild<QToolBar*>(bar);
        QVERIFY(toolbar);
        // Every row starts from the first button of its toolbar, and the expected names are
        // counted from there.
        QWidget* first = toolbar == w.ToolBar         ? w.cmdFileNew
                         : toolbar == w.tbrListClient ? w.cmdListAddHeader
                                                      : w.cmdSplashAdd;
        first->setFocus(Qt::TabFocusReason);
        // The focused widget is asked for again before each key, since the previous key may have
        // moved the focus.
        for (int key : keys)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(QApplication::focusWidget(), buttons.value(focused));
        // Moving along the toolbar must not run a command that asks for something.
        QVERIFY(ui->calls.isEmpty());
        // Out with Tab and back with Shift+Tab: the same button.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // This makes sure that Tab really left the toolbar; otherwise the return below would prove
        // nothing.
        QVERIFY(QApplication::focusWidget() != buttons.value(focused));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), buttons.value(focused));
    }

    // Space and Enter on a focused toolbar button run its command.
    void buttonKeys_data() {
        QTest::addColumn<int>("key");
        QTest::newRow("Space") << int(Qt::Key_Space);
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("Enter") << int(Qt::Key_Enter);
    }
    void buttonKeys() {
        QFETCH(int, key);
        start(0, 0);
        frmDesign->cmdSplashAdd->setFocus(Qt::TabFocusReason);
        // The prompt is cancelled: the test needs only to see that the command ran, and no section
        // has to be added for that.
        ui->answerInput(std::nullopt);
        QTest::keyClick(frmDesign->cmdSplashAdd, Qt::Key(key));
        QCOMPARE(asked(*ui), QStringList{inputLine("Введите название раздела", "")});
        // Once the prompt is over the focus must be back on the button, so the user can go on from
        // the same place.
        QCOMPARE(frmDesign->cmdSplashAdd->hasFocus(), true);
    }

    // The lists are named; each item row is heard as its kind, then its text, and follows edits.
    void heardAsSeen() {
        // The kinds 0 and 9 are none of the three named ones; both must still be heard, under the
        // general word "Элемент". The line break in the second text tests how a text of several
        // lines is read.
        fillModel({{"S",
                    {{ikHeader, "Head", 0},
                     {ikText, "one\r\ntwo", 0},
                     {ikPicture, "Pic", 0},
                     {0, "zero", 0},
                     {9, "nine", 0}}}},
                  1);
        // No file is opened, so the model filled above is the one that ListSections shows.
        StartDesigner({});
        frmDesign->ListSections();
        QVERIFY(QTest::qWaitForWindowExposed(frmDesign));
        QCoreApplication::processEvents(); // the tree lays its rows out
        TfrmDesign& w = *frmDesign;
        QAccessibleInterface* sections = QAccessible::queryAccessibleInterface(w.lstArticles1);
        QAccessibleInterface* items = QAccessible::queryAccessibleInterface(w.ListView);
        QVERIFY(sections && items);
        QCOMPARE(sections->text(QAccessible::Name), QStringLiteral("Разделы"));
        QCOMPARE(items->text(QAccessible::Name), QStringLiteral("Элементы раздела"));
        // The kind comes first, and "\r\n" is heard as a single space, while the comparison with
        // listedRows() below keeps the break in the text.
        const QStringList heard{"Заголовок: Head", "Текст: one two", "Рисунок: Pic",
                                "Элемент: zero", "Элемент: nine"};
        // The number of rows is checked first, so a row too many is caught; the loop looks only at
        // the expected ones.
        QCOMPARE(items->tableInterface()->rowCount(), int(heard.size()));
        for (int r = 0; r < heard.size(); ++r)
            QCOMPARE(heardRow(w.ListView, r), heard[r]);
        // The rows show the texts alone, and the section list its titles.
        QCOMPARE(listedRows(), (QStringList{"Head", "one\r\ntwo", "Pic", "zero", "nine"}));
        QCOMPARE(heardRow(w.lstArticles1, 0), QStringLiteral("S"));

        // An edit through the list's own handler must change what is heard, with the kind still in
        // front of the new text.
        w.selectRow(0);
        ui->answerInput(QStringLiteral("New head"));
        w.ListViewDblClick();
        QCOMPARE(heardRow(w.ListView, 0), QStringLiteral("Заголовок: New head"));
        // Moving the picture up from row 2 puts it at row 1 and pushes the text down to row 2.
        // Both are checked, as the names must go with the items and not stay with the positions.
        w.selectRow(2);
        w.cmdListMoveUpClick();
        QCOMPARE(heardRow(w.ListView, 1), QStringLiteral("Рисунок: Pic"));
        QCOMPARE(heardRow(w.ListView, 2), QStringLiteral("Текст: one two"));
    }
};

QORLITH_DESIGNER_TEST_MAIN(TestDesignKeys)
#include "tst_designkeys.moc"
