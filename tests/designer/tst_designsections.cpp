// Section commands of the designer: create, rename, move and delete, with their prompts.
#include "tests/designer/designertest.h"

#include <QToolButton>

using namespace qorlith;
using namespace qorlith::test;

namespace {

using Command = void (TfrmDesign::*)();

// A document of sections "S0".."Sn-1", section i holding one text item "i".
QList<SectionFixture> numberedSections(int n) {
    // Each caption repeats the section's number, so a caption found beside a title shows whether
    // the two stayed together: n = 3 gives titles S0, S1, S2 and, from modelItems(), "0", "1",
    // "2". With n = 0 the list is empty.
    QList<SectionFixture> out;
    for (int i = 0; i < n; ++i)
        out.append({"S" + QByteArray::number(i), {{ikText, QByteArray::number(i), 0}}});
    return out;
}

// Starts the window on the model as fillModel() left it, with `selected` the current section.
void startOn(int selected) {
    // No file is named here, so a test has to call fillModel() first. The order below matters: the
    // section list is filled before a section is selected in it, and the items are shown for that
    // selection. A `selected` of -1 stands for no current section.
    StartDesigner({});
    frmDesign->ListSections();
    frmDesign->selectSection(selected);
    frmDesign->ShowSectionItems();
}

// Titles are converted from their stored form to window text, so they can be compared directly
// with listedSections().
QStringList modelTitles() {
    QStringList out;
    for (const DocText& t : SectionTitles)
        out << docToUi(t);
    return out;
}

// The item lists of the model, each as its captions, to check they moved with their titles.
QStringList modelItems() {
    // Gives one string per section, its captions joined by commas. A section without items still
    // adds an empty string, so the length of the result is the number of item lists in the model.
    QStringList out;
    for (const QList<DocumentItem>& items : SectionItems) {
        QStringList captions;
        for (const DocumentItem& item : items)
            captions << docToUi(item.caption);
        out << captions.join(QLatin1Char(','));
    }
    return out;
}

// The default text stays empty here because it differs by command: create offers an empty line,
// rename the old title. verifyTitlePrompt() takes it as an argument instead.
const InputBoxRequest kTitlePrompt{
    QStringLiteral("Ввод"), QStringLiteral("Введите название раздела"), {}, 255};

// The kind comes first: a failed QCOMPARE returns at once, so the input fields are compared only
// for an input box. That return leaves this helper, not the test that called it.
void verifyTitlePrompt(const Recorded& call, const QString& defaultText) {
    QCOMPARE(call.kind, Recorded::Input);
    QCOMPARE(call.input.caption, kTitlePrompt.caption);
    QCOMPARE(call.input.prompt, kTitlePrompt.prompt);
    QCOMPARE(call.input.defaultText, defaultText);
    QCOMPARE(call.input.maxLength, 255);
}

} // namespace

// Lets a pointer to a member function travel as a value in the test table. The macro has to stand
// at global scope, hence its place after the unnamed namespace.
Q_DECLARE_METATYPE(Command)

class TestDesignSections : public QObject {
    Q_OBJECT
    DesignerSandbox box;

private slots:
    // Qt Test runs this after each data row, failed rows included, so the next row starts a window
    // of its own.
    void cleanup() { closeDesigner(); }

    // Commands whose condition fails do nothing and ask nothing.
    void guards_data() {
        QTest::addColumn<Command>("command");
        QTest::addColumn<int>("sections");
        QTest::addColumn<int>("selected");
        // The explicit Command type here and in the casts below fixes what is streamed into a row,
        // because Qt Test checks each value's type against its column.
        const Command up = &TfrmDesign::cmdSplashMoveUpClick;
        const Command down = &TfrmDesign::cmdSplashMoveDownClick;
        QTest::newRow("up, first") << up << 3 << 0;
        QTest::newRow("up, none selected") << up << 3 << -1;
        QTest::newRow("up, only section") << up << 1 << 0;
        // The last index is sections - 1, so 2 of 3 here. In a list of one section, index 0 is
        // both first and last, and neither direction is possible.
        QTest::newRow("down, last") << down << 3 << 2;
        QTest::newRow("down, none selected") << down << 3 << -1;
        QTest::newRow("down, only section") << down << 1 << 0;
        QTest::newRow("delete, none selected")
            << Command(&TfrmDesign::cmdSplashDeleteClick) << 2 << -1;
        QTest::newRow("rename, none selected")
            << Command(&TfrmDesign::lstArticles1DblClick) << 2 << -1;
        QTest::newRow("rename, empty list")
            << Command(&TfrmDesign::lstArticles1DblClick) << 0 << -1;
    }
    void guards() {
        QFETCH(Command, command);
        QFETCH(int, sections);
        QFETCH(int, selected);
        fillModel(numberedSections(sections));
        startOn(selected);
        // Sets the title without the modified mark, so the final title check would show a command
        // that marked the document as changed.
        frmDesign->SetCleanTitle();
        // The snapshots are taken just before the command. Afterwards the window's lists are
        // checked as well as the model, so a change to one of them alone also fails.
        const QStringList titles = modelTitles(), items = modelItems(), rows = listedRows();
        ScriptedInteraction script;
        (frmDesign->*command)();
        QVERIFY(script.calls.isEmpty());
        QCOMPARE(modelTitles(), titles);
        QCOMPARE(modelItems(), items);
        QCOMPARE(listedSections(), titles);
        QCOMPARE(listedRows(), rows);
        QCOMPARE(frmDesign->currentSection(), selected);
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - "));
    }

    void create_data() {
        // An empty optional is Cancel, while an optional holding an empty string is OK pressed on
        // an empty line. Neither creates a section.
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QStringList>("titles");
        QTest::newRow("cancel") << std::optional<QString>() << QStringList{"S0", "S1"};
        QTest::newRow("OK on an empty line")
            << std::optional<QString>(QString()) << QStringList{"S0", "S1"};
        // The blanks are expected back exactly as typed: a title is not trimmed, and only a truly
        // empty line is refused.
        QTest::newRow("blanks only")
            << std::optional<QString>("   ") << QStringList{"S0", "S1", "   "};
        // Titles need not be unique, so a section can't be identified by its title alone.
        QTest::newRow("same title again")
            << std::optional<QString>("S0") << QStringList{"S0", "S1", "S0"};
        QTest::newRow("Russian") << std::optional<QString>("Итоги")
                                 << QStringList{"S0", "S1", "Итоги"};
    }
    void create() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QStringList, titles);
        fillModel(numberedSections(2));
        startOn(0); // another section is current
        // The expected outcome is read from the length of the title list: two sections at the
        // start, three after a creation. Changing the starting count means changing this 3 too.
        const bool created = titles.size() == 3;
        ScriptedInteraction script;
        script.answerInput(answer);
        // Clicking the real button covers its connection to the command as well as the command
        // itself.
        frmDesign->cmdSplashAdd->click();
        QCOMPARE(script.calls.size(), 1);
        verifyTitlePrompt(script.calls[0], QString());
        QCOMPARE(modelTitles(), titles);
        QCOMPARE(listedSections(), titles);
        // Titles and item lists are parallel, matched by index, so a new title needs an item list
        // of its own, even an empty one.
        QCOMPARE(SectionItems.size(), titles.size());
        if (created) {
            QVERIFY(SectionItems.last().isEmpty());
            // The new section is appended and becomes current: index 2 after S0 and S1, although
            // S0 was current before.
            QCOMPARE(frmDesign->currentSection(), 2);
            QVERIFY(listedRows().isEmpty());
            QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio -  *"));
        } else {
            QCOMPARE(frmDesign->currentSection(), 0);
            QCOMPARE(listedRows(), QStringList{"0"});
            QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio"));
        }
    }

    // The bytes a title is stored as are the Windows-1251 form of what was typed.
    void createStoresDocumentBytes() {
        fillModel({});
        startOn(-1);
        ScriptedInteraction script;
        script.answerInput(QStringLiteral("Ёж №1"));
        frmDesign->cmdSplashAddClick();
        // The final digit is written as \x31 because a hex escape takes in all hex digits that
        // follow: a plain 1 after \xb9 would be read as part of that escape.
        QCOMPARE(SectionTitles, QList<DocText>{QByteArrayLiteral("\xa8\xe6 \xb9\x31")});
    }

    void rename_data() {
        QTest::addColumn<std::optional<QString>>("answer");
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("modified");
        QTest::newRow("new title") << std::optional<QString>("Renamed") << "Renamed" << true;
        QTest::newRow("cancel writes the old title back")
            << std::optional<QString>() << "S1" << true;
        // This row and the cancel row both end with "S1" but differ in the modified flag: an empty
        // line changes nothing, while cancel counts as an edit.
        QTest::newRow("OK on an empty line") << std::optional<QString>(QString()) << "S1" << false;
    }
    void rename() {
        QFETCH(std::optional<QString>, answer);
        QFETCH(QString, title);
        QFETCH(bool, modified);
        fillModel(numberedSections(3));
        startOn(1);
        frmDesign->SetCleanTitle();
        // A row is selected beforehand so that the check of currentRow() at the end can tell
        // whether the rename rebuilt or reset the item list.
        frmDesign->selectRow(0);
        ScriptedInteraction script;
        script.answerInput(answer);
        QListWidget* list = frmDesign->lstArticles1;
        // visualItemRect() gives viewport coordinates, so the clicks below go to the viewport and
        // not to the list widget.
        const QPoint onEntry = list->visualItemRect(list->item(1)).center();
        // The queued answer is still unused after this click, so the left double click that
        // follows receives it.
        QTest::mouseDClick(list->viewport(), Qt::RightButton, {}, onEntry); // not a rename
        QVERIFY(script.calls.isEmpty());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, onEntry);
        QCOMPARE(script.calls.size(), 1);
        verifyTitlePrompt(script.calls[0], QStringLiteral("S1"));
        QCOMPARE(modelTitles(), (QStringList{"S0", title, "S2"}));
        QCOMPARE(listedSections(), modelTitles());
        QCOMPARE(modelItems(), (QStringList{"0", "1", "2"}));
        QCOMPARE(frmDesign->currentSection(), 1);
        QCOMPARE(frmDesign->currentRow(), 0); // the item list is untouched
        QCOMPARE(frmDesign->IsModified(), modified);
    }

    // Moving carries the title and the items; the moved section stays current with its items
    // shown and its selected row kept; up then down restores the order.
    void moveUpThenDown() {
        // Traced from S0 S1 S2 with index 2 current: up gives S0 S2 S1 (current 1), up again S2 S0
        // S1 (current 0), and two moves down restore the order (current 2). Nothing is reselected
        // between clicks, so each step relies on the moved section staying current.
        fillModel(numberedSections(3));
        startOn(2);
        frmDesign->selectRow(0);
        ScriptedInteraction script;
        frmDesign->cmdSplashMoveUp->click();
        QCOMPARE(modelTitles(), (QStringList{"S0", "S2", "S1"}));
        QCOMPARE(modelItems(), (QStringList{"0", "2", "1"}));
        QCOMPARE(listedSections(), modelTitles());
        QCOMPARE(frmDesign->currentSection(), 1);
        QCOMPARE(listedRows(), QStringList{"2"});
        QCOMPARE(frmDesign->currentRow(), 0);
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio -  *"));
        frmDesign->cmdSplashMoveUp->click();
        QCOMPARE(modelTitles(), (QStringList{"S2", "S0", "S1"}));
        QCOMPARE(frmDesign->currentSection(), 0);
        frmDesign->cmdSplashMoveDown->click();
        frmDesign->cmdSplashMoveDown->click();
        QCOMPARE(modelTitles(), (QStringList{"S0", "S1", "S2"}));
        QCOMPARE(modelItems(), (QStringList{"0", "1", "2"}));
        QCOMPARE(listedSections(), modelTitles());
        QCOMPARE(frmDesign->currentSection(), 2);
        QCOMPARE(listedRows(), QStringList{"2"});
        QCOMPARE(frmDesign->currentRow(), 0);
        QVERIFY(script.calls.isEmpty());
    }

    void deleteAsksFirst_data() {
        QTest::addColumn<MsgAnswer>("answer");
        QTest::newRow("Yes") << MsgAnswer::Yes;
        QTest::newRow("No") << MsgAnswer::No;
    }
    void deleteAsksFirst() {
        QFETCH(MsgAnswer, answer);
        // Only the middle section has an item, so after Yes an "x" left behind in the model or the
        // window would show. Its title is given as stored bytes and has to appear as readable text
        // in the question.
        fillModel({{"A", {}},
                   {QByteArrayLiteral("\xc8\xf2\xee\xe3\xe8"), {{ikText, "x", 0}}},
                   {"C", {}}});
        startOn(1);
        frmDesign->SetCleanTitle();
        ScriptedInteraction script;
        script.answerMessage(answer);
        frmDesign->cmdSplashDelete->click();
        // The text is compared exactly, including the line break, which is \n followed by \r.
        QCOMPARE(
            boxes(script),
            QStringList{boxLine(QStringLiteral("Вы действительно хотите удалить раздел\n\rИтоги"),
                                QStringLiteral("Удаление"), MsgIcon::Question, MsgButtons::YesNo)});
        if (answer == MsgAnswer::Yes) {
            QCOMPARE(modelTitles(), (QStringList{"A", "C"}));
            // Two empty strings mean that A and C each keep their own empty item list.
            QCOMPARE(modelItems(), (QStringList{"", ""}));
            // No neighbour is selected after a deletion: the current section becomes -1 and the
            // item list is empty.
            QCOMPARE(frmDesign->currentSection(), -1);
            QVERIFY(listedRows().isEmpty());
            QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio -  *"));
        } else {
            QCOMPARE(modelTitles(), (QStringList{"A", "Итоги", "C"}));
            QCOMPARE(frmDesign->currentSection(), 1);
            QCOMPARE(listedRows(), QStringList{"x"});
            QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - "));
        }
        QCOMPARE(listedSections(), modelTitles());
    }

    void deleteOnlySection() {
        fillModel(numberedSections(1));
        startOn(0);
        ScriptedInteraction script;
        script.answerMessage(MsgAnswer::Yes);
        frmDesign->cmdSplashDeleteClick();
        QVERIFY(SectionTitles.isEmpty());
        QVERIFY(SectionItems.isEmpty());
        QCOMPARE(frmDesign->lstArticles1->count(), 0);
        QCOMPARE(frmDesign->rowCount(), 0);
    }

    // Deleting a section releases the slots of its pictures unless an item elsewhere still uses
    // them (a file may hold two items sharing a slot); slots are never renumbered, and a save
    // afterwards writes a document that reads back with every remaining picture.
    void deleteReleasesUnsharedPictures_data() {
        QTest::addColumn<QList<SectionFixture>>("sections");
        QTest::addColumn<int>("deleted");
        // Holds the expected use flag of each slot after the deletion, indexed by slot number.
        QTest::addColumn<QList<bool>>("inUse");
        // For a picture item the last number is its slot. Section B alone uses slot 1, so deleting
        // it frees slot 1 and leaves 0 and 2.
        const QList<SectionFixture> own{{"A", {{ikPicture, "a", 0}, {ikText, "t", 0}}},
                                        {"B", {{ikPicture, "b", 1}, {ikHeader, "h", 1}}},
                                        {"C", {{ikPicture, "c", 2}}}};
        QTest::newRow("own pictures") << own << 1 << QList<bool>{true, false, true};
        // Slot 0 is used by both A and B, slot 1 twice inside B. Deleting A frees nothing, as "b0"
        // still needs slot 0. Deleting B frees slot 1 despite its two users, since both go with
        // the section, while slot 0 stays for A.
        const QList<SectionFixture> shared{
            {"A", {{ikPicture, "a", 0}}},
            {"B", {{ikPicture, "b0", 0}, {ikPicture, "b1", 1}, {ikPicture, "b1 again", 1}}},
            {"C", {{ikPicture, "c", 2}}}};
        QTest::newRow("slot shared with another section")
            << shared << 0 << QList<bool>{true, true, true};
        QTest::newRow("slots shared within the section")
            << shared << 1 << QList<bool>{true, false, true};
    }
    void deleteReleasesUnsharedPictures() {
        QFETCH(QList<SectionFixture>, sections);
        QFETCH(int, deleted);
        QFETCH(QList<bool>, inUse);
        const QString file = box.path(QStringLiteral("pictures.qorlix"));
        // The 3 is the number of pictures, matching slots 0 to 2 in both fixtures and the size and
        // loop bound checked below.
        QVERIFY(writeDocument(file, sections, 3));
        {
            ScriptedInteraction quiet;
            StartDesigner({file});
        }
        // Kept for comparison, because the model gives up the content of released slots.
        const QList<Picture> before = Pictures;
        frmDesign->selectSection(deleted);
        ScriptedInteraction script;
        script.answerMessage(MsgAnswer::Yes);
        frmDesign->cmdSplashDeleteClick();
        QCOMPARE(PictureInUse, inUse);
        // A released slot stays in the list with empty bytes, so the indexes held by the remaining
        // items keep their meaning.
        QCOMPARE(Pictures.size(), 3);
        for (int k = 0; k < 3; ++k)
            QCOMPARE(bytesOf(Pictures[k]), inUse[k] ? bytesOf(before[k]) : QByteArray());
        QVERIFY(SaveDocument(box.path(QStringLiteral("after.qorlix"))));
        // The model is replaced between save and load, so the checks below can't pass on what was
        // left in memory.
        Document = DocumentModel();
        QVERIFY(LoadDocument(box.path(QStringLiteral("after.qorlix"))));
        // The saved file holds only the pictures in use: flags true, false, true give two pictures
        // after loading, though the model had three slots before.
        QCOMPARE(Pictures.size(), int(inUse.count(true)));
        // Dropping the same section from the fixture lines its indexes up with the reloaded model.
        sections.removeAt(deleted);
        QCOMPARE(SectionItems.size(), sections.size());
        for (qsizetype s = 0; s < sections.size(); ++s)
            for (qsizetype i = 0; i < sections[s].items.size(); ++i) {
                const DocumentItem& item = SectionItems[s][i];
                QCOMPARE(item.caption, sections[s].items[i].caption);
                // Slot numbers may differ after reloading: "c" had slot 2, but with two pictures
                // left its index must be 0 or 1. So bytes are compared, each side looked up
                // through its own reference, the reloaded one in Pictures and the fixture's in
                // `before`.
                if (item.kind == ikPicture)
                    QCOMPARE(bytesOf(Pictures[item.pictureRef]),
                             bytesOf(before[sections[s].items[i].pictureRef]));
            }
    }
};

// The moc output is included after this because the Q_OBJECT class is defined in a .cpp file, and
// that output needs the full class definition before it.
QORLITH_DESIGNER_TEST_MAIN(TestDesignSections)
#include "tst_designsections.moc"
