// Opening a document whose last save was interrupted while it wrote the file in place: the
// designer first settles that save, puts the old content back where the file was torn, and says so
// once; a file that already holds the new content whole, or a backup cut short before the file was
// touched, goes without a word.
#include "tests/designer/designertest.h"
#include "tests/support/interruptedsave.h"

using namespace qorlith;
using namespace qorlith::test;

namespace {

const QString kRestored =
    boxLine(QStringLiteral("Сохранение документа было прервано. Восстановлено его содержимое до "
                           "сохранения."),
            QStringLiteral("Восстановление"), MsgIcon::Information);

enum class Left { Torn, New, CutShort };

} // namespace

Q_DECLARE_METATYPE(Left)

class TestDesignSettle : public QObject {
    Q_OBJECT

    DesignerSandbox box;

private slots:
    void cleanup() { closeDesigner(); }

    void openSettles_data() {
        QTest::addColumn<bool>("atStart"); // named on the command line, else chosen in Open
        QTest::addColumn<Left>("left");
        QTest::addColumn<QString>("listed"); // the section the document opens with
        QTest::addColumn<bool>("told");
        for (bool atStart : {false, true}) {
            const char* how = atStart ? "at start" : "in Open";
            QTest::addRow("torn file, %s", how) << atStart << Left::Torn << "old" << true;
            QTest::addRow("new content whole, %s", how) << atStart << Left::New << "new" << false;
            QTest::addRow("backup cut short, %s", how)
                << atStart << Left::CutShort << "old" << false;
        }
    }
    void openSettles() {
        QFETCH(bool, atStart);
        QFETCH(Left, left);
        QFETCH(QString, listed);
        QFETCH(bool, told);
        const QString file = box.path(QStringLiteral("doc.qorlix"));
        QVERIFY(writeDocument(file, {{"old", {}}}));
        const QByteArray old = readAll(file);
        QVERIFY(writeDocument(file, {{"new", {}}}));
        const QByteArray fresh = readAll(file);
        const QByteArray now = left == Left::Torn  ? fresh.left(fresh.size() / 2)
                               : left == Left::New ? fresh
                                                   : old;
        QVERIFY(interruptSave(file, old, fresh, now, left == Left::CutShort));

        ScriptedInteraction script;
        if (!atStart)
            script.answerOpenFile(file);
        if (told)
            script.answerMessage(MsgAnswer::Ok);
        if (atStart) {
            StartDesigner({file});
        } else {
            StartDesigner({});
            frmDesign->cmdFileOpenClick();
        }
        QCOMPARE(boxes(script), told ? QStringList{kRestored} : QStringList());
        QCOMPARE(script.errors, QStringList());
        QCOMPARE(listedSections(), QStringList{listed});
        QCOMPARE(readAll(file), listed == QLatin1String("old") ? old : fresh);
        QVERIFY(!QFileInfo::exists(besideBackup(file)));
        QCOMPARE(CurrentDocumentPath, file);
    }
};

QORLITH_DESIGNER_TEST_MAIN(TestDesignSettle)
#include "tst_designsettle.moc"
