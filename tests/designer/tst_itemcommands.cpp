// The designer's item commands, driven through the real main window and dialogs; every prompt,
// message box and dialog is answered by a ScriptedInteraction.
#include "designer/dialogs/frmPictureUnit.h"
#include "designer/dialogs/frmTextDialogUnit.h"
#include "tests/designer/designertest.h"
#include "ui/fittedpicture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <memory>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// Drives the designer's item list with clicks and key presses, then compares three things: the
// rows shown, the shared document model (SectionItems, Pictures, PictureInUse) and the window
// title. start() writes a document and opens it; a test queues the answers it needs on the
// ScriptedInteraction before the click that uses them. verifyMirror() ties the rows to the model,
// and cleanup() fails a test that leaves an answer unused. Titles are compared whole, so the
// trailing " *" of kModified tells whether a command marked the document as changed.
const QString kTitle = QStringLiteral("Qorlith Studio - doc.qorlix");
const QString kModified = kTitle + QStringLiteral(" *");

// One row of ListView as "kind|caption|reference".
QString rowLine(int row) {
    // The kind is filled in first, then caption and reference together in one arg() call, so a
    // caption that itself contains "%3" is not expanded. A header loaded from a file reads
    // "1|Итоги|0".
    return QStringLiteral("%1|%2|%3")
        .arg(frmDesign->rowKind(row))
        .arg(docToUi(frmDesign->rowCaption(row)), frmDesign->rowReference(row));
}

QStringList rowLines() {
    // Rows are listed top to bottom, so comparing the whole list checks order and count as well as
    // content.
    QStringList out;
    for (int r = 0; r < frmDesign->rowCount(); ++r)
        out << rowLine(r);
    return out;
}

// The current section's items as "kind|caption|reference" (the reference of picture items only).
QStringList itemLines() {
    QStringList out;
    const int s = frmDesign->currentSection();
    // With no current section the list stays empty, which is also what an empty ListView gives in
    // rowLines().
    if (s >= 0)
        for (const DocumentItem& item : SectionItems.at(s))
            out << QStringLiteral("%1|%2|%3")
                       .arg(item.kind)
                       .arg(docToUi(item.caption),
                            item.kind == ikPicture ? QString::number(item.pictureRef) : QString());
    return out;
}

// ListView mirrors the current section: same kinds, captions and, for pictures, references.
void verifyMirror() {
    QStringList rows = rowLines();
    const QStringList items = itemLines();
    // Sizes are compared first because a mismatch returns from here, which keeps items[r] in range
    // below.
    QCOMPARE(rows.size(), items.size());
    for (int r = 0; r < rows.size(); ++r) {
        // A header loaded from a file shows "0" as its second value and one just added shows
        // nothing, so that value is cut: "2|t|0" becomes "2|t|", the form itemLines() gives. The
        // cut counts '|' signs, so captions in these fixtures must not contain one.
        if (frmDesign->rowKind(r) != ikPicture) // the second value of other kinds is never read
            rows[r] = rows[r].section(QLatin1Char('|'), 0, 1) + QLatin1Char('|');
        QCOMPARE(rows[r], items[r]);
    }
}

} // namespace

// Qt Test calls initTestCase() once, then init() and cleanup() around each data row. The document
// path and the JPEG bytes are therefore shared by all rows, while the script and the running
// designer are new for each.
class TestItemCommands : public QObject {
    Q_OBJECT
    DesignerSandbox box;
    // start() overwrites this file for each row, and the tests that save write back to the same
    // path.
    QString docPath;
    // They differ in size, colour and encoding, so comparing bytes shows which of the two a slot
    // holds.
    QByteArray jpegA, jpegB;
    std::unique_ptr<ScriptedInteraction> ui;

    // Starts the designer on doc.qorlix holding `sections` and `pictures` pictures, with section
    // `section` current and row `row` selected.
    void start(const QList<SectionFixture>& sections, int pictures = 0, int section = 0,
               int row = -1) {
        // A failed check here returns from start() alone, not from the test that called it.
        QVERIFY(writeDocument(docPath, sections, pictures));
        StartDesigner({docPath});
        QVERIFY(frmTextDialog);
        // The order matters: the section is made current, ShowSectionItems() fills the rows from
        // it, and only then is there a row to select. A row of -1 leaves none selected.
        frmDesign->selectSection(section);
        frmDesign->ShowSectionItems();
        frmDesign->selectRow(row);
        // Opening and selecting must not count as a change, or the title checks after a command
        // would prove nothing.
        QCOMPARE(frmDesign->windowTitle(), kTitle);
    }
    QString jpegFile(const QString& name, const QByteArray& bytes) {
        // The file name matters to callers that give no caption: the dialog then takes the name as
        // the caption, as addPicture() expects with "Sea.JPG".
        const QString p = box.path(name);
        writeAll(p, bytes);
        return p;
    }
    // Answers the next picture dialog: loads `file` (if any), sets the caption (if given) and
    // clicks OK (or Cancel when `ok` is false).
    void answerPictureDialog(const QString& file, const std::optional<QString>& caption,
                             bool ok = true, bool* shownLoaded = nullptr,
                             QString* shownCaption = nullptr) {
        // The lambda runs later, when the command opens the dialog, so file and caption are
        // captured by value. The two out pointers are copied as pointers, so their targets must
        // live until the command has returned.
        ui->answerDialog([=, this](QDialog& d) {
            auto& p = dynamic_cast<TfrmPicture&>(d);
            // Read before anything is clicked, so the caller learns the state the dialog opened
            // with.
            if (shownLoaded)
                *shownLoaded = p.pictureLoaded();
            if (shownCaption)
                *shownCaption = p.Edit1->text();
            if (!file.isEmpty()) {
                // Queued before the click because click() runs the button's handler at once, and
                // the handler asks for the file.
                ui->answerOpenFile(file);
                p.cmdLoadPicture->click();
            }
            // Set after loading, so the given caption wins over one taken from the file name.
            if (caption)
                p.Edit1->setText(*caption);
            (ok ? p.OKBtn : p.CancelBtn)->click();
            // A dialog still visible was not closed by the click, so -1 is returned instead of a
            // result() the click did not produce.
            return p.isVisible() ? -1 : p.result();
        });
    }
    // Answers the next text dialog: replaces its text by typing `text` (when given) and closes
    // it with OK or Cancel; `shown` receives the text it opened with.
    void answerTextDialog(const std::optional<QString>& text, bool ok, QString* shown = nullptr) {
        // As with the picture dialog, the text is captured by value and `shown` must outlive the
        // command.
        ui->answerDialog([=](QDialog& d) {
            auto& t = dynamic_cast<TfrmTextDialog&>(d);
            if (shown)
                *shown = docToUi(t.text());
            if (text) {
                // Selecting everything first makes the insertion replace the old text. Without a
                // given text the dialog keeps what it opened with.
                t.RichEdit->selectAll();
                t.RichEdit->insertPlainText(*text);
            }
            (ok ? t.OKBtn : t.CancelBtn)->click();
            return t.result();
        });
    }

private slots:
    void initTestCase() {
        docPath = box.path(QStringLiteral("doc.qorlix"));
        jpegA = makeJpeg(64, 48, Qt::red);
        jpegB = makeJpeg(20, 40, Qt::blue, JpegKind::Progressive);
    }
    void init() { ui = std::make_unique<ScriptedInteraction>(); }
    void cleanup() {
        // Copied out first, since the script is destroyed before the checks are made.
        const QStringList errors = ui->errors;
        const int pending = ui->pendingAnswers();
        ui.reset();
        // The designer is closed before the first check, because a failing QVERIFY returns from
        // cleanup() and would leave the window open for the next row.
        closeDesigner();
        QVERIFY(!frmTextDialog); // released with the main window
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("; "))));
        // An answer left over means that a prompt the test expected never came up.
        QCOMPARE(pending, 0);
    }

    // A command whose condition fails shows nothing and changes nothing.
    void guards_data() {
        QTest::addColumn<int>("items");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("command");
        // An item count of -1 stands for a document without sections, as opposed to 0 for an empty
        // section.
        QTest::newRow("add header, no section") << -1 << -1 << "addHeader";
        QTest::newRow("add text, no section") << -1 << -1 << "addText";
        QTest::newRow("add picture, no section") << -1 << -1 << "addPicture";
        QTest::newRow("move up, first row") << 3 << 0 << "up";
        QTest::newRow("move up, no row") << 3 << -1 << "up";
        // A single row is both first and last, so it has nowhere to go in either direction.
        QTest::newRow("move up, one row") << 1 << 0 << "up";
        QTest::newRow("move down, last row") << 3 << 2 << "down";
        QTest::newRow("move down, no row") << 3 << -1 << "down";
        QTest::newRow("move down, one row") << 1 << 0 << "down";
        QTest::newRow("delete, no row") << 3 << -1 << "delete";
        QTest::newRow("Enter, no row") << 3 << -1 << "enter";
        QTest::newRow("double-click, no row") << 3 << -1 << "edit";
    }
    void guards() {
        QFETCH(int, items);
        QFETCH(int, row);
        QFETCH(QString, command);
        QList<SectionFixture> sections;
        if (items >= 0) {
            SectionFixture s{"S", {}};
            // The captions "0", "1", "2" differ, so an unwanted exchange of two rows would show in
            // the comparison.
            for (int i = 0; i < items; ++i)
                s.items.append({ikHeader, QByteArray::number(i), 0});
            sections.append(s);
        }
        start(sections, 0, items >= 0 ? 0 : -1, row);
        // A copy of the whole model, taken after start(), to hold against the state after the
        // command.
        const DocumentModel before = Document;
        const QStringList rowsBefore = rowLines();
        TfrmDesign& w = *frmDesign;
        // click() does nothing on a disabled button, so these cases pass whether the command is
        // disabled or its handler returns early.
        if (command == "addHeader")
            w.cmdListAddHeader->click();
        else if (command == "addText")
            w.cmdListAddText->click();
        else if (command == "addPicture")
            w.cmdListAddPicture->click();
        else if (command == "up")
            w.cmdListMoveUp->click();
        else if (command == "down")
            w.cmdListMoveDown->click();
        else if (command == "delete")
            w.cmdListDelete->click();
        else if (command == "enter")
            QTest::keyClick(w.ListView, Qt::Key_Return);
        else
            w.ListViewDblClick();
        // No call recorded means that no prompt, message box or dialog was asked for.
        QVERIFY(ui->calls.isEmpty());
        QCOMPARE(SectionItems, before.SectionItems);
        QCOMPARE(rowLines(), rowsBefore);
        QCOMPARE(w.currentRow(), row);
        QCOMPARE(w.windowTitle(), kTitle);
    }

    void addHeader_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<bool>("added");
        // An optional without a value plays Cancel, and one holding an empty string plays OK on an
        // empty line. Both must add nothing.
        QTest::newRow("OK") << std::optional<QString>(QStringLiteral("Итоги")) << true;
        QTest::newRow("Cancel") << std::optional<QString>() << false;
        QTest::newRow("OK on an empty line") << std::optional<QString>(QString()) << false;
    }
    void addHeader() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(bool, added);
        // Row 0 is selected and two rows exist, so adding at the end (row 2) can be told from
        // inserting next to the selection.
        start({{"S", {{ikText, "t", 0}, {ikPicture, "p", 0}}}}, 1, 0, 0);
        ui->answerInput(answer);
        frmDesign->cmdListAddHeader->click();
        // value(0) yields a default entry when nothing was recorded, so a missing prompt fails a
        // comparison instead of reading past the list.
        const Recorded prompt = ui->calls.value(0);
        QCOMPARE(prompt.kind, Recorded::Input);
        QCOMPARE(prompt.input.caption, QStringLiteral("Ввод"));
        QCOMPARE(prompt.input.prompt, QStringLiteral("Введите содержимое заголовка"));
        QCOMPARE(prompt.input.defaultText, QString());
        QCOMPARE(prompt.input.maxLength, 255);
        if (!added) {
            QCOMPARE(rowLines(), (QStringList{"2|t|0", "3|p|0"}));
            QCOMPARE(frmDesign->currentRow(), 0);
            QCOMPARE(frmDesign->windowTitle(), kTitle);
            return;
        }
        // Appended after the last row, whichever row was selected, and the only row selected.
        QCOMPARE(rowLines(), (QStringList{"2|t|0", "3|p|0", "1|Итоги|"}));
        verifyMirror();
        QCOMPARE(frmDesign->ListView->selectedItems().size(), 1);
        QCOMPARE(frmDesign->currentRow(), 2);
        // Copies of a QIcon share one cache key, so equal keys mean that the row shows the very
        // icon of the button that added it.
        QCOMPARE(frmDesign->ListView->topLevelItem(2)->icon(0).cacheKey(),
                 frmDesign->cmdListAddHeader->icon().cacheKey());
        QCOMPARE(frmDesign->windowTitle(), kModified);
    }

    void addText_data() {
        QTest::addColumn<std::optional<QString>>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QByteArray>("caption"); // empty with ok false: nothing added
        // The editor's "\n" is stored as "\r\n" in the document's encoding.
        QTest::newRow("OK with two lines") << std::optional<QString>(QStringLiteral("Раз\nдва"))
                                           << true << uiToDoc(QStringLiteral("Раз\r\nдва"));
        // Unlike a header, a text item confirmed while empty is still added, with an empty
        // caption.
        QTest::newRow("OK with nothing typed") << std::optional<QString>() << true << QByteArray();
        QTest::newRow("Cancel") << std::optional<QString>(QStringLiteral("x")) << false
                                << QByteArray();
    }
    void addText() {
        QFETCH(std::optional<QString>, typed);
        QFETCH(bool, ok);
        QFETCH(QByteArray, caption);
        start({{"S", {{ikHeader, "h", 0}}}}, 0, 0, 0);
        // One text dialog serves every use, so old text is planted here to prove that the command
        // clears it before showing.
        frmTextDialog->setText("left from the last use");
        // Starts as a non-empty marker, so the later comparison with an empty string passes only
        // if the dialog really opened.
        QString shown = QStringLiteral("not shown");
        answerTextDialog(typed, ok, &shown);
        frmDesign->cmdListAddText->click();
        QCOMPARE(ui->calls.value(0).dialogClass, QStringLiteral("TfrmTextDialog"));
        QCOMPARE(shown, QString()); // emptied before showing
        if (!ok) {
            QCOMPARE(rowLines(), QStringList{"1|h|0"});
            QCOMPARE(frmDesign->windowTitle(), kTitle);
            return;
        }
        QCOMPARE(SectionItems[0].size(), 2);
        QCOMPARE(SectionItems[0][1], (DocumentItem{ikText, caption, 0}));
        // The model holds reference 0 for the new text, while its row shows no second value.
        QCOMPARE(frmDesign->rowReference(1), QString());
        verifyMirror();
        QCOMPARE(frmDesign->currentRow(), 1);
        QCOMPARE(frmDesign->windowTitle(), kModified);
    }

    void addPicture_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void addPicture() {
        QFETCH(bool, ok);
        // The empty section "T" is current while slot 0 belongs to "S". The new item is row 0 of
        // its section yet must refer to slot 1, so row and slot numbers cannot be confused.
        start({{"S", {{ikPicture, "old", 0}}}, {"T", {}}}, 1, 1);
        answerPictureDialog(jpegFile(QStringLiteral("Sea.JPG"), jpegA), std::nullopt, ok);
        frmDesign->cmdListAddPicture->click();
        QCOMPARE(ui->calls.value(0).dialogClass, QStringLiteral("TfrmPicture"));
        if (!ok) {
            // Cancel comes after a file was loaded in the dialog, and even then no slot may be
            // taken.
            QCOMPARE(Pictures.size(), 1);
            QCOMPARE(PictureInUse.size(), 1);
            QVERIFY(rowLines().isEmpty());
            QCOMPARE(frmDesign->windowTitle(), kTitle);
            return;
        }
        QCOMPARE(Pictures.size(), 2);
        QCOMPARE(PictureInUse, (QList<bool>{true, true}));
        QCOMPARE(Pictures[1].jpegData().view(), QByteArrayView(jpegA));
        QCOMPARE(rowLines(), QStringList{"3|Sea.JPG|1"});
        verifyMirror();
        QCOMPARE(frmDesign->currentRow(), 0);
        QCOMPARE(frmDesign->windowTitle(), kModified);
    }

    // Slots are appended, never reused: the next picture after a delete gets a new slot, and a
    // save renumbers the slots in use.
    void slotRules() {
        start({{"S", {}}});
        // Four different widths give four different byte strings, so each picture can be followed
        // through deletion and renumbering.
        const QByteArray bytes[] = {makeJpeg(11, 8, Qt::red), makeJpeg(12, 8, Qt::green),
                                    makeJpeg(13, 8, Qt::blue), makeJpeg(14, 8, Qt::yellow)};
        for (int k = 0; k < 3; ++k) {
            answerPictureDialog(jpegFile(QStringLiteral("p%1.jpg").arg(k), bytes[k]), std::nullopt);
            frmDesign->cmdListAddPicture->click();
        }
        QCOMPARE(rowLines(), (QStringList{"3|p0.jpg|0", "3|p1.jpg|1", "3|p2.jpg|2"}));
        frmDesign->selectRow(1);
        ui->answerMessage(MsgAnswer::Yes);
        frmDesign->cmdListDelete->click();
        // Deleting empties slot 1 but leaves the list three long, so the reference 2 held by
        // p2.jpg stays valid.
        QCOMPARE(PictureInUse, (QList<bool>{true, false, true}));
        QVERIFY(Pictures[1].isNull());
        answerPictureDialog(jpegFile(QStringLiteral("p3.jpg"), bytes[3]), std::nullopt);
        frmDesign->cmdListAddPicture->click();
        // The new picture gets slot 3, the old length of the list, although slot 1 is free.
        QCOMPARE(rowLines(), (QStringList{"3|p0.jpg|0", "3|p2.jpg|2", "3|p3.jpg|3"}));
        QCOMPARE(PictureInUse, (QList<bool>{true, false, true, true}));
        verifyMirror();

        QVERIFY(SaveDocument(docPath));
        // The model is cleared so that what is compared below can only have come from the file.
        Document = DocumentModel();
        QVERIFY(LoadDocument(docPath));
        QCOMPARE(Pictures.size(), 3);
        // Saving closes the gap: slots 0, 2 and 3 become 0, 1 and 2, and the items' references
        // follow.
        QCOMPARE(SectionItems[0], (QList<DocumentItem>{{ikPicture, "p0.jpg", 0},
                                                       {ikPicture, "p2.jpg", 1},
                                                       {ikPicture, "p3.jpg", 2}}));
        QCOMPARE(Pictures[0].jpegData().view(), QByteArrayView(bytes[0]));
        QCOMPARE(Pictures[1].jpegData().view(), QByteArrayView(bytes[2]));
        QCOMPARE(Pictures[2].jpegData().view(), QByteArrayView(bytes[3]));
    }

    // Moves exchange whole items, references included; the moved item stays selected.
    void moves() {
        // "P" refers to slot 1 and "Q" in the other section to slot 0, so a move that lost or
        // mixed up references would show.
        start({{"S", {{ikHeader, "H", 0}, {ikText, "T", 0}, {ikPicture, "P", 1}}},
               {"X", {{ikPicture, "Q", 0}}}},
              2, 0, 2);
        frmDesign->cmdListMoveUp->click();
        QCOMPARE(rowLines(), (QStringList{"1|H|0", "3|P|1", "2|T|0"}));
        verifyMirror();
        QCOMPARE(frmDesign->currentRow(), 1);
        QCOMPARE(frmDesign->windowTitle(), kModified);
        frmDesign->cmdListMoveUp->click();
        QCOMPARE(rowLines(), (QStringList{"3|P|1", "1|H|0", "2|T|0"}));
        QCOMPARE(frmDesign->currentRow(), 0);
        // Two clicks in a row take "P" from row 0 to row 2 only because the selection follows the
        // item after the first.
        frmDesign->cmdListMoveDown->click();
        frmDesign->cmdListMoveDown->click();
        QCOMPARE(rowLines(), (QStringList{"1|H|0", "2|T|0", "3|P|1"}));
        verifyMirror();
        QCOMPARE(frmDesign->currentRow(), 2);
        // The other section must stay as it was, since moves work within the current section.
        QCOMPARE(SectionItems[1], (QList<DocumentItem>{{ikPicture, "Q", 0}}));
        QCOMPARE(PictureInUse, (QList<bool>{true, true}));
        QVERIFY(ui->calls.isEmpty());
    }

    void deleteItem_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<MsgAnswer>("answer");
        QTest::addColumn<QStringList>("rowsAfter");
        QTest::addColumn<QList<bool>>("inUseAfter");
        const QStringList all{"1|Итоги|0", "3|P|0", "2|T|0"};
        QTest::newRow("header, No") << 0 << MsgAnswer::No << all << QList<bool>{true};
        QTest::newRow("header, Yes")
            << 0 << MsgAnswer::Yes << QStringList{"3|P|0", "2|T|0"} << QList<bool>{true};
        QTest::newRow("picture, Yes")
            << 1 << MsgAnswer::Yes << QStringList{"1|Итоги|0", "2|T|0"} << QList<bool>{false};
        QTest::newRow("picture, No") << 1 << MsgAnswer::No << all << QList<bool>{true};
    }
    void deleteItem() {
        QFETCH(int, row);
        QFETCH(MsgAnswer, answer);
        QFETCH(QStringList, rowsAfter);
        QFETCH(QList<bool>, inUseAfter);
        // Given as document bytes, one per letter, so the message and the rows are checked after
        // conversion for display.
        const QByteArray itogi("\xc8\xf2\xee\xe3\xe8"); // Итоги
        start({{"S", {{ikHeader, itogi, 0}, {ikPicture, "P", 0}, {ikText, "T", 0}}}}, 1, 0, row);
        ui->answerMessage(answer);
        frmDesign->cmdListDelete->click();
        const QString caption = row == 0 ? QStringLiteral("Итоги") : QStringLiteral("P");
        // The text is compared exactly, including its line break, which is "\n\r" in that order.
        QCOMPARE(
            boxes(*ui),
            QStringList{boxLine(QStringLiteral("Вы действительно хотите удалить\n\r") + caption,
                                QStringLiteral("Удаление"), MsgIcon::Question, MsgButtons::YesNo)});
        QCOMPARE(rowLines(), rowsAfter);
        verifyMirror();
        QCOMPARE(PictureInUse, inUseAfter);
        // A slot's picture data goes exactly when its in-use flag does, here once its only item is
        // deleted.
        QCOMPARE(Pictures[0].isNull(), !inUseAfter[0]);
        const bool deleted = answer == MsgAnswer::Yes;
        // After a deletion no row is selected, so a second Delete would have nothing to act on.
        // After No the selection stays.
        QCOMPARE(frmDesign->currentRow(), deleted ? -1 : row);
        QCOMPARE(frmDesign->windowTitle(), deleted ? kModified : kTitle);
    }

    void deleteOnlyItem() {
        start({{"S", {{ikText, "only", 0}}}}, 0, 0, 0);
        ui->answerMessage(MsgAnswer::Yes);
        frmDesign->cmdListDelete->click();
        QCOMPARE(frmDesign->rowCount(), 0);
        QCOMPARE(SectionTitles, QList<DocText>{"S"});
        // One section with an empty list: removing the last item does not remove the section.
        QCOMPARE(SectionItems, QList<QList<DocumentItem>>{{}});
        QCOMPARE(frmDesign->currentSection(), 0);
    }

    // A document read from a file may let two picture items share a slot. Deleting one of them
    // keeps the slot for the other; giving one of them a new picture leaves the other's alone.
    void sharedSlot() {
        start({{"S", {{ikPicture, "first", 0}, {ikPicture, "second", 0}}},
               {"T", {{ikPicture, "third", 0}}}},
              1, 0, 0);
        QCOMPARE(Pictures.size(), 1);
        // A deep copy, so the comparisons below do not depend on what happens to the slot.
        const QByteArray shared = Pictures[0].jpegData().view().toByteArray();

        // A new picture for "second": it moves to a slot of its own.
        frmDesign->selectRow(1);
        answerPictureDialog(jpegFile(QStringLiteral("new.jpg"), jpegB), std::nullopt);
        frmDesign->ListViewDblClick();
        // Slot 0 has other users, so "second" gets the appended slot 1. Where a slot has one user,
        // as in editPicture(), the picture is replaced in place.
        QCOMPARE(rowLines(), (QStringList{"3|first|0", "3|second|1"}));
        verifyMirror();
        QCOMPARE(Pictures[0].jpegData().view(), QByteArrayView(shared));
        QCOMPARE(Pictures[1].jpegData().view(), QByteArrayView(jpegB));

        // "first" still shares slot 0 with "third" in the other section.
        frmDesign->selectRow(0);
        ui->answerMessage(MsgAnswer::Yes);
        frmDesign->cmdListDelete->click();
        // Slot 0 stays in use because of "third", so users must be looked for in all sections, not
        // just the current one.
        QCOMPARE(PictureInUse, (QList<bool>{true, true}));
        QCOMPARE(Pictures[0].jpegData().view(), QByteArrayView(shared));

        QVERIFY(SaveDocument(docPath));
        Document = DocumentModel();
        QVERIFY(LoadDocument(docPath));
        // Both slots are in use, so saving has no gap to close and the references 1 and 0 come
        // back unchanged.
        QCOMPARE(SectionItems, (QList<QList<DocumentItem>>{{{ikPicture, "second", 1}},
                                                           {{ikPicture, "third", 0}}}));
        QCOMPARE(Pictures[0].jpegData().view(), QByteArrayView(shared));
        QCOMPARE(Pictures[1].jpegData().view(), QByteArrayView(jpegB));
    }

    void editHeader_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("modified");
        QTest::newRow("OK") << std::optional<QString>(QStringLiteral("Новый")) << "Новый" << true;
        // Cancel gives back the default, which is written back: still a change of the document.
        QTest::newRow("Cancel") << std::optional<QString>() << "Старый" << true;
        // An empty answer is ignored: the old caption stays and, unlike with Cancel, the document
        // is not marked as changed.
        QTest::newRow("OK on an empty line")
            << std::optional<QString>(QString()) << "Старый" << false;
    }
    void editHeader() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, caption);
        QFETCH(bool, modified);
        start({{"S", {{ikText, "t", 0}, {ikHeader, uiToDoc(QStringLiteral("Старый")), 0}}}}, 0, 0,
              1);
        ui->answerInput(answer);
        QTest::keyClick(frmDesign->ListView, Qt::Key_Return); // Enter edits like a double-click
        const Recorded prompt = ui->calls.value(0);
        QCOMPARE(prompt.kind, Recorded::Input);
        QCOMPARE(prompt.input.caption, QStringLiteral("Ввод"));
        QCOMPARE(prompt.input.prompt, QStringLiteral("Введите новое содержимое заголовка"));
        QCOMPARE(prompt.input.defaultText, QStringLiteral("Старый"));
        // The row's second value is still the "0" loaded from the file, so editing replaces the
        // caption alone.
        QCOMPARE(rowLines(), (QStringList{"2|t|0", "1|" + caption + "|0"}));
        verifyMirror();
        QCOMPARE(frmDesign->currentRow(), 1);
        QCOMPARE(frmDesign->windowTitle(), modified ? kModified : kTitle);
    }

    void editText_data() {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void editText() {
        QFETCH(bool, ok);
        start({{"S", {{ikText, "line 1\r\nline 2", 0}}}}, 0, 0, 0);
        QString shown;
        // Both line breaks must be stored as "\r\n", the empty line between them included.
        answerTextDialog(QStringLiteral("new\n\ntext"), ok, &shown);
        frmDesign->ListViewDblClick();
        QCOMPARE(shown, QStringLiteral("line 1\r\nline 2"));
        QCOMPARE(SectionItems[0][0].caption,
                 ok ? QByteArray("new\r\n\r\ntext") : QByteArray("line 1\r\nline 2"));
        verifyMirror();
        QCOMPARE(frmDesign->currentRow(), 0);
        QCOMPARE(frmDesign->windowTitle(), ok ? kModified : kTitle);
    }

    void editPicture_data() {
        QTest::addColumn<bool>("loadNew");
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK, same picture") << false << true;
        QTest::newRow("OK, new picture") << true << true;
        QTest::newRow("Cancel") << true << false;
    }
    void editPicture() {
        QFETCH(bool, loadNew);
        QFETCH(bool, ok);
        // The two pictures refer to slots in reverse order, so taking the first picture row for
        // slot 0 would edit the wrong picture.
        start({{"S", {{ikHeader, "h", 0}, {ikPicture, "second", 1}, {ikPicture, "first", 0}}}}, 2,
              0, 1);
        const Picture before = Pictures[1];
        bool shownLoaded = false;
        QString shownCaption;
        // An empty path makes answerPictureDialog() skip loading, so OK then changes only the
        // caption.
        answerPictureDialog(loadNew ? jpegFile(QStringLiteral("other.jpg"), jpegB) : QString(),
                            QStringLiteral("renamed"), ok, &shownLoaded, &shownCaption);
        frmDesign->ListViewDblClick();
        QVERIFY(shownLoaded);
        QCOMPARE(shownCaption, QStringLiteral("second"));
        QCOMPARE(Pictures.size(), 2); // the same slot, never a new one
        QCOMPARE(PictureInUse, (QList<bool>{true, true}));
        QCOMPARE(rowLines(),
                 (QStringList{"1|h|0", ok ? "3|renamed|1" : "3|second|1", "3|first|0"}));
        verifyMirror();
        // On Cancel the new file was already loaded in the dialog, yet the slot must keep its old
        // bytes.
        QCOMPARE(Pictures[1].jpegData().view(),
                 ok && loadNew ? QByteArrayView(jpegB) : before.jpegData().view());
        QCOMPARE(frmDesign->currentRow(), 1);
        QCOMPARE(frmDesign->windowTitle(), ok ? kModified : kTitle);
    }

    // Kinds outside 1..3 come only from files: no editor opens, the item stays, the command ends.
    void editOtherKind_data() {
        QTest::addColumn<int>("kind");
        QTest::newRow("0") << 0;
        QTest::newRow("4") << 4;
        QTest::newRow("negative") << -5;
    }
    void editOtherKind() {
        QFETCH(int, kind);
        start({{"S", {{kind, "odd", 0}}}}, 0, 0, 0);
        // Key_Enter is the key of the numeric pad; the other tests press Key_Return, so both are
        // covered.
        QTest::keyClick(frmDesign->ListView, Qt::Key_Enter);
        QVERIFY(ui->calls.isEmpty());
        QCOMPARE(SectionItems[0], (QList<DocumentItem>{{kind, "odd", 0}}));
        QCOMPARE(frmDesign->currentRow(), 0);
        // The command marks the document as changed even though the item is the same as before.
        QCOMPARE(frmDesign->windowTitle(), kModified);
    }

    // A run of edits in two sections, saved and read back: the model stayed consistent.
    void editsSavedAndReadBack() {
        start({{"A", {{ikHeader, "h", 0}, {ikPicture, "p0", 0}}}, {"B", {{ikPicture, "p1", 1}}}},
              2);
        // Kept as a deep copy because slot 1 is given another picture further down.
        const QByteArray p1 = Pictures[1].jpegData().view().toByteArray();
        frmDesign->selectRow(1);
        ui->answerMessage(MsgAnswer::Yes);
        frmDesign->cmdListDelete->click(); // slot 0 released
        ui->answerInput(QStringLiteral("Заключение"));
        frmDesign->cmdListAddHeader->click();
        answerTextDialog(QStringLiteral("a\nb"), true);
        frmDesign->cmdListAddText->click();
        answerPictureDialog(jpegFile(QStringLiteral("A.jpg"), jpegA), QStringLiteral("new"));
        frmDesign->cmdListAddPicture->click(); // slot 2
        // The picture was added as row 3, so two moves bring it to row 1, between "h" and the new
        // header.
        frmDesign->cmdListMoveUp->click();
        frmDesign->cmdListMoveUp->click();
        frmDesign->selectSection(1);
        // As in start(), the rows must be refilled after the section changes and before a row is
        // selected.
        frmDesign->ShowSectionItems();
        frmDesign->selectRow(0);
        answerPictureDialog(jpegFile(QStringLiteral("B.jpg"), jpegB), QStringLiteral("p1 edited"));
        frmDesign->ListViewDblClick(); // slot 1 gets a new picture
        QCOMPARE(PictureInUse, (QList<bool>{false, true, true}));
        // Makes sure the fixture's own picture differs from jpegB, or finding jpegB after loading
        // would not prove the replacement.
        QVERIFY(p1 != jpegB);

        QVERIFY(SaveDocument(docPath));
        Document = DocumentModel();
        QVERIFY(LoadDocument(docPath));
        QCOMPARE(SectionTitles, (QList<DocText>{"A", "B"}));
        // Slot 0 was released, so saving turns slots 1 and 2 into 0 and 1: "p1 edited" now refers
        // to 0 and "new" to 1.
        QCOMPARE(SectionItems,
                 (QList<QList<DocumentItem>>{{{ikHeader, "h", 0},
                                              {ikPicture, "new", 1},
                                              {ikHeader, uiToDoc(QStringLiteral("Заключение")), 0},
                                              {ikText, "a\r\nb", 0}},
                                             {{ikPicture, "p1 edited", 0}}}));
        QCOMPARE(Pictures.size(), 2);
        QCOMPARE(Pictures[0].jpegData().view(), QByteArrayView(jpegB));
        QCOMPARE(Pictures[1].jpegData().view(), QByteArrayView(jpegA));
    }
};

QORLITH_DESIGNER_TEST_MAIN(TestItemCommands)

#include "tst_itemcommands.moc"
