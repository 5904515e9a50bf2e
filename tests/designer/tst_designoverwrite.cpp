// No silent overwrite: Save asks before writing over a document another program changed since
// this designer loaded or saved it, also where that Save is the one of the closing or Open prompt.
#include "tests/designer/designertest.h"

#include <fcntl.h>
#include <sys/stat.h>

using namespace qorlith;
using namespace qorlith::test;

namespace {

const QString kChanged = boxLine(
    QStringLiteral("Документ «doc.qorlix» изменён другой программой после открытия. Заменить его?"),
    QStringLiteral("Сохранение"), MsgIcon::Question, MsgButtons::YesNo);
const QString kChanges = QStringLiteral("В файл были внесены изменения, вы хотите их сохранить?");
const QString kOpenPrompt =
    boxLine(kChanges, QStringLiteral("Сохранение"), MsgIcon::Question, MsgButtons::YesNoCancel);
const QString kClosePrompt =
    boxLine(kChanges, QStringLiteral("Выход"), MsgIcon::Question, MsgButtons::YesNoCancel);

const QList<SectionFixture> kOld{{"Old", {{ikHeader, "old item", 0}}}};
const QList<SectionFixture> kTheirs{{"Theirs", {{ikText, "their item", 0}}}};

// How another program changes the document.
enum class Change { InPlace, Replaced, Touched, Removed, None };

} // namespace

Q_DECLARE_METATYPE(Change)

class TestDesignOverwrite : public QObject {
    Q_OBJECT
    DesignerSandbox box;
    QString file() const { return box.path(QStringLiteral("doc.qorlix")); }

    // The designer on kOld from the file, with a change of its own in memory; then another
    // program changes the file as `change` says. Gives the file's bytes after that change.
    QByteArray startAndChange(Change change) {
        const QString theirs = box.path(QStringLiteral("theirs.qorlix"));
        if (!writeDocument(theirs, kTheirs) || !writeDocument(file(), kOld))
            return {};
        StartDesigner({file()});
        SectionTitles[0] = "Mine";
        frmDesign->SetModifiedTitle();
        switch (change) {
        case Change::InPlace:
            writeAll(file(), readAll(theirs));
            break;
        case Change::Replaced:
            QFile::remove(file());
            QFile::rename(theirs, file());
            break;
        case Change::Touched: {
            const timespec times[2] = {{0, UTIME_OMIT}, {1000000000, 0}};
            ::utimensat(AT_FDCWD, QFile::encodeName(file()).constData(), times, 0);
            break;
        }
        case Change::Removed:
            QFile::remove(file());
            break;
        case Change::None:
            break;
        }
        return readAll(file());
    }

    // What the file holds now: the sections' titles, as read back.
    static QList<DocText> titlesOnDisk(const QString& path) {
        const DocumentModel kept = Document;
        QList<DocText> titles;
        if (LoadDocument(path))
            titles = SectionTitles;
        Document = kept;
        return titles;
    }

private slots:
    void init() { QVERIFY(box.reset()); }
    void cleanup() { closeDesigner(); }

    // Save asks about any change of the file's identity; No leaves the file and the title, Yes
    // writes, and the next Save asks no more. A file gone is written anew without a question.
    void saveAsksAboutAChangedFile_data() {
        QTest::addColumn<Change>("change");
        QTest::addColumn<MsgAnswer>("answer");
        QTest::addColumn<bool>("asked");
        QTest::newRow("rewritten in place, No") << Change::InPlace << MsgAnswer::No << true;
        QTest::newRow("rewritten in place, Yes") << Change::InPlace << MsgAnswer::Yes << true;
        QTest::newRow("replaced, No") << Change::Replaced << MsgAnswer::No << true;
        QTest::newRow("replaced, Yes") << Change::Replaced << MsgAnswer::Yes << true;
        QTest::newRow("only touched, No") << Change::Touched << MsgAnswer::No << true;
        QTest::newRow("removed") << Change::Removed << MsgAnswer::Yes << false;
        QTest::newRow("unchanged") << Change::None << MsgAnswer::Yes << false;
    }
    void saveAsksAboutAChangedFile() {
        QFETCH(Change, change);
        QFETCH(MsgAnswer, answer);
        QFETCH(bool, asked);
        const QByteArray theirs = startAndChange(change);
        ScriptedInteraction script;
        if (asked)
            script.answerMessage(answer);
        frmDesign->cmdFileSaveClick();
        QCOMPARE(boxes(script), asked ? QStringList{kChanged} : QStringList());
        QCOMPARE(script.errors, QStringList());
        if (answer == MsgAnswer::No) {
            QCOMPARE(readAll(file()), theirs);
            QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - doc.qorlix *"));
            return;
        }
        QCOMPARE(titlesOnDisk(file()), QList<DocText>{"Mine"});
        QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - doc.qorlix"));
        SectionTitles[0] = "Again";
        frmDesign->SetModifiedTitle();
        frmDesign->cmdFileSaveClick();
        QCOMPARE(script.calls.size(), asked ? 1 : 0); // the file is this designer's again
        QCOMPARE(titlesOnDisk(file()), QList<DocText>{"Again"});
    }

    // The Save of the closing prompt: No to the question keeps the window open.
    void closingPromptSave_data() {
        QTest::addColumn<MsgAnswer>("answer");
        QTest::newRow("No: not closed") << MsgAnswer::No;
        QTest::newRow("Yes: saved and closed") << MsgAnswer::Yes;
    }
    void closingPromptSave() {
        QFETCH(MsgAnswer, answer);
        const QByteArray theirs = startAndChange(Change::InPlace);
        frmDesign->show();
        ScriptedInteraction script;
        script.answerMessage(MsgAnswer::Yes); // save the changes
        script.answerMessage(answer);
        QCOMPARE(frmDesign->close(), answer == MsgAnswer::Yes);
        QCOMPARE(boxes(script), (QStringList{kClosePrompt, kChanged}));
        QCOMPARE(script.errors, QStringList());
        if (answer == MsgAnswer::No) {
            QVERIFY(frmDesign->isVisible());
            QCOMPARE(readAll(file()), theirs);
            QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - doc.qorlix *"));
            frmDesign->hide();
        } else {
            QCOMPARE(titlesOnDisk(file()), QList<DocText>{"Mine"});
        }
    }

    // The Save of Open's prompt: No to the question cancels the Open before its dialog.
    void openPromptSave_data() {
        QTest::addColumn<MsgAnswer>("answer");
        QTest::newRow("No: Open cancelled") << MsgAnswer::No;
        QTest::newRow("Yes: saved, then the dialog") << MsgAnswer::Yes;
    }
    void openPromptSave() {
        QFETCH(MsgAnswer, answer);
        const QByteArray theirs = startAndChange(Change::InPlace);
        ScriptedInteraction script;
        script.answerMessage(MsgAnswer::Yes); // save the changes
        script.answerMessage(answer);
        if (answer == MsgAnswer::Yes)
            script.answerOpenFile(std::nullopt);
        frmDesign->cmdFileOpenClick();
        QCOMPARE(boxes(script), (QStringList{kOpenPrompt, kChanged}));
        QCOMPARE(script.callsOf(Recorded::OpenFile).size(), answer == MsgAnswer::Yes ? 1 : 0);
        QCOMPARE(script.errors, QStringList());
        if (answer == MsgAnswer::No) {
            QCOMPARE(readAll(file()), theirs);
            QCOMPARE(frmDesign->windowTitle(), QStringLiteral("Qorlith Studio - doc.qorlix *"));
        } else {
            QCOMPARE(titlesOnDisk(file()), QList<DocText>{"Mine"});
        }
    }
};

QORLITH_DESIGNER_TEST_MAIN(TestDesignOverwrite)
#include "tst_designoverwrite.moc"
