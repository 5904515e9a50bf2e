// Undo and redo in the designer: every command that changes the document is one step that takes
// the written document back to its bytes before the command and forward to its bytes after it.
#include "designer/dialogs/frmPictureUnit.h"
#include "designer/dialogs/frmTextDialogUnit.h"
#include "tests/designer/designertest.h"

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QTextEdit>
#include <functional>
#include <memory>

using namespace qorlith;
using namespace qorlith::test;

namespace {

const QString kTitle = QStringLiteral("Qorlith Studio - doc.qorlix");
const QString kModified = kTitle + QStringLiteral(" *");

// Section 0 "Первый": header, text, picture of slot 0; section 1 "Второй": picture of slot 1,
// header; section 2 "Третий": no items.
QList<SectionFixture> threeSections() {
    return {{"\xcf\xe5\xf0\xe2\xfb\xe9",
             {{ikHeader, "\xc7\xe0\xe3", 0},
              {ikText, "\xd2\xe5\xea\xf1\xf2", 0},
              {ikPicture, "\xd0\xe8\xf1", 0}}},
            {"\xc2\xf2\xee\xf0\xee\xe9", {{ikPicture, "\xd4\xee\xf2\xee", 1}, {ikHeader, "H", 0}}},
            {"\xd2\xf0\xe5\xf2\xe8\xe9", {}}};
}

struct Focus {
    int section;
    int row;
};

} // namespace

Q_DECLARE_METATYPE(Focus)

class TestDesignHistory : public QObject {
    Q_OBJECT
    DesignerSandbox box;
    QString docPath;
    QString jpegFile;
    std::unique_ptr<ScriptedInteraction> ui;

    QByteArray savedBytes() { return test::savedBytes(box.path(QStringLiteral("probe.qorlix"))); }
    void start(const QList<SectionFixture>& sections, int pictures, Focus focus) {
        QVERIFY(writeDocument(docPath, sections, pictures));
        StartDesigner({docPath});
        frmDesign->selectSection(focus.section);
        frmDesign->ShowSectionItems();
        frmDesign->selectRow(focus.row);
    }
    Focus focus() const { return {frmDesign->currentSection(), frmDesign->currentRow()}; }
    void undo() { frmDesign->mnuEditUndo->trigger(); }
    void redo() { frmDesign->mnuEditRedo->trigger(); }
    bool canUndo() const { return frmDesign->mnuEditUndo->isEnabled(); }
    bool canRedo() const { return frmDesign->mnuEditRedo->isEnabled(); }

    void answerPicture(const QString& file, const QString& caption) {
        ui->answerDialog([=, this](QDialog& d) {
            auto& p = dynamic_cast<TfrmPicture&>(d);
            if (!file.isEmpty()) {
                ui->answerOpenFile(file);
                p.cmdLoadPicture->click();
            }
            p.Edit1->setText(caption);
            p.OKBtn->click();
            return p.result();
        });
    }
    void answerText(const QString& text) {
        ui->answerDialog([=](QDialog& d) {
            auto& t = dynamic_cast<TfrmTextDialog&>(d);
            t.RichEdit->selectAll();
            t.RichEdit->insertPlainText(text);
            t.OKBtn->click();
            return t.result();
        });
    }

    // The commands of the table, by name: each answers its own prompts and runs the handler.
    std::function<void()> command(const QString& name) {
        TfrmDesign* w = frmDesign;
        const std::map<QString, std::function<void()>> commands = {
            {"create section",
             [=, this] {
                 ui->answerInput(QStringLiteral("Новый"));
                 w->cmdSplashAddClick();
             }},
            {"rename section",
             [=, this] {
                 ui->answerInput(QStringLiteral("Другой"));
                 w->lstArticles1DblClick();
             }},
            {"section up", [=] { w->cmdSplashMoveUpClick(); }},
            {"section down", [=] { w->cmdSplashMoveDownClick(); }},
            {"delete section",
             [=, this] {
                 ui->answerMessage(MsgAnswer::Yes);
                 w->cmdSplashDeleteClick();
             }},
            {"add header",
             [=, this] {
                 ui->answerInput(QStringLiteral("Итоги"));
                 w->cmdListAddHeaderClick();
             }},
            {"add text",
             [=, this] {
                 answerText(QStringLiteral("строка 1\nстрока 2"));
                 w->cmdListAddTextClick();
             }},
            {"add picture",
             [=, this] {
                 answerPicture(jpegFile, QStringLiteral("Снимок"));
                 w->cmdListAddPictureClick();
             }},
            {"item up", [=] { w->cmdListMoveUpClick(); }},
            {"item down", [=] { w->cmdListMoveDownClick(); }},
            {"delete item",
             [=, this] {
                 ui->answerMessage(MsgAnswer::Yes);
                 w->cmdListDeleteClick();
             }},
            {"edit header",
             [=, this] {
                 ui->answerInput(QStringLiteral("Новый заголовок"));
                 w->ListViewDblClick();
             }},
            {"edit text",
             [=, this] {
                 answerText(QStringLiteral("другой текст"));
                 w->ListViewDblClick();
             }},
            {"edit picture caption",
             [=, this] {
                 answerPicture(QString(), QStringLiteral("Подпись"));
                 w->ListViewDblClick();
             }},
            {"edit picture, another file",
             [=, this] {
                 answerPicture(jpegFile, QStringLiteral("Рис"));
                 w->ListViewDblClick();
             }},
            {"drop pictures",
             [=, this] {
                 w->ListViewDropPictures({jpegFile, jpegFile});
             }},
            {"drag section", [=] { w->lstArticles1DragMove(0, 2); }},
            {"drag item", [=] { w->ListViewDragMove(2, 0); }},
        };
        return commands.at(name);
    }

private slots:
    void initTestCase() {
        docPath = box.path(QStringLiteral("doc.qorlix"));
        jpegFile = box.path(QStringLiteral("new.jpg"));
        QVERIFY(writeAll(jpegFile, makeJpeg(30, 20, Qt::green)));
    }
    void init() { ui = std::make_unique<ScriptedInteraction>(); }
    void cleanup() {
        const QStringList errors = ui->errors;
        const int pending = ui->pendingAnswers();
        ui.reset();
        closeDesigner();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QStringLiteral("; "))));
        QCOMPARE(pending, 0);
    }

    // Each command is one step: undo writes the bytes of before, redo those of after, and both
    // show the section and item the step changed.
    void undoRedo_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Focus>("at");
        QTest::addColumn<Focus>("undone");
        QTest::addColumn<Focus>("redone");
        const auto row = [](const char* name, Focus at, Focus undone, Focus redone) {
            QTest::newRow(name) << QString::fromLatin1(name) << at << undone << redone;
        };
        row("create section", {1, 0}, {1, 0}, {3, -1});
        row("rename section", {1, 1}, {1, 1}, {1, 1});
        row("section up", {1, 0}, {1, 0}, {0, 0});
        row("section down", {1, -1}, {1, -1}, {2, -1});
        row("delete section", {1, 0}, {1, 0}, {-1, -1});
        row("add header", {0, 0}, {0, 0}, {0, 3});
        row("add text", {2, -1}, {2, -1}, {2, 0});
        row("add picture", {1, -1}, {1, -1}, {1, 2});
        row("item up", {0, 2}, {0, 2}, {0, 1});
        row("item down", {0, 0}, {0, 0}, {0, 1});
        row("delete item", {0, 2}, {0, 2}, {0, -1});
        row("edit header", {0, 0}, {0, 0}, {0, 0});
        row("edit text", {0, 1}, {0, 1}, {0, 1});
        row("edit picture caption", {1, 0}, {1, 0}, {1, 0});
        row("edit picture, another file", {0, 2}, {0, 2}, {0, 2});
        row("drop pictures", {0, 1}, {0, 1}, {0, 4});
        row("drag section", {1, -1}, {0, -1}, {2, -1});
        row("drag item", {0, 1}, {0, 2}, {0, 0});
    }
    void undoRedo() {
        QFETCH(QString, name);
        QFETCH(Focus, at);
        QFETCH(Focus, undone);
        QFETCH(Focus, redone);
        start(threeSections(), 2, at);
        const QByteArray before = savedBytes();
        QVERIFY(!canUndo());
        command(name)();
        const QByteArray after = savedBytes();
        QVERIFY(after != before);
        QCOMPARE(frmDesign->windowTitle(), kModified);
        QVERIFY(canUndo());
        QVERIFY(!canRedo());

        frmDesign->selectSection(-1); // undo shows the step wherever the user is
        frmDesign->ShowSectionItems();
        undo();
        QCOMPARE(savedBytes(), before);
        QCOMPARE(frmDesign->windowTitle(), kTitle);
        QCOMPARE(focus().section, undone.section);
        QCOMPARE(focus().row, undone.row);
        QCOMPARE(listedSections().size(), SectionTitles.size());
        QVERIFY(!canUndo());
        QVERIFY(canRedo());

        redo();
        QCOMPARE(savedBytes(), after);
        QCOMPARE(frmDesign->windowTitle(), kModified);
        QCOMPARE(focus().section, redone.section);
        QCOMPARE(focus().row, redone.row);
        QCOMPARE(listedSections().size(), SectionTitles.size());
        QVERIFY(canUndo());
        QVERIFY(!canRedo());
    }

    // Refused and cancelled commands add no step, also where the title still takes the mark.
    void noStep_data() {
        QTest::addColumn<int>("section");
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("title");
        QTest::newRow("create cancelled") << 0 << -1 << "create" << kTitle;
        QTest::newRow("rename cancelled") << 0 << -1 << "rename" << kModified;
        QTest::newRow("section up on the first") << 0 << -1 << "up" << kTitle;
        QTest::newRow("delete section answered No") << 0 << -1 << "delete" << kTitle;
        QTest::newRow("edit header cancelled") << 0 << 0 << "edit" << kModified;
        QTest::newRow("item down on the last") << 0 << 2 << "down" << kTitle;
        QTest::newRow("drop onto no section") << -1 << -1 << "drop" << kTitle;
    }
    void noStep() {
        QFETCH(int, section);
        QFETCH(int, row);
        QFETCH(QString, what);
        QFETCH(QString, title);
        start(threeSections(), 2, {section, row});
        const QByteArray before = savedBytes();
        TfrmDesign* w = frmDesign;
        if (what == "create" || what == "rename" || what == "edit")
            ui->answerInput(std::nullopt);
        if (what == "delete")
            ui->answerMessage(MsgAnswer::No);
        const std::map<QString, std::function<void()>> run = {
            {"create", [w] { w->cmdSplashAddClick(); }},
            {"rename", [w] { w->lstArticles1DblClick(); }},
            {"up", [w] { w->cmdSplashMoveUpClick(); }},
            {"delete", [w] { w->cmdSplashDeleteClick(); }},
            {"edit", [w] { w->ListViewDblClick(); }},
            {"down", [w] { w->cmdListMoveDownClick(); }},
            {"drop", [w, this] { w->ListViewDropPictures({jpegFile}); }},
        };
        run.at(what)();
        QCOMPARE(frmDesign->windowTitle(), title);
        QVERIFY(!canUndo());
        QCOMPARE(savedBytes(), before);
    }

    // The title is clean exactly at the state last loaded or saved.
    void cleanAtSavedState() {
        start(threeSections(), 2, {0, 0});
        command("item down")();
        QVERIFY(frmDesign->IsModified());
        frmDesign->cmdFileSaveClick(); // the document has its path: no dialog
        QCOMPARE(frmDesign->windowTitle(), kTitle);
        const QByteArray saved = readAll(docPath);
        command("item down")();
        QCOMPARE(frmDesign->windowTitle(), kModified);
        undo();
        QCOMPARE(frmDesign->windowTitle(), kTitle); // back at the save
        QCOMPARE(savedBytes(), saved);
        undo();
        QCOMPARE(frmDesign->windowTitle(), kModified); // before the save: the loaded state
        redo();
        QCOMPARE(frmDesign->windowTitle(), kTitle);
        // Saving kept the steps; the loaded state is one undo further back.
        QVERIFY(canUndo());
    }

    // A change made after undoing past the save leaves the saved state out of reach.
    void savedStateOutOfReach() {
        start(threeSections(), 2, {0, 0});
        command("item down")();
        frmDesign->cmdFileSaveClick();
        undo();
        QCOMPARE(frmDesign->windowTitle(), kModified);
        command("add header")();
        undo();
        QCOMPARE(frmDesign->windowTitle(), kModified); // the loaded state, not the saved one
        QVERIFY(!canUndo());
        redo();
        QCOMPARE(frmDesign->windowTitle(), kModified);
    }

    // Taking back the only change of a document started empty gives the first title back.
    void cleanAtEmptyStart() {
        StartDesigner({});
        ui->answerInput(QStringLiteral("Раздел"));
        frmDesign->cmdSplashAddClick();
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio -  *"));
        undo();
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio"));
        QVERIFY(!frmDesign->IsModified());
        QVERIFY(listedSections().isEmpty());
    }

    // A change after an undo drops the step that could have been redone; the saved state can
    // no longer be reached by redo.
    void newChangeDropsRedo() {
        start(threeSections(), 2, {0, 0});
        command("item down")();
        undo();
        QVERIFY(canRedo());
        command("add header")();
        QVERIFY(!canRedo());
        const QByteArray now = savedBytes();
        redo();
        QCOMPARE(savedBytes(), now);
        undo();
        QCOMPARE(frmDesign->windowTitle(), kTitle); // the loaded state again
        QVERIFY(!canUndo());
    }

    // Loading a document forgets the steps; a failed load keeps them.
    void loadClearsHistory() {
        start(threeSections(), 2, {0, 0});
        command("item down")();
        ui->answerMessage(MsgAnswer::No); // the save prompt
        ui->answerOpenFile(box.path(QStringLiteral("missing.qorlix")));
        ui->answerMessage(MsgAnswer::Ok); // "Не удалось открыть файл"
        frmDesign->cmdFileOpenClick();
        QVERIFY(canUndo());
        ui->answerMessage(MsgAnswer::No);
        ui->answerOpenFile(docPath);
        frmDesign->cmdFileOpenClick();
        QCOMPARE(frmDesign->windowTitle(), kTitle);
        QVERIFY(!canUndo());
        QVERIFY(!canRedo());
    }

    // Picture slots: an undone delete brings the picture back, a shared slot stays shared, and a
    // save in between changes nothing of it.
    void pictureSlots_data() {
        QTest::addColumn<bool>("shared");
        QTest::addColumn<bool>("saveBetween");
        QTest::newRow("own slot") << false << false;
        QTest::newRow("own slot, saved in between") << false << true;
        QTest::newRow("shared slot") << true << false;
        QTest::newRow("shared slot, saved in between") << true << true;
    }
    void pictureSlots() {
        QFETCH(bool, shared);
        QFETCH(bool, saveBetween);
        QList<SectionFixture> sections = threeSections();
        if (shared)
            sections[1].items[0].pictureRef = 0; // two items show slot 0; slot 1 is unused
        start(sections, 2, {0, 2});
        const QByteArray loaded = readAll(docPath);
        const QByteArray picture = bytesOf(Pictures.at(0));
        command("delete item")();
        QCOMPARE(PictureInUse.at(0), shared);
        if (saveBetween) {
            frmDesign->cmdFileSaveClick();
            QCOMPARE(readAll(docPath), savedBytes());
        }
        undo();
        QVERIFY(PictureInUse.at(0));
        QCOMPARE(bytesOf(Pictures.at(0)), picture);
        QCOMPARE(frmDesign->rowReference(2), QStringLiteral("0"));
        frmDesign->cmdFileSaveClick();
        QCOMPARE(readAll(docPath), loaded);
        redo();
        undo();
        QCOMPARE(savedBytes(), loaded);
    }

    // Saving after undos and redos writes what the same final state reached by commands alone
    // writes: a picture added, taken back and another added lands in the same slot.
    void sameBytesAsCommandsAlone() {
        start(threeSections(), 2, {2, -1});
        answerPicture(box.path(QStringLiteral("other.jpg")), QStringLiteral("Другой"));
        QVERIFY(writeAll(box.path(QStringLiteral("other.jpg")), makeJpeg(12, 12, Qt::cyan)));
        frmDesign->cmdListAddPictureClick();
        undo();
        redo();
        undo();
        command("add picture")();
        const QByteArray viaHistory = savedBytes();
        closeDesigner();
        start(threeSections(), 2, {2, -1});
        command("add picture")();
        QCOMPARE(savedBytes(), viaHistory);
    }

    // The window's keys: Ctrl+Z undoes, Ctrl+Shift+Z and Ctrl+Y redo.
    void keys() {
        start(threeSections(), 2, {0, 0});
        frmDesign->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmDesign));
        frmDesign->ListView->setFocus();
        const QByteArray before = savedBytes();
        command("item down")();
        const QByteArray after = savedBytes();
        QTest::keySequence(frmDesign, QKeySequence(Qt::CTRL | Qt::Key_Z));
        QCOMPARE(savedBytes(), before);
        QTest::keySequence(frmDesign, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
        QCOMPARE(savedBytes(), after);
        QTest::keySequence(frmDesign, QKeySequence(Qt::CTRL | Qt::Key_Z));
        QTest::keySequence(frmDesign, QKeySequence(Qt::CTRL | Qt::Key_Y));
        QCOMPARE(savedBytes(), after);
    }
};

QORLITH_DESIGNER_TEST_MAIN(TestDesignHistory)
#include "tst_designhistory.moc"
