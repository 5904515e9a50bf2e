// The viewer's recent documents: "Последние документы" in the File menu, what enters it, and an
// entry opening as File → Open does with that file chosen.
#include "app.h"
#include "recentdocuments.h"
#include "recentsandbox.h"
#include "viewer.h"
#include "viewerfixture.h"

#include <QMenu>
#include <QMimeData>
#include <QUrl>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

namespace {
RecentSandbox* sandbox = nullptr;

QStringList entryTexts(const RecentDocumentsMenu* menu) {
    QStringList texts;
    for (const QAction* entry : menu->entryActions())
        texts << entry->text();
    return texts;
}
} // namespace

class TestViewerRecent : public QObject {
    Q_OBJECT
    Folder folder;
    std::unique_ptr<TfrmMain> main;

private slots:
    void init() {
        Document = DocumentModel();
        sandbox->reset();
    }
    void cleanup() {
        main.reset();
        QVERIFY2(visibleTopLevels().isEmpty(), qPrintable(visibleTopLevels().join(u',')));
    }

    // The submenu follows "Открыть"; it is disabled while the list is empty.
    void placeInMenu() {
        ScriptedInteraction ui;
        main = StartViewer({});
        QCOMPARE(main->mnuFile->actions().value(1), main->mnuFileRecent->menuAction());
        QCOMPARE(withoutMnemonics(main->mnuFileRecent->menuAction()->text()),
                 QStringLiteral("Последние документы"));
        QVERIFY(!main->mnuFileRecent->menuAction()->isEnabled());
        // Opening the File menu reads the list again: the designer may have changed it.
        addRecentDocument(folder.writeDocument(QStringLiteral("elsewhere.qorlix"), {{"E", {}}}));
        main->mnuFile->popup(main->mapToGlobal(QPoint(0, 0)));
        QVERIFY(main->mnuFile->isVisible());
        QVERIFY(main->mnuFileRecent->menuAction()->isEnabled());
        QCOMPARE(entryTexts(main->mnuFileRecent), QStringList{"&1 elsewhere.qorlix"});
        main->mnuFile->hide();
        QVERIFY(ui.calls.isEmpty());
    }

    // Every way of opening a document records it; the preview copy and failed loads do not.
    void recorded_data() {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("command line") << "command line"
                                      << "doc.qorlix" << QStringList{"&1 doc.qorlix"};
        QTest::newRow("Open") << "open"
                              << "doc.qorlix" << QStringList{"&1 doc.qorlix"};
        QTest::newRow("drop") << "drop"
                              << "doc.qorlix" << QStringList{"&1 doc.qorlix"};
        QTest::newRow("preview copy") << "command line"
                                      << "Data/tmp" << QStringList{};
        QTest::newRow("missing file") << "open"
                                      << "missing.qorlix" << QStringList{};
    }
    void recorded() {
        QFETCH(QString, how);
        QFETCH(QString, name);
        folder.writeDocument(QStringLiteral("doc.qorlix"), {{"A", {}}});
        folder.writeDocument(QStringLiteral("Data/tmp"), {{"P", {}}});
        QFile::remove(folder.path(QStringLiteral("missing.qorlix")));
        const QString path = folder.path(name);
        ScriptedInteraction ui;
        if (how == QLatin1String("open"))
            ui.answerOpenFile(path);
        if (name == QLatin1String("missing.qorlix"))
            ui.answerMessage(MsgAnswer::Ok);
        if (how == QLatin1String("command line")) {
            main = StartViewer({path});
        } else {
            main = StartViewer({});
            if (how == QLatin1String("open")) {
                main->mnuFileOpen->trigger();
            } else {
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(path)});
                const QPoint pos = main->rect().center();
                QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(main.get(), &enter);
                QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(main.get(), &drop);
                QTRY_COMPARE(SectionTitles.value(0), QByteArray("A"));
            }
        }
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
        QTEST(entryTexts(main->mnuFileRecent), "listed");
        QCOMPARE(main->mnuFileRecent->isEnabled(), !recentDocuments().isEmpty());
    }

    // An entry opens its document as Open does with that file chosen; one that cannot be read
    // is reported and leaves the list.
    void chooseEntry() {
        const QString a =
            folder.writeDocument(QStringLiteral("a.qorlix"), {{"A1", {}}, {"A2", {}}});
        const QString b = folder.writeDocument(QStringLiteral("b.qorlix"), {{"B", {}}});
        const QString gone = folder.writeDocument(QStringLiteral("gone.qorlix"), {{"G", {}}});
        for (const QString& path : {gone, a, b})
            addRecentDocument(path);
        QVERIFY(QFile::remove(gone));
        ScriptedInteraction ui;
        main = StartViewer({});
        QCOMPARE(entryTexts(main->mnuFileRecent),
                 (QStringList{"&1 b.qorlix", "&2 a.qorlix", "&3 gone.qorlix"}));

        main->mnuFileRecent->entryActions().at(1)->trigger();
        QCOMPARE(main->windowTitle(), QStringLiteral("ЦРХ - a.qorlix"));
        QCOMPARE(SectionTitles, (QList<QByteArray>{"A1", "A2"}));
        QCOMPARE(tabTitles(), QStringList{QStringLiteral("Оглавление")});
        QCOMPARE(entryTexts(main->mnuFileRecent),
                 (QStringList{"&1 a.qorlix", "&2 b.qorlix", "&3 gone.qorlix"}));
        QVERIFY(ui.callsOf(Recorded::OpenFile).isEmpty());
        QVERIFY(ui.calls.isEmpty());

        ui.answerMessage(MsgAnswer::Ok);
        main->mnuFileRecent->entryActions().at(2)->trigger();
        QCOMPARE(errorBoxTexts(ui), QStringList{QStringLiteral("Не удалось открыть файл")});
        QCOMPARE(entryTexts(main->mnuFileRecent), (QStringList{"&1 a.qorlix", "&2 b.qorlix"}));
        QCOMPARE(recentDocuments(), (QStringList{a, b}));
        QCOMPARE(SectionTitles, (QList<QByteArray>{"A1", "A2"})); // the document shown stays
        QCOMPARE(main->windowTitle(), QStringLiteral("ЦРХ - a.qorlix"));
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
    }

    void clearList() {
        addRecentDocument(folder.writeDocument(QStringLiteral("a.qorlix"), {{"A", {}}}));
        ScriptedInteraction ui;
        main = StartViewer({});
        QVERIFY(main->mnuFileRecent->menuAction()->isEnabled());
        main->mnuFileRecent->clearAction()->trigger();
        QVERIFY(recentDocuments().isEmpty());
        QVERIFY(!main->mnuFileRecent->menuAction()->isEnabled());
    }
};

int main(int argc, char** argv) {
    RecentSandbox home; // before the application object: Qt and GLib read the folders once
    sandbox = &home;
    Application app(argc, argv, QStringLiteral("ЦРХ"));
    TestViewerRecent test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_viewer_recent.moc"
