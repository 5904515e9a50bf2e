// The main window: its layout on resizing, its titles, the rows of its two lists, and the
// designer's start-up. Its controls are built in frmDesignControls.cpp.
#include "designer/frmDesignUnit.h"

#include "designer/designrecovery.h"
#include "designer/designspelling.h"
#include "designer/dialogs/frmTextDialogUnit.h"
#include "designer/picturecommands.h"
#include "ui/app.h"
#include "ui/doctext.h"
#include "ui/filenamepart.h"
#include "ui/interaction.h"
#include "ui/plaintext.h"

#include <QCloseEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>

using qorlith::docToUi;

// The one designer window, set by StartDesigner and null again once that window is destroyed.
TfrmDesign* frmDesign = nullptr;

namespace {

// Row data of ListView beside the shown text.
constexpr int kCaptionRole = Qt::UserRole;       // the caption's document bytes
constexpr int kKindRole = Qt::UserRole + 1;      // the item kind
constexpr int kReferenceRole = Qt::UserRole + 2; // the picture reference as decimal text

// Suspends drawing of a window for as long as it lives, resuming it on every way out.
class DrawingSuspended {
public:
    // Keeps the earlier state instead of assuming drawing was on, so an inner use inside an outer
    // one does not turn drawing back on too soon.
    explicit DrawingSuspended(QWidget* window)
        : window_(window), wasEnabled_(window->updatesEnabled()) {
        window_->setUpdatesEnabled(false);
    }
    ~DrawingSuspended() { window_->setUpdatesEnabled(wasEnabled_); }
    // A copy would resume drawing when it is destroyed, while the original still needs it
    // suspended.
    DrawingSuspended(const DrawingSuspended&) = delete;
    DrawingSuspended& operator=(const DrawingSuspended&) = delete;

private:
    QWidget* window_;
    bool wasEnabled_;
};

// What a screen reader says before an item's text: its kind.
QString kindPrefix(ItemKind kind) {
    switch (kind) {
    case ikHeader:
        return QStringLiteral("Заголовок: ");
    case ikText:
        return QStringLiteral("Текст: ");
    case ikPicture:
        return QStringLiteral("Рисунок: ");
    default:
        return QStringLiteral("Элемент: ");
    }
}

} // namespace

// The order matters: the menus take in the Undo and Redo actions, the picture commands extend
// finished menus, and placeSpellingEntries then moves the check below them. The layout pane is
// restored last, when its button and splitter exist.
TfrmDesign::TfrmDesign(QWidget* parent) : QMainWindow(parent) {
    createControls();
    createEditActions();
    createPopupMenus();
    new qorlith::designer::PictureCommands(*this); // a child, with its entries in the menus
    placeSpellingEntries(*this);                   // the document check stays last in both menus
    createKeyboardAccess();
    setAcceptDrops(true); // documents anywhere, pictures and rows on the lists
    FormCreate();
    restoreLayoutPane();
}

TfrmDesign::~TfrmDesign() {
    // Only the window that the global points to clears it, so destroying another instance leaves
    // it valid.
    if (frmDesign == this)
        frmDesign = nullptr;
}

std::function<void()> TfrmDesign::reported(void (TfrmDesign::*handler)()) {
    // Turns a command method into a callable for signals that runs it through runReported. It
    // captures this, so it must not be called after the window is gone.
    return [this, handler] { qorlith::runReported([this, handler] { (this->*handler)(); }); };
}

void TfrmDesign::FormCreate() {
    BaseTitle = QStringLiteral("Qorlith Studio");
    setWindowTitle(BaseTitle);
    cleanTitle_ = BaseTitle;
    journal_.begin(QString(), Document);
}

void TfrmDesign::dockToolbars() {
    // The toolbars are placed by hand across the full width of their panels. FormResize calls this
    // first because the lists start below the toolbars' new bottom edges.
    tbrSplashArticles->setGeometry(0, 0, panelListLeft->width(),
                                   tbrSplashArticles->sizeHint().height());
    tbrListClient->setGeometry(0, 0, panelListClient->width(), tbrListClient->sizeHint().height());
}

void TfrmDesign::FormResize() {
    dockToolbars();
    // Negative results of narrow panels are kept at zero.
    const int leftTop = tbrSplashArticles->y() + tbrSplashArticles->height() + 5;
    // The list has a margin of 5 on each side. In a panel of 200 by 400 with a toolbar 30 high,
    // leftTop is 35 and the list is 190 by 360.
    lstArticles1->setGeometry(5, leftTop, qMax(0, panelListLeft->width() - 5 - 5),
                              qMax(0, panelListLeft->height() - leftTop - 5));
    const int clientTop = tbrListClient->y() + tbrListClient->height() + 5;
    ListView->setGeometry(5, clientTop, qMax(0, panelListClient->width() - 5 - 5),
                          qMax(0, panelListClient->height() - clientTop - 5));
    // The column is 50 narrower than the list, so a list 190 wide gets a column of 140, and one
    // narrower than 50 gets 0.
    ListView->setColumnWidth(0, qMax(0, ListView->width() - 50));
}

void TfrmDesign::SplitterVMoved() {
    FormResize();
}

void TfrmDesign::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

bool TfrmDesign::eventFilter(QObject* watched, QEvent* event) {
    // The order of the branches decides who gets an event: a left double click is taken before
    // startRowDrag can see it. Returning true keeps the event from the watched widget; whatever no
    // branch handles goes on to the base class.
    if ((watched == panelListLeft || watched == panelListClient) &&
        event->type() == QEvent::Resize) {
        FormResize(); // window resizes and splitter moves both end here
    } else if (watched == SplitterLayout && event->type() == QEvent::Resize) {
        // restoreLayoutPane installs this filter, and layoutSplitterResized removes it once the
        // pane has its remembered width.
        layoutSplitterResized();
    } else if (event->type() == QEvent::MouseButtonDblClick &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lstArticles1->viewport()) {
            // Runs through runReported, as the menu and shortcut handlers do, since this call
            // comes from an event and not from a connected signal.
            qorlith::runReported([this] { lstArticles1DblClick(); });
            return true;
        }
        if (watched == ListView->viewport()) {
            qorlith::runReported([this] { ListViewDblClick(); });
            return true;
        }
    } else if ((watched == lstArticles1->viewport() || watched == ListView->viewport()) &&
               startRowDrag(watched, event)) {
        return true;
    } else if (event->type() == QEvent::KeyPress && keyPressed(watched, event)) {
        return true;
    } else if (event->type() == QEvent::ContextMenu && keyboardContextMenu(watched, event)) {
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmDesign::lstArticles1Click() {
    ShowSectionItems();
}

void TfrmDesign::closeEvent(QCloseEvent* event) {
    // When FormClose refuses, the window stays open and the author lock is kept, as the document
    // is still being edited.
    if (FormClose()) {
        authorLock_.release(); // the document is closed
        event->accept();
    } else
        event->ignore();
}

// --- Titles

void TfrmDesign::SetCleanTitle() {
    setWindowTitle(qorlith::plainTitle(BaseTitle + QStringLiteral(" - ") +
                                       qorlith::fileNamePart(CurrentDocumentPath)));
}

void TfrmDesign::SetModifiedTitle() {
    setWindowTitle(qorlith::plainTitle(BaseTitle + QStringLiteral(" - ") +
                                       qorlith::fileNamePart(CurrentDocumentPath) +
                                       QStringLiteral(" *")));
}

bool TfrmDesign::IsModified() const {
    // The star in the title is itself the modified flag; there is no separate one. Code that sets
    // the window title therefore also sets this state.
    return windowTitle().contains(QLatin1Char('*'));
}

// --- Lists

int TfrmDesign::currentSection() const {
    // Reads the selection, not the list's current row, because clearSelection leaves the current
    // row in place. After a deletion this gives -1, although the list may still have a current
    // row.
    const QModelIndexList selected = lstArticles1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

void TfrmDesign::selectSection(int index) {
    // No signal of the list reports this change, so a caller that moves to a different section
    // must call ShowSectionItems itself. An index out of range clears the selection.
    const QSignalBlocker quiet(lstArticles1);
    if (index < 0 || index >= lstArticles1->count()) {
        lstArticles1->clearSelection();
        return;
    }
    lstArticles1->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void TfrmDesign::fillSectionList() {
    // Leaves nothing selected; ListSections then picks the first section and fills the item list.
    const QSignalBlocker quiet(lstArticles1);
    lstArticles1->clear();
    for (const DocText& title : SectionTitles)
        lstArticles1->addItem(docToUi(title));
}

void TfrmDesign::ListSections() {
    fillSectionList();
    if (lstArticles1->count() > 0)
        selectSection(0);
    ShowSectionItems();
}

void TfrmDesign::ShowSectionItems() {
    // Comes before the early return, so the layout pane also follows when no section is selected
    // and currentSection gives -1.
    showLayout();
    // Clearing and refilling the rows is drawn once, at the end, instead of row by row.
    const DrawingSuspended suspended(this);
    ListView->clear();
    const int s = currentSection();
    // The list can be ahead of the model while a section is being added; the item list then just
    // stays empty.
    if (s < 0 || s >= SectionItems.size())
        return;
    for (const DocumentItem& item : SectionItems.at(s))
        appendRow(item.kind, item.caption, QString::number(item.pictureRef));
    ListView->clearSelection();
}

int TfrmDesign::currentRow() const {
    // Like currentSection, this goes by the selection, so it gives -1 after selectRow has cleared
    // it.
    const QModelIndexList selected = ListView->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

int TfrmDesign::rowCount() const {
    return ListView->topLevelItemCount();
}

int TfrmDesign::appendRow(ItemKind kind, const DocText& caption, const QString& reference) {
    // The empty row is added first because setRow finds its row by index.
    ListView->addTopLevelItem(new QTreeWidgetItem());
    const int row = rowCount() - 1;
    setRow(row, kind, caption, reference);
    return row;
}

void TfrmDesign::setRow(int row, ItemKind kind, const DocText& caption, const QString& reference) {
    QTreeWidgetItem* item = ListView->topLevelItem(row);
    if (!item)
        return;
    const QString text = docToUi(caption);
    item->setText(0, text);
    // Heard as seen: the kind the icon shows, then the text, its line breaks read as spaces.
    static const QRegularExpression lineBreaks(QStringLiteral("[\r\n]+"));
    // A run of line breaks becomes one space, so a header "A\r\nB" is read as "Заголовок: A B".
    item->setData(0, Qt::AccessibleTextRole,
                  kindPrefix(kind) + QString(text).replace(lineBreaks, QStringLiteral(" ")));
    // The document's own bytes are kept beside the shown text, so rowCaption gives them back
    // without converting the text again.
    item->setData(0, kCaptionRole, caption);
    item->setData(0, kKindRole, kind);
    item->setData(0, kReferenceRole, reference);
    // The row's icon index is the item's kind; kinds beyond the image list show none.
    item->setIcon(0, kind >= 0 && kind < ImageList2.size() ? ImageList2.value(kind) : QIcon());
}

void TfrmDesign::removeRow(int row) {
    // The tree gives up the row, which is then deleted. A row out of range yields null, and
    // deleting null does nothing. Only the view changes here; the model's item is left to the
    // caller.
    delete ListView->takeTopLevelItem(row);
}

void TfrmDesign::selectRow(int row) {
    // A negative or missing row clears the selection, which is how callers show that no item is
    // chosen.
    QTreeWidgetItem* item = row >= 0 ? ListView->topLevelItem(row) : nullptr;
    if (!item) {
        ListView->clearSelection();
        return;
    }
    ListView->setCurrentItem(item, 0,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

ItemKind TfrmDesign::rowKind(int row) const {
    const QTreeWidgetItem* item = ListView->topLevelItem(row);
    // A missing row gives 0 and not an error, so the result alone does not prove that the row
    // exists.
    return item ? item->data(0, kKindRole).toInt() : 0;
}

DocText TfrmDesign::rowCaption(int row) const {
    const QTreeWidgetItem* item = ListView->topLevelItem(row);
    return item ? item->data(0, kCaptionRole).toByteArray() : DocText();
}

QString TfrmDesign::rowReference(int row) const {
    const QTreeWidgetItem* item = ListView->topLevelItem(row);
    // The reference is kept as decimal text, so picture reference 12 comes back as "12"; a missing
    // row gives an empty string.
    return item ? item->data(0, kReferenceRole).toString() : QString();
}

// --- Picture slots

void ReleasePictureSlotIfUnreferenced(qint32 slot) {
    // References outside the list are ignored, so callers may pass an item's pictureRef unchecked.
    // The item being removed must already be out of SectionItems, or the search below finds it and
    // keeps the slot.
    if (slot < 0 || slot >= Pictures.size())
        return;
    for (const QList<DocumentItem>& items : SectionItems)
        for (const DocumentItem& item : items)
            if (item.kind == ikPicture && item.pictureRef == slot)
                return;
    // PictureInUse is checked by its own size, as it may be shorter than Pictures.
    if (slot < PictureInUse.size())
        PictureInUse[slot] = false;
    // The slot is emptied but not taken out of the list; removing it would shift later slots and
    // make other items' references point to the wrong pictures.
    Pictures[slot] = qorlith::Picture();
}

// --- Start-up

void StartDesigner(const QStringList& arguments) {
    frmDesign = new TfrmDesign();
    frmTextDialog = new TfrmTextDialog(frmDesign);
    // The recovery option needs exactly two arguments, the second being what to recover. Otherwise
    // askAtStart goes first, and only if it returns false is the first argument opened. With no
    // argument, or an empty one, the window keeps its new document.
    if (arguments.size() == 2 && arguments[0] == QLatin1String(kRecoverOption))
        DesignRecovery::recover(*frmDesign, arguments[1]);
    else if (!DesignRecovery::askAtStart(*frmDesign) && !arguments.isEmpty() &&
             !arguments.constFirst().isEmpty())
        frmDesign->openAtStart(arguments.constFirst());
    // Shown after any document is loaded. A restored layout pane gets its width only from here on,
    // because layoutSplitterResized waits until the window is visible.
    frmDesign->show();
}
