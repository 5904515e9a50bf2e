// What the two programs draw, window by window and state by state, checked on grabs of the
// windows: texts that fit, visible selections, one-line item rows with grid lines, white pages,
// file dialogs that are readable and Russian on a system whose language is not Russian, focus
// marks and texts that stand out under a light and a dark palette, and context menus in the font
// of their lists.
#include "designer/dialogs/frmPictureUnit.h"
#include "designer/dialogs/frmTextDialogUnit.h"
#include "layout/pagelayout.h"
#include "tests/designer/designertest.h"
#include "tests/rendering/renderchecks.h"
#include "ui/contrast.h"
#include "viewer/find/findbar.h"
#include "viewer/frmMainUnit.h"
#include "viewer/pages/frmArticlesUnit.h"
#include "viewer/pages/frmPageUnit.h"
#include "viewer/pages/pagewidgets.h"
#include "viewer/pages/textlabel.h"
#include "viewer/picture/frmPictureViewUnit.h"
#include "viewer/presentation/presentationscreens.h"
#include "viewer/viewer.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

using namespace qorlith;
using namespace qorlith::test;

namespace {

enum class Scene {
    DesignerEmpty,
    DesignerDocument,
    OtherSection,
    ItemSelectedFocused,
    ItemSelectedUnfocused,
    HeaderAdded,
    SectionPrompt,
    TextDialog,
    PictureDialog,
    DocumentOpenDialog,
    DocumentSaveDialog,
    PictureOpenDialog,
    PictureSaveDialog,
    ViewerContents,
    ViewerSectionPage,
    ViewerPictureWindow,
    ViewerOpenDialog,
    ViewerExportDialog,
    ViewerFindMatch,
    ViewerFindNothing,
};

// What a focus mark is checked on.
enum class Focus { ContentsRows, Caption, SectionRows, ItemRows, ToolbarButtons };

// A dark desktop palette, like GNOME's dark theme.
QPalette darkPalette() {
    QPalette p(QColor(0x35, 0x35, 0x35)); // the window and button colours; others derived
    const QColor white(Qt::white);
    p.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    p.setColor(QPalette::WindowText, white);
    p.setColor(QPalette::Base, QColor(0x24, 0x24, 0x24));
    p.setColor(QPalette::AlternateBase, QColor(0x2a, 0x2a, 0x2a));
    p.setColor(QPalette::Text, white);
    p.setColor(QPalette::ButtonText, white);
    p.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
    p.setColor(QPalette::HighlightedText, white);
    p.setColor(QPalette::Link, QColor(0x99, 0xc1, 0xf1));
    p.setColor(QPalette::LinkVisited, QColor(0xdc, 0x8a, 0xdd));
    return p;
}

// The dark palette Qt 6.4 takes from GTK's dark theme: its links are the highlight blue, too dark
// for text on its base colour.
QPalette gtkDarkPalette() {
    QPalette p = darkPalette();
    p.setColor(QPalette::Window, QColor(0x32, 0x32, 0x32));
    p.setColor(QPalette::Text, QColor(0xf0, 0xf0, 0xf0));
    p.setColor(QPalette::WindowText, QColor(0xf0, 0xf0, 0xf0));
    p.setColor(QPalette::Highlight, QColor(0x30, 0x8c, 0xc6));
    p.setColor(QPalette::Link, QColor(0x30, 0x8c, 0xc6));
    return p;
}

// Dark palettes in the 16 bits a channel a desktop theme may hand over, whose links meet 4.5 : 1
// on the base colour in those steps and lose it drawn in 8: one kept as it is, one lightened.
QPalette fineStepsDarkPalette(bool lightened) {
    QPalette p = gtkDarkPalette();
    p.setColor(QPalette::Base, lightened ? QColor::fromRgba64(0x1dc1, 0x1dc1, 0x1dc1)
                                         : QColor::fromRgba64(0x23da, 0x23da, 0x23da));
    p.setColor(QPalette::Link,
               lightened ? QColor(0x1a, 0x5f, 0xb4) : QColor::fromRgba64(0x31e8, 0x918f, 0xcddd));
    return p;
}

// The palette Qt 6.4's GTK theme hands over under Adwaita:dark, its base colour in 16 bits a
// channel: its link colour made readable stands out by 4.53 : 1, the caption's brightest pixel
// at 8 points by less.
QPalette adwaitaDarkPalette() {
    QPalette p = gtkDarkPalette();
    p.setColor(QPalette::Base, QColor::fromRgba64(0x23da, 0x23da, 0x23da));
    return p;
}

// Where a label draws its text: its lines, aligned within its text area.
QRect textBox(const TextLabel* label) {
    const QRect area = label->contentsRect();
    return QFontMetrics(label->font())
               .boundingRect(area, int(label->alignment()) | Qt::AlignTop, label->shownLines()) &
           area;
}

DocText doc(const QString& text) {
    return uiToDoc(text);
}

// Runs `open`, which shows a modal dialog, hands the dialog to `inspect` once it is up and then
// cancels it.
void withModal(const std::function<void()>& open, const std::function<void(QDialog&)>& inspect) {
    bool seen = false;
    QTimer poll;
    poll.setSingleShot(true);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QDialog* dialog = nullptr;
        if (!QTest::qWaitFor([&] {
                return (dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()));
            }))
            return;
        seen = true;
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        inspect(*dialog);
        dialog->reject();
    });
    poll.start(0);
    open();
    QVERIFY2(seen, "no modal dialog came up");
}

// Waits until the file dialog lists its folder with every cell filled, then checks it.
void inspectFileDialog(QDialog& dialog, const QStringList& allowed, Faults& faults) {
    auto* tree = dialog.findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!qobject_cast<QFileDialog*>(&dialog) || !tree) {
        faults.add(&dialog, QStringLiteral("not a file dialog with a detailed list"));
        return;
    }
    const auto listed = [tree] {
        const QAbstractItemModel* model = tree->model();
        const int rows = model->rowCount(tree->rootIndex());
        for (int row = 0; row < rows; ++row)
            if (model->index(row, 2, tree->rootIndex()).data().toString().isEmpty())
                return false;
        return rows >= 2;
    };
    if (!QTest::qWaitFor(listed))
        faults.add(tree, QStringLiteral("the folder was not listed"));
    QTest::qWait(200); // the columns follow the listing
    checkTextsFit(&dialog, faults);
    checkColumnsReadable(&dialog, faults);
    checkRussian(&dialog, allowed, faults);
}

// Most of `area` of `widget` (its mark) is drawn in the highlight colour, as sampled from a grab.
void checkSelectionColour(QWidget* widget, const QRect& area, Faults& faults) {
    const QImage image = widget->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    const QColor highlight = widget->palette().color(QPalette::Highlight);
    int hits = 0, all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x, ++all)
            if (image.pixelColor(QPoint(int(x * scale), int(y * scale))) == highlight)
                ++hits;
    if (all == 0 || hits * 2 < all)
        faults.add(widget, QStringLiteral("mark drawn in the highlight colour on %1 of %2 pixels")
                               .arg(hits)
                               .arg(all));
}

// A label of a section page shows all its lines, as wrapped within the width of its text area
// (the label without the room of a focus mark).
void checkPageLabel(TextLabel* label, Faults& faults) {
    QString text = label->text();
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QSize room = label->contentsRect().size();
    const QRect need = QFontMetrics(label->font())
                           .boundingRect(QRect(0, 0, room.width(), 0),
                                         Qt::TextWordWrap | Qt::TextShowMnemonic, text);
    if (need.width() > room.width() || need.height() > room.height())
        faults.add(label, QStringLiteral("\"%1\" clipped: needs %2 x %3, has %4 x %5")
                              .arg(label->text())
                              .arg(need.width())
                              .arg(need.height())
                              .arg(room.width())
                              .arg(room.height()));
}

} // namespace

Q_DECLARE_METATYPE(Scene)
Q_DECLARE_METATYPE(Focus)

class TestRendering : public QObject {
    Q_OBJECT
    DesignerSandbox box;
    QString docPath;
    QStringList allowedWords; // Latin words a user may see: file names, filters, folders
    std::unique_ptr<TfrmMain> viewer;
    QPalette lightPalette;

    void startDesigner(const QStringList& arguments) {
        StartDesigner(arguments);
        QVERIFY(QTest::qWaitForWindowExposed(frmDesign));
        frmDesign->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmDesign));
    }

    void startViewer() {
        viewer = StartViewer({docPath});
        QVERIFY(QTest::qWaitForWindowExposed(viewer.get()));
    }

    void startActiveViewer() {
        startViewer();
        viewer->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(viewer.get()));
    }

    // The section page of the first section (items of every kind), opened from its row.
    QWidget* openFirstSection() {
        for (TextLabel* row : frmArticles->client()->viewport()->findChildren<TextLabel*>())
            if (row->index == 0)
                frmArticles->SectionLabelClick(row);
        auto* page =
            qobject_cast<TfrmPage*>(viewer->Pages.value(viewer->TabControl->currentIndex()));
        return page ? page->client()->viewport() : nullptr;
    }

    // Gives each of `labels` the focus in turn and checks the mark around it.
    void checkLabelMarks(const QList<TextLabel*>& labels, Faults& faults) {
        for (TextLabel* label : labels) {
            label->setFocus(Qt::TabFocusReason);
            QVERIFY(label->hasFocus());
            checkFocusMark(viewer.get(), label, label->rect(), faults);
        }
    }

    // Makes each row of `view` current in turn, with the focus on the view, and checks the mark.
    void checkRowMarks(QAbstractItemView* view, Faults& faults) {
        view->setFocus();
        QVERIFY(view->hasFocus());
        for (int row = 0; row < view->model()->rowCount(); ++row) {
            const QModelIndex index = view->model()->index(row, 0);
            view->setCurrentIndex(index);
            // A row wider than the list is marked where it is seen.
            QRect mark = view->visualRect(index) & view->viewport()->rect();
            if (view == frmDesign->ListView)
                mark.adjust(0, 0, -1, -1); // clear of the grid lines
            checkFocusMark(frmDesign, view->viewport(), mark, faults);
        }
    }

    // Gives each button of the designer's toolbars the focus in turn and checks the mark around
    // it, and that it goes with the focus.
    void checkButtonMarks(Faults& faults) {
        for (QToolBar* bar :
             {frmDesign->ToolBar, frmDesign->tbrSplashArticles, frmDesign->tbrListClient})
            for (QToolButton* button : bar->findChildren<QToolButton*>()) {
                if (!button->isVisible())
                    continue; // the toolbar's own extension button
                frmDesign->lstArticles1->setFocus(Qt::TabFocusReason);
                const QImage before = button->grab().toImage();
                button->setFocus(Qt::TabFocusReason);
                QVERIFY(button->hasFocus());
                checkFocusMark(frmDesign, button, TfrmDesign::buttonFaceRect(button), faults);
                frmDesign->lstArticles1->setFocus(Qt::TabFocusReason);
                QCOMPARE(button->grab().toImage(), before);
            }
    }

    // The main window's own checks: texts, the splitter, and the item rows when there are any.
    void checkDesigner(Faults& faults) {
        checkTextsFit(frmDesign, faults);
        const int handle = frmDesign->SplitterV->handle(1)->width();
        if (handle != px120(8))
            faults.add(frmDesign->SplitterV,
                       QStringLiteral("handle %1 px wide, the design size gives %2")
                           .arg(handle)
                           .arg(px120(8)));
        checkItemRows(frmDesign->ListView, faults);
    }

    void checkFileDialog(const std::function<void()>& open, Faults& faults) {
        withModal(open, [&](QDialog& dialog) { inspectFileDialog(dialog, allowedWords, faults); });
    }

    void designerScene(Scene scene, Faults& faults) {
        startDesigner(scene == Scene::DesignerEmpty ? QStringList() : QStringList{docPath});
        TfrmDesign& w = *frmDesign;
        switch (scene) {
        case Scene::DesignerEmpty:
        case Scene::DesignerDocument:
            break;
        case Scene::OtherSection: // one tall text: the list below it stays empty
            w.lstArticles1->setCurrentRow(2);
            QCOMPARE(w.rowCount(), 1);
            break;
        case Scene::ItemSelectedFocused:
        case Scene::ItemSelectedUnfocused:
            w.selectRow(2);
            if (scene == Scene::ItemSelectedFocused)
                w.ListView->setFocus();
            else
                w.lstArticles1->setFocus();
            checkSelectionDrawn(w.ListView, faults);
            break;
        case Scene::HeaderAdded: {
            ScriptedInteraction script;
            script.answerInput(QStringLiteral("Новый заголовок"));
            w.cmdListAddHeaderClick();
            QCOMPARE(w.currentRow(), w.rowCount() - 1);
            checkSelectionDrawn(w.ListView, faults);
            break;
        }
        case Scene::SectionPrompt:
            withModal([&] { w.cmdSplashAddClick(); },
                      [&](QDialog& dialog) { checkTextsFit(&dialog, faults); });
            break;
        case Scene::TextDialog:
            frmTextDialog->setText(doc(QStringLiteral("Текст\r\nв две строки")));
            frmTextDialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(frmTextDialog));
            checkTextsFit(frmTextDialog, faults);
            frmTextDialog->hide();
            break;
        case Scene::PictureDialog:
        case Scene::PictureOpenDialog:
        case Scene::PictureSaveDialog: {
            TfrmPicture dialog(&w);
            dialog.setCaption(doc(QStringLiteral("Рисунок")));
            dialog.setPicture(Picture::fromJpeg(makeJpeg(40, 30)));
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            if (scene == Scene::PictureDialog)
                checkTextsFit(&dialog, faults);
            else if (scene == Scene::PictureOpenDialog)
                checkFileDialog([&] { dialog.cmdLoadPicture->click(); }, faults);
            else
                checkFileDialog(
                    [&] {
                        dialog.mnuSave->trigger();
                        QCoreApplication::processEvents(); // the export runs queued
                    },
                    faults);
            break;
        }
        case Scene::DocumentOpenDialog:
            checkFileDialog([&] { w.cmdFileOpenClick(); }, faults);
            break;
        case Scene::DocumentSaveDialog:
            checkFileDialog([&] { w.cmdFileSaveAsClick(); }, faults);
            break;
        default:
            break;
        }
        if (scene != Scene::DesignerEmpty)
            checkSelectionDrawn(w.lstArticles1, faults);
        checkDesigner(faults);
    }

    void viewerScene(Scene scene, Faults& faults) {
        startViewer();
        switch (scene) {
        case Scene::ViewerContents:
            checkBaseBackground(frmArticles->client()->viewport(), faults);
            break;
        case Scene::ViewerSectionPage:
            // The first section (items of every kind) and the one whose title is shortened.
            for (const int section : {1, 0}) {
                const QList<TextLabel*> rows =
                    frmArticles->client()->viewport()->findChildren<TextLabel*>();
                for (TextLabel* row : rows)
                    if (row->index == section)
                        frmArticles->SectionLabelClick(row);
            }
            QCOMPARE(viewer->TabControl->count(), 3);
            QCOMPARE(viewer->TabControl->tabText(1), QStringLiteral("Пустой раз..."));
            {
                QWidget* page =
                    static_cast<PageWindow*>(viewer->Pages.value(2))->client()->viewport();
                checkBaseBackground(page, faults);
                const QList<TextLabel*> labels = page->findChildren<TextLabel*>();
                QCOMPARE(labels.size(), 3); // the text, the header and the picture caption
                for (TextLabel* label : labels)
                    checkPageLabel(label, faults);
                break;
            }
        case Scene::ViewerPictureWindow: {
            TfrmPictureView* window =
                OpenPictureWindow(Picture::fromJpeg(makeJpeg(200, 50)), QStringLiteral("Рисунок"));
            QVERIFY(QTest::qWaitForWindowExposed(window));
            checkBaseBackground(window, faults);
            checkTextsFit(window, faults);
            break;
        }
        case Scene::ViewerOpenDialog:
            checkFileDialog([&] { viewer->mnuFileOpenClick(); }, faults);
            break;
        case Scene::ViewerExportDialog:
            checkFileDialog([&] { viewer->mnuFileExportPdfClick(); }, faults);
            break;
        case Scene::ViewerFindMatch:
        case Scene::ViewerFindNothing: {
            viewer->findBar->open();
            viewer->findBar->edtFind->setText(scene == Scene::ViewerFindMatch
                                                  ? QStringLiteral("третья")
                                                  : QStringLiteral("нет такого слова"));
            QTest::qWait(50);
            TextLabel* marked = viewer->findBar->markedLabel();
            QCOMPARE(marked != nullptr, scene == Scene::ViewerFindMatch);
            if (marked) // the marked characters are drawn in the highlight colour
                checkSelectionColour(marked, marked->markRect(), faults);
            break;
        }
        default:
            break;
        }
        checkTextsFit(viewer.get(), faults);
    }

private slots:
    void initTestCase() {
        lightPalette = QApplication::palette();
        docPath = box.path(QStringLiteral("Документ.qorlix"));
        const QString longText =
            QStringLiteral("Первая строка\r\nвторая\r\nтретья\r\nчетвёртая\r\nпятая\r\nшестая");
        QVERIFY(writeDocument(docPath,
                              {{doc(QStringLiteral("Первый раздел")),
                                {{ikText, doc(longText), 0},
                                 {ikHeader, doc(QStringLiteral("Заголовок")), 0},
                                 {ikPicture, doc(QStringLiteral("Рисунок")), 0},
                                 {9, doc(QStringLiteral("Неизвестный вид")), 0}}},
                               {doc(QStringLiteral("Пустой раздел номер два")), {}},
                               {doc(QStringLiteral("Третий")), {{ikText, doc(longText), 0}}}},
                              1));
        QVERIFY(writeAll(box.path(QStringLiteral("Фото.jpg")), makeJpeg(300, 200, Qt::blue)));
        QVERIFY(writeAll(box.path(QStringLiteral("заметки.xyz")), QByteArray(5000, 'x')));
        QVERIFY(QDir(box.dir.path()).mkdir(QStringLiteral("Папка")));
        // The file dialogs open on the desktop's Documents and Pictures folders: this one.
        const QString config = box.path(QStringLiteral(".config"));
        QVERIFY(QDir().mkpath(config));
        const QByteArray here = QFile::encodeName(box.dir.path());
        QVERIFY(
            writeAll(config + QStringLiteral("/user-dirs.dirs"),
                     "XDG_DOCUMENTS_DIR=\"" + here + "\"\nXDG_PICTURES_DIR=\"" + here + "\"\n"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(config));
        QVERIFY(QDir::setCurrent(box.dir.path()));
        static const QRegularExpression words(QStringLiteral("[A-Za-z]+"));
        const QStringList names = QDir(box.dir.path()).entryList(QDir::AllEntries);
        for (const QString& text : QStringList{QDir::homePath(), box.dir.path(), names.join(u' '),
                                               QStringLiteral("Qorlith files JPEG PDF")})
            for (const QRegularExpressionMatch& m : words.globalMatch(text))
                allowedWords << m.captured();
    }

    void cleanup() {
        viewer.reset();
        closeDesigner();
        QApplication::setPalette(lightPalette);
    }

    void windows_data() {
        QTest::addColumn<Scene>("scene");
        QTest::newRow("designer, empty") << Scene::DesignerEmpty;
        QTest::newRow("designer, document") << Scene::DesignerDocument;
        QTest::newRow("designer, another section") << Scene::OtherSection;
        QTest::newRow("designer, item selected, list focused") << Scene::ItemSelectedFocused;
        QTest::newRow("designer, item selected, list unfocused") << Scene::ItemSelectedUnfocused;
        QTest::newRow("designer, header added") << Scene::HeaderAdded;
        QTest::newRow("designer, section prompt") << Scene::SectionPrompt;
        QTest::newRow("text dialog") << Scene::TextDialog;
        QTest::newRow("picture dialog") << Scene::PictureDialog;
        QTest::newRow("designer open dialog") << Scene::DocumentOpenDialog;
        QTest::newRow("designer save dialog") << Scene::DocumentSaveDialog;
        QTest::newRow("picture open dialog") << Scene::PictureOpenDialog;
        QTest::newRow("picture save dialog") << Scene::PictureSaveDialog;
        QTest::newRow("viewer, contents") << Scene::ViewerContents;
        QTest::newRow("viewer, section page") << Scene::ViewerSectionPage;
        QTest::newRow("viewer, picture window") << Scene::ViewerPictureWindow;
        QTest::newRow("viewer open dialog") << Scene::ViewerOpenDialog;
        QTest::newRow("viewer export dialog") << Scene::ViewerExportDialog;
        QTest::newRow("viewer, find bar with a match") << Scene::ViewerFindMatch;
        QTest::newRow("viewer, find bar, nothing found") << Scene::ViewerFindNothing;
    }

    void windows() {
        QFETCH(Scene, scene);
        Faults faults;
        if (scene >= Scene::ViewerContents)
            viewerScene(scene, faults);
        else
            designerScene(scene, faults);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(faults.lines.isEmpty(), qPrintable(faults.lines.join(QStringLiteral("\n  "))));
    }

    // Every screen of the presentation, for screens of several shapes: nothing clipped, pictures
    // within the text area.
    void presentationScreens_data() {
        QTest::addColumn<QSize>("size");
        QTest::newRow("1920x1080") << QSize(1920, 1080);
        QTest::newRow("1280x720") << QSize(1280, 720);
        QTest::newRow("3840x2160") << QSize(3840, 2160);
        QTest::newRow("4:3") << QSize(1024, 768);
        QTest::newRow("portrait") << QSize(1080, 1920);
    }
    void presentationScreens() {
        QFETCH(QSize, size);
        startViewer();
        ScreenPrefetcher screens(Document, layout::documentName(docPath), size);
        const layout::ScreenPlan& plan = screens.plan();
        QCOMPARE(plan.sections(), 3);
        // The margin as drawn, less a pixel for the edges of antialiased glyphs.
        const int margin = int(layout::screenStyle(size.width(), size.height()).margin) - 1;
        Faults faults;
        bool picture = false;
        for (int n = 0; n < plan.count(); ++n) {
            const PreparedScreen screen = screens.showComplete(n);
            QVERIFY(screen.complete);
            QCOMPARE(screen.image.size(), size);
            checkScreenImage(screen.image, margin, QStringLiteral("screen %1").arg(n + 1), faults);
            picture = picture || screen.texts.contains(QStringLiteral("Рисунок"));
        }
        QVERIFY(picture);
        QVERIFY2(faults.lines.isEmpty(), qPrintable(faults.lines.join(QStringLiteral("\n  "))));
    }

    void focusMarks_data() {
        QTest::addColumn<Focus>("focus");
        QTest::addColumn<bool>("dark");
        for (const bool dark : {false, true}) {
            const char* palette = dark ? "dark" : "light";
            QTest::addRow("contents rows, %s", palette) << Focus::ContentsRows << dark;
            QTest::addRow("picture caption, %s", palette) << Focus::Caption << dark;
            QTest::addRow("designer section list, %s", palette) << Focus::SectionRows << dark;
            QTest::addRow("designer item list, %s", palette) << Focus::ItemRows << dark;
            QTest::addRow("designer toolbar buttons, %s", palette) << Focus::ToolbarButtons << dark;
        }
    }

    // Each focusable row and caption, and each row of the designer's lists, marked in turn.
    void focusMarks() {
        QFETCH(Focus, focus);
        QFETCH(bool, dark);
        if (dark)
            QApplication::setPalette(darkPalette());
        Faults faults;
        switch (focus) {
        case Focus::ContentsRows:
            startActiveViewer();
            checkLabelMarks(frmArticles->client()->viewport()->findChildren<TextLabel*>(), faults);
            break;
        case Focus::Caption: {
            startActiveViewer();
            QWidget* page = openFirstSection();
            QVERIFY(page);
            QList<TextLabel*> captions;
            for (TextLabel* label : page->findChildren<TextLabel*>())
                if (label->isActivatable())
                    captions << label;
            QCOMPARE(captions.size(), 1);
            checkLabelMarks(captions, faults);
            break;
        }
        case Focus::SectionRows:
            startDesigner({docPath});
            checkRowMarks(frmDesign->lstArticles1, faults);
            break;
        case Focus::ItemRows:
            startDesigner({docPath});
            checkRowMarks(frmDesign->ListView, faults);
            break;
        case Focus::ToolbarButtons:
            startDesigner({docPath});
            checkButtonMarks(faults);
            break;
        }
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(faults.lines.isEmpty(), qPrintable(faults.lines.join(QStringLiteral("\n  "))));
    }

    void textContrast_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::newRow("light palette") << QPalette();
        QTest::newRow("dark palette") << darkPalette();
        QTest::newRow("dark palette with dark links") << gtkDarkPalette();
        QTest::newRow("links at 4.5 in 16 bits") << fineStepsDarkPalette(false);
        QTest::newRow("links lightened to 4.5 in 16 bits") << fineStepsDarkPalette(true);
        QTest::newRow("Adwaita dark") << adwaitaDarkPalette();
    }

    // Every text of the contents page and of a section page (header, text, picture caption)
    // stands out from what is behind it.
    void textContrast() {
        QFETCH(QPalette, palette);
        if (palette.resolveMask() != 0)
            QApplication::setPalette(palette);
        startViewer();
        Faults faults;
        QList<TextLabel*> labels = frmArticles->client()->viewport()->findChildren<TextLabel*>();
        QWidget* page = openFirstSection();
        QVERIFY(page);
        labels << page->findChildren<TextLabel*>();
        QCOMPARE(labels.size(), 3 + 3);
        for (TextLabel* label : labels)
            checkTextContrast(label, label->fontColor(), textBox(label), faults);
        // The find field tinted for "Не найдено" keeps its text readable.
        viewer->findBar->open();
        viewer->findBar->edtFind->setText(QStringLiteral("нет такого слова"));
        const QPalette tinted = viewer->findBar->edtFind->palette();
        const double ratio =
            contrastRatio(tinted.color(QPalette::Text), tinted.color(QPalette::Base));
        if (ratio < 4.5)
            faults.add(viewer->findBar->edtFind,
                       QStringLiteral("tinted field's text stands out by %1 : 1").arg(ratio));
        QVERIFY2(faults.lines.isEmpty(), qPrintable(faults.lines.join(QStringLiteral("\n  "))));
    }

    void contextMenus_data() {
        QTest::addColumn<bool>("items");
        QTest::newRow("section list") << false;
        QTest::newRow("item list") << true;
    }

    // Each list's context menu, opened over it, in the list's font.
    void contextMenus() {
        QFETCH(bool, items);
        startDesigner({docPath});
        TfrmDesign& w = *frmDesign;
        QMenu* menu = items ? w.PopupMenuItems : w.PopupMenuSections;
        QAbstractItemView* list = items ? static_cast<QAbstractItemView*>(w.ListView)
                                        : static_cast<QAbstractItemView*>(w.lstArticles1);
        if (items)
            w.ListViewContextPopup(QPoint(5, 5));
        else
            w.lstArticles1ContextPopup(QPoint(5, 5));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        Faults faults;
        checkMenuFont(menu, list, faults);
        menu->hide();
        QVERIFY2(faults.lines.isEmpty(), qPrintable(faults.lines.join(QStringLiteral("\n  "))));
    }
};

int main(int argc, char** argv) {
    // A system in English, and a settings folder of the test's own, where the file dialogs keep
    // their state.
    QTemporaryDir settings;
    qputenv("LC_ALL", "en_US.UTF-8");
    qputenv("LANG", "en_US.UTF-8");
    qputenv("LANGUAGE", "en_US");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    qorlith::Application app(argc, argv, QStringLiteral("Qorlith Studio"));
    TestRendering test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_rendering.moc"
