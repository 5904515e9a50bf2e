// Drag and drop onto the designer's window and the context menus of its two lists, driven by real
// drag, drop and context menu events.
#include "tests/designer/designertest.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QDialog>
#include <QFrame>
#include <QMenu>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>
#include <memory>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// The title expected for an unmodified document. It names doc.qorlix, the file that initTestCase()
// puts in docPath, so the two must change together; kModified is the same title with " *"
// appended.
const QString kTitle = QStringLiteral("Qorlith Studio - doc.qorlix");
const QString kModified = kTitle + QStringLiteral(" *");
const QString kRowFormat = QStringLiteral("application/x-qorlith-designer-row");

// The rows cover the cases the tests need: A has one item of each kind used here with the picture
// last, B has a single header, and C is both the last section and empty. Expected row numbers
// below depend on this order, for instance 3 as the index of the first item added to A.
QList<SectionFixture> threeSections() {
    return {{"A", {{ikHeader, "h0", 0}, {ikText, "t1", 0}, {ikPicture, "p2", 0}}},
            {"B", {{ikHeader, "h", 0}}},
            {"C", {}}};
}

// The payload is three fields separated by single spaces: process id, list name and row, such as
// "4242 ListView 1". The default id is this process's own; passing another makes the row look
// dragged from elsewhere.
std::unique_ptr<QMimeData> rowData(const QByteArray& list, int row,
                                   qint64 pid = QCoreApplication::applicationPid()) {
    auto data = std::make_unique<QMimeData>();
    data->setData(kRowFormat, QByteArray::number(pid) + ' ' + list + ' ' + QByteArray::number(row));
    return data;
}

// A point of the window: the centre of `row` of `list` (below the rows for -1), or of a widget.
QPoint pointOn(QAbstractItemView* list, int row) {
    // For -1 the rectangle is a single pixel, 5 to the right of and 5 above the viewport's bottom
    // left corner, so its centre is that very point. This counts as below the rows as long as they
    // do not fill the viewport down to there.
    const QRect rect =
        row >= 0 ? list->visualRect(list->model()->index(row, 0))
                 : QRect(list->viewport()->rect().bottomLeft() - QPoint(-5, 5), QSize(1, 1));
    // Row rectangles are in viewport coordinates, so the point has to be translated before it can
    // serve as a position in the window.
    return list->viewport()->mapTo(frmDesign, rect.center());
}
QPoint pointOn(QWidget* widget) {
    return widget->mapTo(frmDesign, widget->rect().center());
}

// A menu's entries as texts, each followed by its keys as shown beside it ("|Del"), separators as
// "-", disabled entries in brackets.
QStringList entries(const QMenu* menu) {
    QStringList out;
    for (const QAction* a : menu->actions()) {
        QString entry = a->text();
        // shortcut() gives the first key of an action that has several, so Redo appears with
        // Ctrl+Shift+Z and not with Ctrl+Y. PortableText keeps the spelling the same on all
        // platforms.
        if (!a->shortcut().isEmpty())
            entry += QLatin1Char('|') + a->shortcut().toString(QKeySequence::PortableText);
        // Separators are tested first, so they come out as a bare "-" whether or not they are
        // enabled.
        out << (a->isSeparator() ? QStringLiteral("-")
                : a->isEnabled() ? entry
                                 : QLatin1Char('[') + entry + QLatin1Char(']'));
    }
    return out;
}

// Opens the list's context menu as a right click at the centre of `row` does.
QMenu* openMenu(QAbstractItemView* list, int row) {
    // The position is relative to the viewport, which is also the widget that receives the event.
    // A row of -1 gives a point near the bottom left corner, as in pointOn().
    const QPoint at = row >= 0 ? list->visualRect(list->model()->index(row, 0)).center()
                               : list->viewport()->rect().bottomLeft() + QPoint(5, -5);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &event);
    // The menu is chosen by the list alone, not by whether it opened, so a caller that cares has
    // to check isVisible().
    return list == frmDesign->lstArticles1 ? frmDesign->PopupMenuSections
                                           : frmDesign->PopupMenuItems;
}

} // namespace

// Each test row follows the same course: init() makes a new script, start() writes and opens a
// document, the test acts and compares, and cleanup() closes the window and checks that the script
// was used up. State is mostly compared as saved bytes, which covers the whole document rather
// than single lists.
class TestDesignDrops : public QObject {
    Q_OBJECT
    DesignerSandbox box;
    // Set once for the whole run, while the file behind it is written again by each start(), so
    // changes do not carry over between rows.
    QString docPath;
    // Queues the answers to boxes and prompts and records the calls made. An answer must be queued
    // before the action that raises the prompt.
    std::unique_ptr<ScriptedInteraction> ui;

    // Opens a fresh copy of the three sections with the given selection; -1 selects no section or
    // no row.
    void start(int section = 0, int row = -1) {
        QVERIFY(writeDocument(docPath, threeSections(), 1));
        StartDesigner({docPath});
        QVERIFY(QTest::qWaitForWindowExposed(frmDesign));
        // The order matters: the section is chosen first, then its items are listed, and only then
        // can a row among them be selected.
        frmDesign->selectSection(section);
        frmDesign->ShowSectionItems();
        frmDesign->selectRow(row);
    }
    // Uses a path of its own, so taking a snapshot leaves doc.qorlix out of it. The test:: prefix
    // is needed because this member hides the function of the same name, which takes a path.
    QByteArray savedBytes() { return test::savedBytes(box.path(QStringLiteral("probe.qorlix"))); }

private slots:
    void initTestCase() { docPath = box.path(QStringLiteral("doc.qorlix")); }
    void init() { ui = std::make_unique<ScriptedInteraction>(); }
    void cleanup() {
        // Both results are copied out because the reset below destroys the object that holds them.
        const QStringList errors = ui->errors;
        const int pending = ui->pendingAnswers();
        ui.reset();
        // There may be no window left, for example when a test stopped before opening one. The
        // menus are hidden here too, since a check failing between openMenu() and hide() would
        // leave one open.
        if (frmDesign) {
            frmDesign->PopupMenuSections->hide();
            frmDesign->PopupMenuItems->hide();
        }
        closeDesigner();
        // The checks come last because a failing one returns at once and would otherwise skip the
        // closing above.
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("; "))));
        // An answer left over fails the test, so queueing one also asserts that its box or prompt
        // really appeared.
        QCOMPARE(pending, 0);
    }

    // One document dropped anywhere on the window opens as Open does with that file chosen.
    void documentDrop_data() {
        QTest::addColumn<QString>("where");
        // Also decides whether the question about saving is expected.
        QTest::addColumn<bool>("modified");
        QTest::newRow("on the section list") << "sections" << false;
        QTest::newRow("on the item list, modified") << "items" << true;
        QTest::newRow("on a toolbar") << "toolbar" << false;
    }
    void documentDrop() {
        QFETCH(QString, where);
        QFETCH(bool, modified);
        const QString other = box.path(QStringLiteral("other.qorlix"));
        // The section names differ from A, B and C, so the list shows which document is open.
        QVERIFY(writeDocument(other, {{"X", {}}, {"Y", {}}}));
        start();
        // Adding a section leaves an unsaved change. The first answer goes to the title prompt,
        // and the No to the question the drop then raises, so the new section is discarded.
        if (modified) {
            ui->answerInput(QStringLiteral("Новый"));
            frmDesign->cmdSplashAddClick();
            ui->answerMessage(MsgAnswer::No);
        }
        const QPoint pos = where == "sections" ? pointOn(frmDesign->lstArticles1, 1)
                           : where == "items"  ? pointOn(frmDesign->ListView, 0)
                                               : pointOn(frmDesign->tbrListClient);
        const auto data = filesData({other});
        QVERIFY(dragEnters(data.get(), pos));
        QVERIFY(drop(data.get(), pos));
        // The whole list of boxes is compared, so an additional box fails as well as a missing
        // one.
        QCOMPARE(boxes(*ui),
                 modified ? QStringList{boxLine(QStringLiteral("В файл были внесены изменения, вы "
                                                               "хотите их сохранить?"),
                                                QStringLiteral("Сохранение"), MsgIcon::Question,
                                                MsgButtons::YesNoCancel)}
                          : QStringList());
        // The path comes from the dropped data, so no file dialog may be shown.
        QVERIFY(ui->callsOf(Recorded::OpenFile).isEmpty());
        QCOMPARE(listedSections(), (QStringList{QStringLiteral("X"), QStringLiteral("Y")}));
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - other.qorlix"));
        // Opening starts with an empty history, even in the modified row, where adding a section
        // had made a step.
        QVERIFY(!frmDesign->mnuEditUndo->isEnabled());
    }

    // Anything but one document, JPEG files on the item list or a row of the same list is
    // refused with the no-drop cursor and changes nothing.
    void refusedDrops_data() {
        // The texts in this column are also read by refusedDrops(): the prefix "jpg" and the
        // endings "no section" and "dialog" select parts of its setup, and a text it does not know
        // is treated as one document.
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("where");
        QTest::newRow("text") << "text"
                              << "items";
        QTest::newRow("two documents") << "two documents"
                                       << "sections";
        QTest::newRow("another file") << "txt"
                                      << "items";
        QTest::newRow("pictures and another file") << "jpg+txt"
                                                   << "items";
        QTest::newRow("pictures on the section list") << "jpg"
                                                      << "sections";
        QTest::newRow("pictures with no section selected") << "jpg, no section"
                                                           << "items";
        QTest::newRow("section row on the item list") << "section row"
                                                      << "items";
        QTest::newRow("item row on the section list") << "item row"
                                                      << "sections";
        QTest::newRow("row of another process") << "foreign row"
                                                << "sections";
        QTest::newRow("document while a dialog is open") << "document, dialog"
                                                         << "sections";
    }
    void refusedDrops() {
        QFETCH(QString, what);
        QFETCH(QString, where);
        // With the ending "no section" nothing is selected, so the pictures have no section to go
        // into.
        start(what.endsWith(QStringLiteral("no section")) ? -1 : 0);
        const QString jpg = box.path(QStringLiteral("a.jpg"));
        QVERIFY(writeAll(jpg, makeJpeg(8, 8)));
        // Neither the name nor the content is that of a JPEG. Compare bad.jpg in pictureDrop(),
        // which the drag accepts and a box then reports.
        QVERIFY(writeAll(box.path(QStringLiteral("notes.txt")), "Заметки, не рисунок"));
        std::unique_ptr<QMimeData> data;
        if (what == "text") {
            data = std::make_unique<QMimeData>();
            data->setText(QStringLiteral("Текст"));
        } else if (what == "two documents") {
            // The same path twice still makes two documents; the number of files is what rules the
            // drop out.
            data = filesData({docPath, docPath});
        } else if (what == "txt") {
            data = filesData({box.path(QStringLiteral("notes.txt"))});
        } else if (what == "jpg+txt") {
            // This has to be tested before the "jpg" prefix below, which would match it too and
            // leave out the text file.
            data = filesData({jpg, box.path(QStringLiteral("notes.txt"))});
        } else if (what.startsWith(QStringLiteral("jpg"))) {
            data = filesData({jpg});
        } else if (what == "section row") {
            data = rowData("lstArticles1", 0);
        } else if (what == "item row") {
            data = rowData("ListView", 0);
        } else if (what == "foreign row") {
            // The list and the row are valid and the target is the right list, so the process id
            // is the one reason left to refuse.
            data = rowData("lstArticles1", 0, QCoreApplication::applicationPid() + 1);
        } else {
            // Reached by the dialog row. documentDrop() shows the same kind of data accepted on
            // this list, so the open dialog must be what makes the difference.
            data = filesData({docPath});
        }
        // Created for all rows but shown for one. Being local, it is destroyed before cleanup()
        // closes its parent window, which would otherwise delete a child living on the stack.
        QDialog dialog(frmDesign);
        if (what.endsWith(QStringLiteral("dialog"))) {
            // Modality has to be set before the dialog is shown. show() returns at once, where
            // exec() would block the test.
            dialog.setModal(true);
            dialog.show();
        }
        const QPoint pos = where == "items" ? pointOn(frmDesign->ListView, 0)
                                            : pointOn(frmDesign->lstArticles1, 2);
        const QByteArray before = savedBytes();
        // The drop is sent even though the drag was refused, so both handlers have to turn the
        // data down on their own.
        QVERIFY(!dragEnters(data.get(), pos));
        QVERIFY(!drop(data.get(), pos));
        QCOMPARE(savedBytes(), before);
        QCOMPARE(frmDesign->windowTitle(), kTitle);
        // No box and no prompt either: a refusal is silent.
        QVERIFY(ui->calls.isEmpty());
    }

    // JPEG files dropped on the item list become picture items, in order, each in a new slot,
    // captioned with the file name; files that are no readable JPEG are named in one box.
    void pictureDrop_data() {
        QTest::addColumn<QStringList>("names");
        // The names expected as new rows, in the order they were dropped, with the unreadable ones
        // left out and no gap in their place.
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QString>("refused"); // empty: no box
        QTest::newRow("two pictures")
            << QStringList{"b.jpg", "a.JPEG"} << QStringList{"b.jpg", "a.JPEG"} << "";
        QTest::newRow("one not a JPEG, one empty")
            << QStringList{"b.jpg", "bad.jpg", "a.JPEG", "empty.jpeg"}
            << QStringList{"b.jpg", "a.JPEG"} << "bad.jpg\r\nempty.jpeg";
        QTest::newRow("none readable") << QStringList{"bad.jpg"} << QStringList() << "bad.jpg";
        QTest::newRow("one beyond the decoding budget")
            << QStringList{"costly.jpg", "b.jpg"} << QStringList{"b.jpg"} << "costly.jpg";
        // The content decides, whatever the name says.
        QTest::newRow("a picture not named as one")
            << QStringList{"scan.dat", "b.jpg"} << QStringList{"scan.dat", "b.jpg"} << "";
    }
    void pictureDrop() {
        QFETCH(QStringList, names);
        QFETCH(QStringList, added);
        QFETCH(QString, refused);
        // The pictures differ in size and colour, so comparing bytes further down tells which file
        // ended up in which slot.
        QVERIFY(writeAll(box.path(QStringLiteral("b.jpg")), makeJpeg(8, 6, Qt::red)));
        QVERIFY(writeAll(box.path(QStringLiteral("a.JPEG")), makeJpeg(6, 8, Qt::blue)));
        QVERIFY(writeAll(box.path(QStringLiteral("bad.jpg")), "not a picture"));
        QVERIFY(writeAll(box.path(QStringLiteral("empty.jpeg")), QByteArray()));
        QVERIFY(writeAll(box.path(QStringLiteral("scan.dat")), makeJpeg(4, 4, Qt::green)));
        // Starts from a 16 by 16 picture but is given a frame of 11000 by 11000, that is 121
        // million pixels. The test expects the file to be refused like an unreadable one, without
        // holding up b.jpg after it.
        QVERIFY(writeAll(box.path(QStringLiteral("costly.jpg")),
                         withFrame(makeProgressiveJpeg(16, 16, 499), 0xC2, 8, {11000, 11000})));
        // Row 0 is selected so that the check of the current row can tell a selection left alone
        // (0) from one moved to the new items.
        start(0, 0);
        QStringList paths;
        for (const QString& n : names)
            paths << box.path(n);
        const QByteArray before = savedBytes();
        // Queued only where a box is expected, since cleanup() fails on an answer nobody asked
        // for.
        if (!refused.isEmpty())
            ui->answerMessage(MsgAnswer::Ok);
        const auto data = filesData(paths);
        QVERIFY(dragEnters(data.get(), pointOn(frmDesign->ListView, -1)));
        QVERIFY(drop(data.get(), pointOn(frmDesign->ListView, -1)));

        QCOMPARE(boxes(*ui),
                 refused.isEmpty()
                     ? QStringList()
                     : QStringList{boxLine(
                           QStringLiteral("Не удалось загрузить рисунки из файлов:\r\n") + refused,
                           QStringLiteral("Ошибка"), MsgIcon::Information)});
        QStringList rows = listedRows();
        // The first three rows are h0, t1 and p2, so new items start at index 3, after the
        // existing ones.
        QCOMPARE(rows.mid(3), added);
        QCOMPARE(SectionItems.at(0).size(), 3 + added.size());
        // With two pictures, k = 0 checks item 3 against slot 1 and k = 1 checks item 4 against
        // slot 2. The stored bytes must equal the file's, so a picture is kept as it was and not
        // encoded again.
        for (int k = 0; k < added.size(); ++k) {
            const DocumentItem& item = SectionItems.at(0).at(3 + k);
            QCOMPARE(item.kind, ikPicture);
            QCOMPARE(item.pictureRef, 1 + k); // slot 0 holds the document's picture
            QCOMPARE(bytesOf(Pictures.at(1 + k)), readAll(box.path(added[k])));
            QCOMPARE(frmDesign->rowReference(3 + k), QString::number(1 + k));
        }
        // The last added item becomes current: two pictures give 2 + 2 = 4. If none was added, the
        // selection stays on row 0.
        QCOMPARE(frmDesign->currentRow(), added.isEmpty() ? 0 : 2 + int(added.size()));
        QCOMPARE(frmDesign->windowTitle(), added.isEmpty() ? kTitle : kModified);
        // The whole drop is one step.
        QCOMPARE(frmDesign->mnuEditUndo->isEnabled(), !added.isEmpty());
        // One undo must take back all the pictures together. Where none was added, Undo is
        // disabled and the bytes already match.
        frmDesign->mnuEditUndo->trigger();
        QCOMPARE(savedBytes(), before);
    }

    // Rows dragged within their list move as the equivalent presses of Up or Down would, as one
    // step; a drop below the rows moves to the last place.
    void rowDrag_data() {
        QTest::addColumn<bool>("sections");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to"); // -1: below the rows
        // The row's final index, not an insertion point: dragging 0 onto 2 ends at 2, and -1 ends
        // at 2 as well, the last of three rows.
        QTest::addColumn<int>("landed");
        QTest::newRow("section down two") << true << 0 << 2 << 2;
        QTest::newRow("section up one") << true << 2 << 1 << 1;
        QTest::newRow("section below the rows") << true << 0 << -1 << 2;
        QTest::newRow("section onto itself") << true << 1 << 1 << 1;
        QTest::newRow("item down two") << false << 0 << 2 << 2;
        QTest::newRow("item up two") << false << 2 << 0 << 0;
        QTest::newRow("item below the rows") << false << 1 << -1 << 2;
    }
    void rowDrag() {
        QFETCH(bool, sections);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, landed);
        // The same move by presses, for the bytes it writes.
        start(0, -1);
        // The test runs twice on the same document. The first run makes the move by commands and
        // keeps the bytes; the second makes it by dragging and must save the same bytes. This
        // snapshot also serves the undo check at the end, as start() writes an identical file.
        const QByteArray before = savedBytes();
        if (sections) {
            frmDesign->lstArticles1->setCurrentRow(from); // a click, as the drag's press makes
            // At most one of the two loops runs: from 0 to 2 presses Down twice, from 2 to 1
            // presses Up once, and a row dropped onto itself presses nothing.
            for (int i = from; i < landed; ++i)
                frmDesign->cmdSplashMoveDownClick();
            for (int i = from; i > landed; --i)
                frmDesign->cmdSplashMoveUpClick();
        } else {
            frmDesign->selectRow(from);
            for (int i = from; i < landed; ++i)
                frmDesign->cmdListMoveDownClick();
            for (int i = from; i > landed; --i)
                frmDesign->cmdListMoveUpClick();
        }
        const QByteArray pressed = savedBytes();
        // The first window has to go before start() writes the document again and opens it for the
        // drag.
        closeDesigner();

        start(0, -1);
        // The cast gives both branches of the conditional the common base type, which pointOn()
        // and the checks below work with.
        QAbstractItemView* list = sections
                                      ? static_cast<QAbstractItemView*>(frmDesign->lstArticles1)
                                      : frmDesign->ListView;
        // The row to move is carried by the payload. In the item rows nothing is selected
        // beforehand, so the move cannot rely on the current row.
        const auto data = rowData(sections ? "lstArticles1" : "ListView", from);
        QVERIFY(dragEnters(data.get(), pointOn(list, to)));
        // The row it would land on is outlined while the drag is over it.
        const auto* mark = frmDesign->findChild<QFrame*>(QStringLiteral("dropMark"));
        QVERIFY(mark && mark->isVisible());
        // With the viewport as its parent, the mark shares the coordinates of visualRect(), so the
        // two rectangles can be compared directly. For a drag below the rows, it must surround the
        // last row.
        QCOMPARE(mark->parentWidget(), list->viewport());
        QCOMPARE(mark->geometry(), list->visualRect(list->model()->index(landed, 0)));
        QVERIFY(drop(data.get(), pointOn(list, to)));
        QVERIFY(!mark->isVisible());
        QCOMPARE(savedBytes(), pressed);
        // The selection follows the moved row to its new place.
        QCOMPARE(sections ? frmDesign->currentSection() : frmDesign->currentRow(), landed);
        // Dropping a row onto itself is accepted but is no change: no mark in the title and no
        // step to undo.
        QCOMPARE(frmDesign->windowTitle(), from == landed ? kTitle : kModified);
        QCOMPARE(frmDesign->mnuEditUndo->isEnabled(), from != landed);
        // A single undo restores the order even where the first run needed two presses.
        frmDesign->mnuEditUndo->trigger();
        QCOMPARE(savedBytes(), before);
        QVERIFY(ui->calls.isEmpty());
    }

    // The context menus hold their list's toolbar commands, enabled as the commands would run,
    // then Undo and Redo with their keys.
    void contextMenus_data() {
        // The two numbers are the selection made by start() and also the row right-clicked, with
        // -1 for none.
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("sectionMenu");
        QTest::addColumn<QStringList>("itemMenu");
        const QString add = QStringLiteral("Создать раздел|Ins");
        const QString rename = QStringLiteral("Переименовать|F2");
        const QString up = QStringLiteral("Переместить раздел вверх|Alt+Up");
        const QString down = QStringLiteral("Переместить раздел вниз|Alt+Down");
        const QString del = QStringLiteral("Удалить раздел|Del");
        const QString header = QStringLiteral("Добавить заголовок");
        const QString text = QStringLiteral("Добавить текст");
        const QString picture = QStringLiteral("Добавить картинку");
        const QString itemUp = QStringLiteral("Переместить элемент вверх|Alt+Up");
        const QString itemDown = QStringLiteral("Переместить элемент вниз|Alt+Down");
        const QString itemDel = QStringLiteral("Удалить элемент|Del");
        // Brackets a text just as entries() does for a disabled action.
        const auto off = [](const QString& t) { return QLatin1Char('[') + t + QLatin1Char(']'); };
        // The document check, after a separator of its own, before Undo and Redo.
        const QStringList history{"-", QStringLiteral("Проверка орфографии...|F7"), "-",
                                  off(QStringLiteral("Отменить|Ctrl+Z")),
                                  off(QStringLiteral("Повторить|Ctrl+Shift+Z"))};
        const QString pictures = QStringLiteral("Добавить картинки...");
        // The turns are enabled only where the selected item is a picture; noTurns is the same
        // group switched off, its separator unchanged.
        const QStringList turns{"-", QStringLiteral("Повернуть влево"),
                                QStringLiteral("Повернуть вправо")};
        const QStringList noTurns{"-", off(turns[1]), off(turns[2])};
        // Without a section, creating one is the only list command left; even adding items is off,
        // having no section to add to.
        QTest::newRow("no section")
            << -1 << -1
            << QStringList{add, off(rename), "-", off(up), off(down), "-", off(del)} + history
            << QStringList{off(header), off(text),     off(picture), off(pictures), "-",
                           off(itemUp), off(itemDown), "-",          off(itemDel)} +
                   noTurns + history;
        QTest::newRow("first section, first row")
            << 0 << 0 << QStringList{add, rename, "-", off(up), down, "-", del} + history
            << QStringList{header,      text,     picture, pictures, "-",
                           off(itemUp), itemDown, "-",     itemDel} +
                   noTurns + history;
        // Row 2 is the last item of A and its picture, so moving down is off while the turns are
        // on.
        QTest::newRow("first section, last row (a picture)")
            << 0 << 2 << QStringList{add, rename, "-", off(up), down, "-", del} + history
            << QStringList{header, text,          picture, pictures, "-",
                           itemUp, off(itemDown), "-",     itemDel} +
                   turns + history;
        // An empty section still takes new items, but there is no item to move, delete or turn.
        QTest::newRow("last section, empty")
            << 2 << -1 << QStringList{add, rename, "-", up, off(down), "-", del} + history
            << QStringList{header,      text,          picture, pictures,    "-",
                           off(itemUp), off(itemDown), "-",     off(itemDel)} +
                   noTurns + history;
    }
    void contextMenus() {
        QFETCH(int, section);
        QFETCH(int, row);
        QFETCH(QStringList, sectionMenu);
        QFETCH(QStringList, itemMenu);
        start(section, row);
        QMenu* menu = openMenu(frmDesign->lstArticles1, section);
        QVERIFY(menu->isVisible());
        QCOMPARE(entries(menu), sectionMenu);
        // The first menu is closed before the second opens, so that only one popup is up at a
        // time.
        menu->hide();
        menu = openMenu(frmDesign->ListView, row);
        QVERIFY(menu->isVisible());
        QCOMPARE(entries(menu), itemMenu);
        menu->hide();
        QCOMPARE(frmDesign->mnuEditUndo->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
        // The order of the keys matters: the menu text shows the first, so Ctrl+Y works without
        // being displayed.
        QCOMPARE(frmDesign->mnuEditRedo->shortcuts(),
                 (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                      QKeySequence(Qt::CTRL | Qt::Key_Y)}));
        // Opening the menus must not run a command or raise a prompt.
        QVERIFY(ui->calls.isEmpty());
    }

    // An entry runs its command, with the command's own prompts; Undo and Redo in the menu take
    // the step back and forth.
    void contextMenuCommands() {
        start(0, 1);
        QMenu* menu = openMenu(frmDesign->ListView, 1);
        // The action is triggered directly while the menu is open, standing in for a click on the
        // entry. The item t1 moves from row 1 to row 0, which is why the menu is opened on row 0
        // next.
        frmDesign->mnuListMoveUp->trigger();
        menu->hide();
        QCOMPARE(listedRows(), (QStringList{"t1", "h0", "p2"}));
        menu = openMenu(frmDesign->ListView, 0);
        // Undo and Redo are the last two entries. After one step Undo has lost its brackets and
        // Redo still has them.
        QCOMPARE(entries(menu).mid(entries(menu).size() - 2),
                 (QStringList{QStringLiteral("Отменить|Ctrl+Z"),
                              QStringLiteral("[Повторить|Ctrl+Shift+Z]")}));
        frmDesign->mnuEditUndo->trigger();
        menu->hide();
        QCOMPARE(listedRows(), (QStringList{"h0", "t1", "p2"}));
        // Undoing the only step brings back the unmodified title as well as the order.
        QCOMPARE(frmDesign->windowTitle(), kTitle);

        frmDesign->lstArticles1->setCurrentRow(1);
        menu = openMenu(frmDesign->lstArticles1, 1);
        // Queued before the trigger, because the confirmation is asked while the command runs.
        ui->answerMessage(MsgAnswer::Yes);
        frmDesign->mnuSplashDelete->trigger();
        menu->hide();
        // This list covers the whole test so far, so it also shows that the move and its undo
        // asked nothing.
        QCOMPARE(messageTexts(*ui),
                 QStringList{QStringLiteral("Вы действительно хотите удалить раздел\n\rB")});
        QCOMPARE(listedSections(), (QStringList{"A", "C"}));

        // Rename runs the section list's title prompt.
        frmDesign->lstArticles1->setCurrentRow(1);
        menu = openMenu(frmDesign->lstArticles1, 1);
        ui->answerInput(QStringLiteral("C2"));
        frmDesign->mnuSplashRename->trigger();
        menu->hide();
        QCOMPARE(ui->callsOf(Recorded::Input).size(), 1);
        QCOMPARE(ui->callsOf(Recorded::Input).constFirst().input.prompt,
                 QStringLiteral("Введите название раздела"));
        // The prompt starts with the current title, C, which moved up to row 1 when B was deleted.
        QCOMPARE(ui->callsOf(Recorded::Input).constFirst().input.defaultText, QStringLiteral("C"));
        QCOMPARE(listedSections(), (QStringList{"A", "C2"}));
    }
};

QORLITH_DESIGNER_TEST_MAIN(TestDesignDrops)
#include "tst_designdrops.moc"
