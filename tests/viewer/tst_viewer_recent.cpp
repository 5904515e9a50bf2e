// The viewer's recent documents: "Последние документы" in the File menu, what enters it, and an
// entry opening as File → Open does with that file chosen.
#include "tests/support/recentsandbox.h"
#include "tests/support/testfiles.h"
#include "tests/viewer/viewerfixture.h"
#include "ui/app.h"
#include "ui/recentdocuments.h"
#include "ui/startfolders.h"
#include "viewer/viewer.h"

#include <QMenu>
#include <QMimeData>
#include <QUrl>
#include <unistd.h>

using namespace qorlith;
using namespace qorlith::test;
using namespace viewertest;

namespace {

// The texts keep their "&1 " style prefixes, so a comparison checks the numbering and order of the
// entries as well as the names.
QStringList entryTexts(const RecentDocumentsMenu* menu) {
    QStringList texts;
    for (const QAction* entry : menu->entryActions())
        texts << entry->text();
    return texts;
}
} // namespace

class TestViewerRecent : public ViewerTest {
    Q_OBJECT
    using ViewerTest::ViewerTest;

private slots:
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
        // The result is ignored because the file normally isn't there to remove.
        QFile::remove(folder.path(QStringLiteral("missing.qorlix")));
        const QString path = folder.path(name);
        ScriptedInteraction ui;
        // Answers are queued before the action, since the dialogs come up while trigger() is still
        // running. The "missing file" row needs two: the path for the file dialog, then Ok for the
        // message.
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
                // A drop is delivered as two events, the enter first and then the drop itself.
                // Both go straight to the window with the same position and data, so no real mouse
                // is involved.
                QDragEnterEvent enter(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(main.get(), &enter);
                QDropEvent drop(pos, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
                QApplication::sendEvent(main.get(), &drop);
                // Waits, running the event loop, so the load may finish after the drop handler has
                // returned. value(0) gives an empty title while the model has no sections, so
                // polling early is harmless.
                QTRY_COMPARE(SectionTitles.value(0), QByteArray("A"));
            }
        }
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
        QTEST(entryTexts(main->mnuFileRecent), "listed");
        // Ties the menu's state to the stored list: enabled for the three rows that record a
        // document, disabled for the preview copy and the missing file.
        QCOMPARE(main->mnuFileRecent->isEnabled(), !recentDocuments().isEmpty());
    }

    // An entry opens its document as Open does with that file chosen; one that cannot be read
    // is reported and leaves the list.
    void chooseEntry() {
        const QString a =
            folder.writeDocument(QStringLiteral("a.qorlix"), {{"A1", {}}, {"A2", {}}});
        const QString b = folder.writeDocument(QStringLiteral("b.qorlix"), {{"B", {}}});
        const QString gone = folder.writeDocument(QStringLiteral("gone.qorlix"), {{"G", {}}});
        // The latest addition is listed first, so adding gone, a, b gives b, a, gone.
        for (const QString& path : {gone, a, b})
            addRecentDocument(path);
        // Removed only after it was recorded; the comparison below shows that the entry is still
        // listed at startup although its file is gone.
        QVERIFY(QFile::remove(gone));
        ScriptedInteraction ui;
        main = StartViewer({});
        QCOMPARE(entryTexts(main->mnuFileRecent),
                 (QStringList{"&1 b.qorlix", "&2 a.qorlix", "&3 gone.qorlix"}));

        // Index 1 is a.qorlix. Opening it moves it to the front, so b, a, gone becomes a, b, gone,
        // and gone.qorlix keeps index 2 for the step below.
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
        // Compares full paths in the stored list, where the menu texts show only file names.
        QCOMPARE(recentDocuments(), (QStringList{a, b}));
        QCOMPARE(SectionTitles, (QList<QByteArray>{"A1", "A2"})); // the document shown stays
        QCOMPARE(main->windowTitle(), QStringLiteral("ЦРХ - a.qorlix"));
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
    }

    // The export proposes the folder last used for a PDF; else the document's own folder when
    // the user may write it and it is not the preview copy's; else Documents, else home.
    void exportFolder_data() {
        QTest::addColumn<QString>("document"); // in the test's folder
        QTest::addColumn<QString>("before");   // what happens between loading and the export
        QTest::addColumn<bool>("documents");   // whether the Documents folder exists
        QTest::addColumn<QString>("proposed");
        QTest::newRow("document's folder") << "doc.qorlix"
                                           << "" << true << "<document>";
        QTest::newRow("a PDF saved before") << "doc.qorlix"
                                            << "pdf chosen" << true << "pdfs";
        QTest::newRow("PDF folder since removed") << "doc.qorlix"
                                                  << "pdf chosen, removed" << true << "<document>";
        QTest::newRow("document's folder since removed") << "gone/doc.qorlix"
                                                         << "folder removed" << true << "Documents";
        QTest::newRow("document's folder read-only") << "locked/doc.qorlix"
                                                     << "folder read-only" << true << "Documents";
        QTest::newRow("preview copy") << "Data/tmp"
                                      << "" << true << "Documents";
        QTest::newRow("preview copy, no Documents folder") << "Data/tmp"
                                                           << "" << false << "";
    }
    void exportFolder() {
        QFETCH(QString, document);
        QFETCH(QString, before);
        QFETCH(bool, documents);
        QFETCH(QString, proposed);
        const QString home = sandbox().path(QString());
        QDir(sandbox().path(QStringLiteral("Documents"))).removeRecursively();
        if (documents)
            QVERIFY(QDir().mkpath(sandbox().path(QStringLiteral("Documents"))));
        QVERIFY(QDir().mkpath(QFileInfo(folder.path(document)).absolutePath()));
        const QString path = folder.writeDocument(document, {{"A", {}}});
        const QString pdfs = sandbox().path(QStringLiteral("pdfs"));
        QVERIFY(QDir().mkpath(pdfs));
        if (before.startsWith(QLatin1String("pdf chosen")))
            rememberFolderOf(FileFolder::Pdf, pdfs + QStringLiteral("/old.pdf"));
        if (before == QLatin1String("pdf chosen, removed"))
            QVERIFY(QDir(pdfs).removeRecursively());
        const QString documentFolder = QFileInfo(path).absolutePath();
        QFile::Permissions kept = QFile::permissions(documentFolder);
        if (before == QLatin1String("folder read-only")) {
            if (geteuid() == 0)
                QSKIP("a read-only folder is writable for root");
            QFile::setPermissions(documentFolder, QFile::ReadOwner | QFile::ExeOwner);
        }
        ScriptedInteraction ui;
        main = StartViewer({path});
        if (before == QLatin1String("folder removed"))
            QVERIFY(QDir(documentFolder).removeRecursively());
        ui.answerSaveFile(std::nullopt);
        main->mnuFileExportPdf->trigger();
        QFile::setPermissions(documentFolder, kept);
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
        const Recorded dialog = ui.callsOf(Recorded::SaveFile).value(0);
        QCOMPARE(dialog.file.filter, QStringLiteral("Файлы PDF|*.pdf"));
        const QString expected = proposed == QLatin1String("<document>") ? documentFolder
                                 : proposed.isEmpty()                    ? QDir::homePath()
                                                      : QDir(home).filePath(proposed);
        QCOMPARE(dialog.file.folder, QDir::toNativeSeparators(expected));
    }

    // A folder chosen in the export's dialog is the one the next export proposes.
    void exportRemembersFolder() {
        const QString path = folder.writeDocument(QStringLiteral("doc.qorlix"), {{"A", {}}});
        const QString elsewhere = sandbox().path(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere));
        QVERIFY(writeAll(elsewhere + QStringLiteral("/doc.pdf"), "old"));
        ScriptedInteraction ui;
        main = StartViewer({path});
        ui.answerSaveFile(elsewhere + QStringLiteral("/doc.pdf"));
        ui.answerMessage(MsgAnswer::No); // not replaced: the folder was chosen all the same
        main->mnuFileExportPdf->trigger();
        ui.answerSaveFile(std::nullopt);
        main->mnuFileExportPdf->trigger();
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
        QCOMPARE(ui.callsOf(Recorded::SaveFile).value(0).file.folder,
                 QFileInfo(path).absolutePath());
        QCOMPARE(ui.callsOf(Recorded::SaveFile).value(1).file.folder, elsewhere);
    }

    // File > Open starts in the folder documents were last chosen in, by either program; else
    // in Documents, else home. The preview copy's folder is never remembered.
    void openFolder_data() {
        QTest::addColumn<QString>("chosenBefore"); // a document chosen in an earlier Open
        QTest::addColumn<bool>("documents");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("nothing chosen yet") << "" << true << "Documents";
        QTest::newRow("no Documents folder") << "" << false << "";
        QTest::newRow("a document chosen before") << "docs/a.qorlix" << true << "docs";
        QTest::newRow("the preview copy chosen") << "<preview>" << true << "Documents";
    }
    void openFolder() {
        QFETCH(QString, chosenBefore);
        QFETCH(bool, documents);
        QFETCH(QString, proposed);
        QDir(sandbox().path(QStringLiteral("Documents"))).removeRecursively();
        if (documents)
            QVERIFY(QDir().mkpath(sandbox().path(QStringLiteral("Documents"))));
        QVERIFY(QDir().mkpath(sandbox().path(QStringLiteral("docs"))));
        ScriptedInteraction ui;
        main = StartViewer({});
        if (!chosenBefore.isEmpty()) {
            const QString chosen =
                chosenBefore == QLatin1String("<preview>")
                    ? folder.writeDocument(QStringLiteral("Data/tmp"), {{"P", {}}})
                    : sandbox().path(chosenBefore);
            ui.answerOpenFile(chosen);
            if (!QFileInfo::exists(chosen))
                ui.answerMessage(MsgAnswer::Ok);
            main->mnuFileOpen->trigger();
        }
        ui.answerOpenFile(std::nullopt);
        main->mnuFileOpen->trigger();
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
        const Recorded dialog = ui.callsOf(Recorded::OpenFile).last();
        QCOMPARE(dialog.file.filter, QStringLiteral("Qorlith files|*.qorlix"));
        QCOMPARE(dialog.file.folder,
                 QDir::toNativeSeparators(proposed.isEmpty() ? QDir::homePath()
                                                             : sandbox().path(proposed)));
    }

    void clearList() {
        addRecentDocument(folder.writeDocument(QStringLiteral("a.qorlix"), {{"A", {}}}));
        ScriptedInteraction ui;
        main = StartViewer({});
        QVERIFY(main->mnuFileRecent->menuAction()->isEnabled());
        main->mnuFileRecent->clearAction()->trigger();
        QVERIFY(recentDocuments().isEmpty());
        // The submenu is disabled as soon as the list is cleared, without the File menu being
        // opened again.
        QVERIFY(!main->mnuFileRecent->menuAction()->isEnabled());
    }
};

int main(int argc, char** argv) {
    const RecentSandbox home; // before the application object: Qt and GLib read the folders once
    Application app(argc, argv, QStringLiteral("ЦРХ"));
    TestViewerRecent test(&home);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_viewer_recent.moc"
