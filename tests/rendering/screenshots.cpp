// Saves pictures of the main screens of both programs, started on one document, as PNG files:
// the designer with a picture item selected, its text, picture and file dialogs, and the viewer's
// contents, a section page, a picture window and the find bar. Run it on a display
// (scripts/screenshots.sh runs it under Xvfb).
#include "core/coreUnit.h"
#include "designer/dialogs/frmPictureUnit.h"
#include "designer/frmDesignUnit.h"
#include "designer/layoutpane.h"
#include "ui/app.h"
#include "ui/interaction.h"
#include "ui/picturedecode.h"
#include "viewer/find/findbar.h"
#include "viewer/frmMainUnit.h"
#include "viewer/pages/frmArticlesUnit.h"
#include "viewer/pages/frmPageUnit.h"
#include "viewer/picture/frmPictureViewUnit.h"
#include "viewer/presentation/presentation.h"
#include "viewer/viewer.h"

#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>

namespace {

QString outDir;
bool allSaved = true;

// Lets the window system show and paint what is pending, for about `ms` milliseconds.
void settle(int ms = 300) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

void save(QWidget* window, const QString& name) {
    settle();
    qorlith::waitForPictureDecodes(); // the pictures shown, decoded
    settle(50);
    const QString path = QDir(outDir).filePath(name + QStringLiteral(".png"));
    if (window->grab().save(path)) {
        std::printf("%s\n", qPrintable(path));
    } else {
        std::fprintf(stderr, "could not save %s\n", qPrintable(path));
        allSaved = false;
    }
}

// Saves the modal dialog that comes up next, then cancels it.
void saveNextModal(const QString& name) {
    QTimer::singleShot(0, [name] {
        QElapsedTimer timer;
        timer.start();
        while (!QApplication::activeModalWidget() && timer.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            std::fprintf(stderr, "no dialog for %s\n", qPrintable(name));
            allSaved = false;
            return;
        }
        // A file dialog shows its first file selected, with its preview.
        if (auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"))) {
            settle();
            const QModelIndex root = list->rootIndex();
            for (int row = 0; row < list->model()->rowCount(root); ++row)
                if (const QModelIndex file = list->model()->index(row, 0, root);
                    list->model()->flags(file) & Qt::ItemNeverHasChildren) {
                    list->setCurrentIndex(file);
                    break;
                }
        }
        save(dialog, name);
        dialog->reject();
    });
}

// The first row of the shown section of item kind `kind`, -1 when none.
int firstRowOf(ItemKind kind) {
    for (int row = 0; row < frmDesign->rowCount(); ++row)
        if (frmDesign->rowKind(row) == kind)
            return row;
    return -1;
}

// Shows the first section holding a picture item and selects that item.
bool selectPictureItem() {
    for (int s = 0; s < frmDesign->lstArticles1->count(); ++s) {
        frmDesign->lstArticles1->setCurrentRow(s);
        const int row = firstRowOf(ikPicture);
        if (row >= 0) {
            frmDesign->selectRow(row);
            frmDesign->ListView->setFocus();
            return true;
        }
    }
    return false;
}

void designerScreens(const QString& document) {
    StartDesigner({document});
    frmDesign->activateWindow();
    if (!selectPictureItem())
        std::fprintf(stderr, "the document has no picture item\n");
    save(frmDesign, QStringLiteral("designer"));

    // The picture dialog, and its open dialog, as a double-click on the picture item shows them.
    QTimer::singleShot(0, [] {
        auto* dialog = qobject_cast<TfrmPicture*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        save(dialog, QStringLiteral("picture-dialog"));
        saveNextModal(QStringLiteral("file-dialog"));
        dialog->cmdLoadPicture->click();
        dialog->reject();
    });
    frmDesign->ListViewDblClick();

    const int text = firstRowOf(ikText);
    if (text >= 0) {
        frmDesign->selectRow(text);
        saveNextModal(QStringLiteral("text-dialog"));
        frmDesign->ListViewDblClick();
    }

    // The "Макет" pane beside the items, its pictures drawn.
    frmDesign->resize(frmDesign->width() * 3 / 2, frmDesign->height() * 5 / 4);
    settle();
    frmDesign->setLayoutShown(true);
    qorlith::handleEventsUntil([] { return frmDesign->panelLayout->isComplete(); }, 10000);
    save(frmDesign, QStringLiteral("designer-layout"));
    delete frmDesign; // without the save prompt: nothing was changed
}

void viewerScreens(const QString& document) {
    const std::unique_ptr<TfrmMain> main = StartViewer({document});
    save(main.get(), QStringLiteral("viewer"));
    // The page of the first section with a picture, opened from its row of the contents.
    int section = 0;
    while (section < SectionItems.size() &&
           std::none_of(SectionItems[section].cbegin(), SectionItems[section].cend(),
                        [](const DocumentItem& item) { return item.kind == ikPicture; }))
        ++section;
    for (qorlith::TextLabel* row :
         frmArticles->client()->viewport()->findChildren<qorlith::TextLabel*>())
        if (row->index == section) {
            frmArticles->SectionLabelClick(row);
            break;
        }
    save(main.get(), QStringLiteral("viewer-page"));
    auto* page = qobject_cast<TfrmPage*>(main->Pages.value(main->TabControl->currentIndex()));
    if (page)
        for (qorlith::TextLabel* label :
             page->client()->viewport()->findChildren<qorlith::TextLabel*>())
            if (label->kind == ikPicture) {
                page->PictureLabelClick(label);
                break;
            }
    if (main->PictureWindows.isEmpty() || !main->PictureWindows.constLast()) {
        std::fprintf(stderr, "no picture window opened\n");
    } else {
        TfrmPictureView* picture = main->PictureWindows.constLast();
        save(picture, QStringLiteral("viewer-picture"));
        // At 100 % and zoomed in, with the zoom shown, and the context menu.
        picture->mnuActualSize->trigger();
        save(picture, QStringLiteral("viewer-picture-100"));
        picture->mnuZoomIn->trigger();
        picture->mnuZoomIn->trigger();
        picture->mnuZoomIn->trigger();
        save(picture, QStringLiteral("viewer-picture-zoomed"));
        picture->mnuFit->trigger();
        picture->mnuZoomOut->trigger();
        picture->mnuZoomOut->trigger();
        save(picture, QStringLiteral("viewer-picture-smaller"));
        picture->PopupMenu1->popup(picture->mapToGlobal(QPoint(100, 100)));
        save(picture->PopupMenu1, QStringLiteral("viewer-picture-menu"));
        picture->PopupMenu1->hide();
        picture->close();
    }

    // The find bar: a match in a section title and one in a text, then a word no text holds.
    main->activateWindow();
    main->findBar->open();
    main->findBar->edtFind->setText(QStringLiteral("мор"));
    save(main.get(), QStringLiteral("viewer-find-title"));
    main->findBar->findNext();
    main->findBar->findNext();
    save(main.get(), QStringLiteral("viewer-find"));
    main->findBar->edtFind->setText(QStringLiteral("нет такого слова"));
    save(main.get(), QStringLiteral("viewer-find-nothing"));
    // The presentation from that section: its first screen with the hint, and the contents.
    main->startPresentation(true);
    if (qorlith::Presentation* show = main->presentation()) {
        show->waitForScreen();
        save(show, QStringLiteral("presentation"));
        show->step(1);
        show->waitForScreen();
        save(show, QStringLiteral("presentation-next"));
        show->goTo(0);
        show->waitForScreen();
        save(show, QStringLiteral("presentation-contents"));
        show->goTo(show->count());
        save(show, QStringLiteral("presentation-end"));
        show->leave();
    } else {
        std::fprintf(stderr, "no presentation started\n");
    }
}

} // namespace

int main(int argc, char** argv) {
    qorlith::Application app(argc, argv, QStringLiteral("Qorlith Studio"));
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: %s DOCUMENT OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    outDir = args[2];
    QDir().mkpath(outDir);
    const QString document = QFileInfo(args[1]).absoluteFilePath();
    designerScreens(document);
    viewerScreens(document);
    return allSaved ? 0 : 1;
}
