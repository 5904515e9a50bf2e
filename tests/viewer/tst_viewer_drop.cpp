// A document dropped onto the viewer's window opens as File → Open does; other drops are refused.
#include "tests/viewer/viewerfixture.h"
#include "ui/app.h"
#include "viewer/viewer.h"

#include <QMimeData>
#include <QUrl>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

// Drops files or text onto a viewer that already shows first.qorlix and checks whether the drag is
// accepted, which messages appear and which document is loaded afterwards. Each data row names the
// files and the outcome; drop() writes the documents, queues the answers to the expected messages
// and only then starts the viewer and sends it the events. Both documents have two sections, so
// they are told apart by their first title, "X" or "One".
class TestViewerDrop : public ViewerTest {
    Q_OBJECT

private slots:
    void drop_data() {
        QTest::addColumn<QStringList>("files"); // names in the folder; empty: a text is dropped
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("caption");
        // The start of the caption changes once a dropped document has been tried, so finding this
        // text unchanged shows that a drop was refused outright.
        const QString first = QStringLiteral("Qorlith - first.qorlix"); // the start-up caption
        QTest::newRow("one document") << QStringList{"second.qorlix"} << true << QStringList()
                                      << QStringLiteral("ЦРХ - second.qorlix");
        // The drag is accepted although the file does not exist; the failure comes on opening,
        // with a message, and the caption keeps the old document's name.
        QTest::newRow("one document that cannot be read")
            << QStringList{"missing.qorlix"} << true
            << QStringList{QStringLiteral("Не удалось открыть файл")}
            << QStringLiteral("ЦРХ - first.qorlix");
        // The same good document twice, so the number of files is the only ground for refusing.
        QTest::newRow("two documents")
            << QStringList{"second.qorlix", "second.qorlix"} << false << QStringList() << first;
        QTest::newRow("another file")
            << QStringList{"picture.jpg"} << false << QStringList() << first;
        QTest::newRow("text") << QStringList() << false << QStringList() << first;
    }
    void drop() {
        QFETCH(QStringList, files);
        QFETCH(bool, opens);
        QFETCH(QStringList, boxes);
        QFETCH(QString, caption);
        folder.writeDocument(QStringLiteral("second.qorlix"), {{"X", {}}, {"Y", {}}});
        folder.writeFile(QStringLiteral("picture.jpg"), makeJpeg(4, 4));
        ScriptedInteraction ui;
        for (qsizetype i = 0; i < boxes.size(); ++i)
            ui.answerMessage(MsgAnswer::Ok);
        main = StartViewer(
            {folder.writeDocument(QStringLiteral("first.qorlix"), {{"One", {}}, {"Two", {}}})});
        QVERIFY(QTest::qWaitForWindowExposed(main.get()));

        QMimeData data;
        QList<QUrl> urls;
        for (const QString& name : files)
            urls << QUrl::fromLocalFile(folder.path(name));
        // The text is the name of an existing document, so it must be refused for being text.
        if (files.isEmpty())
            data.setText(QStringLiteral("second.qorlix"));
        else
            data.setUrls(urls);
        const QPoint pos = main->rect().center();
        QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(main.get(), &enter);
        QCOMPARE(enter.isAccepted(), opens);
        QDropEvent dropped(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Sent even when the drag was refused, where Qt itself would deliver no drop, so the drop
        // handler has to refuse by itself.
        QApplication::sendEvent(main.get(), &dropped);
        QCoreApplication::processEvents();

        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
        QStringList shown;
        for (const Recorded& box : ui.callsOf(Recorded::Message))
            shown << box.message.text;
        QCOMPARE(shown, boxes);
        QVERIFY(ui.callsOf(Recorded::OpenFile).isEmpty());
        // An expected message means that opening failed, and then the sections of the first
        // document must still be there.
        const bool loaded = opens && boxes.isEmpty();
        QCOMPARE(main->windowTitle(), caption);
        QCOMPARE(tabTitles(), QStringList{QStringLiteral("Оглавление")});
        QCOMPARE(SectionTitles.size(), 2);
        QCOMPARE(SectionTitles.constFirst(), loaded ? QByteArray("X") : QByteArray("One"));
    }
};

int main(int argc, char** argv) {
    Application app(argc, argv, QStringLiteral("ЦРХ"));
    TestViewerDrop test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_viewer_drop.moc"
