#include "designer/frmDesignUnit.h"

#include "designer/designIcons.h"
#include "designer/dialogs/frmTextDialogUnit.h"
#include "designer/itemlist.h"
#include "ui/app.h"
#include "ui/designsize.h"
#include "ui/doctext.h"
#include "ui/filenamepart.h"
#include "ui/interaction.h"
#include "ui/plaintext.h"
#include "ui/recentdocuments.h"
#include "ui/uifont.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QHeaderView>
#include <QKeyEvent>
#include <QListWidget>
#include <QMouseEvent>
#include <QShortcut>
#include <QSignalBlocker>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using qorlith::docToUi;
using qorlith::px120;

TfrmDesign* frmDesign = nullptr;

namespace {

// Row data of ListView beside the shown text.
constexpr int kCaptionRole = Qt::UserRole;       // the caption's document bytes
constexpr int kKindRole = Qt::UserRole + 1;      // the item kind
constexpr int kReferenceRole = Qt::UserRole + 2; // the picture reference as decimal text

// Suspends drawing of a window for as long as it lives, resuming it on every way out.
class DrawingSuspended {
public:
    explicit DrawingSuspended(QWidget* window)
        : window_(window), wasEnabled_(window->updatesEnabled()) {
        window_->setUpdatesEnabled(false);
    }
    ~DrawingSuspended() { window_->setUpdatesEnabled(wasEnabled_); }
    DrawingSuspended(const DrawingSuspended&) = delete;
    DrawingSuspended& operator=(const DrawingSuspended&) = delete;

private:
    QWidget* window_;
    bool wasEnabled_;
};

// A fixed gap between toolbar buttons.
QWidget* gap(QWidget* parent) {
    auto* spacer = new QWidget(parent);
    spacer->setFixedWidth(px120(8));
    return spacer;
}

} // namespace

TfrmDesign::TfrmDesign(QWidget* parent) : QMainWindow(parent) {
    createControls();
    createEditActions();
    createPopupMenus();
    setAcceptDrops(true); // documents anywhere, pictures and rows on the lists
    FormCreate();
}

TfrmDesign::~TfrmDesign() {
    if (frmDesign == this)
        frmDesign = nullptr;
}

QToolButton* TfrmDesign::addButton(QToolBar* bar, const QList<QIcon>& icons, int icon,
                                   const QString& tip, QToolButton* button) {
    if (!button)
        button = new QToolButton(bar);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIcon(icons.value(icon));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(button);
    return button;
}

void TfrmDesign::createControls() {
    ImageList1 = qorlith::designer::fileToolbarIcons();
    ImageList2 = qorlith::designer::listIcons();
    setWindowIcon(qorlith::designer::applicationIcon());

    QFont font = qorlith::uiFont();
    font.setPixelSize(px120(13));
    setFont(font);
    resize(px120(723), px120(481));

    const QSize iconSize(16, 16);
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(iconSize);
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar->setStyleSheet(
        QStringLiteral("QToolBar { border: none; border-bottom: 1px solid palette(mid); }"));
    addToolBar(Qt::TopToolBarArea, ToolBar);
    cmdFileNew = addButton(ToolBar, ImageList1, 0, QStringLiteral("Новый"));
    ToolBar->addWidget(gap(ToolBar));
    cmdFileOpen = new qorlith::RecentDocumentsButton(
        [this](const QString& path) {
            qorlith::runReported([this, path] { openDocumentFile(path); });
        },
        ToolBar);
    addButton(ToolBar, ImageList1, 1, QStringLiteral("Открыть"), cmdFileOpen);
    ToolBar->addWidget(gap(ToolBar));
    cmdFileSave = addButton(ToolBar, ImageList1, 2, QStringLiteral("Сохранить"));
    cmdFileSaveAs = addButton(ToolBar, ImageList1, 3, QStringLiteral("Сохранить как"));
    ToolBar->addWidget(gap(ToolBar));
    cmdFileRun = addButton(ToolBar, ImageList1, 4, QStringLiteral("Просмотр"));

    SplitterV = new QSplitter(Qt::Horizontal, this);
    SplitterV->setObjectName(QStringLiteral("SplitterV"));
    SplitterV->setHandleWidth(px120(8));
    SplitterV->setChildrenCollapsible(false);
    SplitterV->setOpaqueResize(true);
    setCentralWidget(SplitterV);

    panelListLeft = new QWidget(SplitterV);
    panelListLeft->setObjectName(QStringLiteral("panelListLeft"));
    panelListLeft->setMinimumWidth(1);
    panelListClient = new QWidget(SplitterV);
    panelListClient->setObjectName(QStringLiteral("panelListClient"));
    panelListClient->setMinimumWidth(1);
    SplitterV->addWidget(panelListLeft);
    SplitterV->addWidget(panelListClient);
    // The left panel keeps its width when the window is resized; only the splitter changes it.
    SplitterV->setStretchFactor(0, 0);
    SplitterV->setStretchFactor(1, 1);
    SplitterV->setSizes({px120(177), width() - px120(177) - SplitterV->handleWidth()});

    tbrSplashArticles = new QToolBar(panelListLeft);
    tbrSplashArticles->setObjectName(QStringLiteral("tbrSplashArticles"));
    tbrSplashArticles->setIconSize(iconSize);
    tbrSplashArticles->setStyleSheet(QStringLiteral("QToolBar { border: none; }"));
    cmdSplashAdd = addButton(tbrSplashArticles, ImageList2, 0, QStringLiteral("Создать раздел"));
    tbrSplashArticles->addWidget(gap(tbrSplashArticles));
    cmdSplashMoveUp = addButton(tbrSplashArticles, ImageList2, 4, QStringLiteral("Вверх"));
    cmdSplashMoveDown = addButton(tbrSplashArticles, ImageList2, 5, QStringLiteral("Вниз"));
    // Both toolbars have "Вверх" and "Вниз": the description says what each one moves.
    cmdSplashMoveUp->setAccessibleDescription(QStringLiteral("Переместить раздел вверх"));
    cmdSplashMoveDown->setAccessibleDescription(QStringLiteral("Переместить раздел вниз"));
    tbrSplashArticles->addWidget(gap(tbrSplashArticles));
    cmdSplashDelete = addButton(tbrSplashArticles, ImageList2, 6, QStringLiteral("Удалить раздел"));

    lstArticles1 = new QListWidget(panelListLeft);
    lstArticles1->setObjectName(QStringLiteral("lstArticles1"));
    lstArticles1->setSelectionMode(QAbstractItemView::SingleSelection);
    lstArticles1->setSortingEnabled(false);
    lstArticles1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstArticles1->setFrameShape(QFrame::Box);
    lstArticles1->setFrameShadow(QFrame::Plain);
    lstArticles1->setItemDelegate(new qorlith::designer::ListRowDelegate(lstArticles1));

    tbrListClient = new QToolBar(panelListClient);
    tbrListClient->setObjectName(QStringLiteral("tbrListClient"));
    tbrListClient->setIconSize(iconSize);
    tbrListClient->setStyleSheet(QStringLiteral("QToolBar { border: none; }"));
    cmdListAddHeader =
        addButton(tbrListClient, ImageList2, 1, QStringLiteral("Добавить заголовок"));
    cmdListAddText = addButton(tbrListClient, ImageList2, 2, QStringLiteral("Добавить текст"));
    cmdListAddPicture =
        addButton(tbrListClient, ImageList2, 3, QStringLiteral("Добавить картинку"));
    tbrListClient->addWidget(gap(tbrListClient));
    cmdListMoveUp = addButton(tbrListClient, ImageList2, 4, QStringLiteral("Вверх"));
    cmdListMoveDown = addButton(tbrListClient, ImageList2, 5, QStringLiteral("Вниз"));
    cmdListMoveUp->setAccessibleDescription(QStringLiteral("Переместить элемент вверх"));
    cmdListMoveDown->setAccessibleDescription(QStringLiteral("Переместить элемент вниз"));
    tbrListClient->addWidget(gap(tbrListClient));
    cmdListDelete = addButton(tbrListClient, ImageList2, 6, QStringLiteral("Удалить"));

    ListView = new qorlith::designer::ItemList(panelListClient);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setColumnCount(1);
    ListView->setHeaderLabels({QStringLiteral("FULLNAME")});
    ListView->setHeaderHidden(true);
    ListView->header()->setStretchLastSection(false); // the layout rule sets the column's width
    ListView->setRootIsDecorated(false);
    ListView->setItemsExpandable(false);
    ListView->setUniformRowHeights(true);
    ListView->setSelectionMode(QAbstractItemView::SingleSelection);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setIconSize(iconSize);
    ListView->setFrameShape(QFrame::Box);
    ListView->setFrameShadow(QFrame::Plain);

    panelListLeft->installEventFilter(this);
    panelListClient->installEventFilter(this);
    lstArticles1->viewport()->installEventFilter(this);
    ListView->viewport()->installEventFilter(this);
    ListView->installEventFilter(this);

    connect(SplitterV, &QSplitter::splitterMoved, this, &TfrmDesign::SplitterVMoved);
    connect(lstArticles1, &QListWidget::itemSelectionChanged, this, &TfrmDesign::lstArticles1Click);

    const std::pair<QToolButton*, void (TfrmDesign::*)()> commands[] = {
        {cmdFileNew, &TfrmDesign::cmdFileNewClick},
        {cmdFileOpen, &TfrmDesign::cmdFileOpenClick},
        {cmdFileSave, &TfrmDesign::cmdFileSaveClick},
        {cmdFileSaveAs, &TfrmDesign::cmdFileSaveAsClick},
        {cmdFileRun, &TfrmDesign::cmdFileRunClick},
        {cmdSplashAdd, &TfrmDesign::cmdSplashAddClick},
        {cmdSplashMoveUp, &TfrmDesign::cmdSplashMoveUpClick},
        {cmdSplashMoveDown, &TfrmDesign::cmdSplashMoveDownClick},
        {cmdSplashDelete, &TfrmDesign::cmdSplashDeleteClick},
        {cmdListAddHeader, &TfrmDesign::cmdListAddHeaderClick},
        {cmdListAddText, &TfrmDesign::cmdListAddTextClick},
        {cmdListAddPicture, &TfrmDesign::cmdListAddPictureClick},
        {cmdListMoveUp, &TfrmDesign::cmdListMoveUpClick},
        {cmdListMoveDown, &TfrmDesign::cmdListMoveDownClick},
        {cmdListDelete, &TfrmDesign::cmdListDeleteClick},
    };
    for (const auto& [button, handler] : commands)
        connect(button, &QToolButton::clicked, this, reported(handler));

    // The file commands' usual keys, on the whole window.
    const std::pair<QKeySequence, void (TfrmDesign::*)()> keys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_N), &TfrmDesign::cmdFileNewClick},
        {QKeySequence(Qt::CTRL | Qt::Key_O), &TfrmDesign::cmdFileOpenClick},
        {QKeySequence(Qt::CTRL | Qt::Key_S), &TfrmDesign::cmdFileSaveClick},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), &TfrmDesign::cmdFileSaveAsClick},
        {QKeySequence(Qt::Key_F5), &TfrmDesign::cmdFileRunClick},
    };
    for (const auto& [sequence, handler] : keys)
        connect(new QShortcut(sequence, this), &QShortcut::activated, this, reported(handler));
}

std::function<void()> TfrmDesign::reported(void (TfrmDesign::*handler)()) {
    return [this, handler] { qorlith::runReported([this, handler] { (this->*handler)(); }); };
}

void TfrmDesign::FormCreate() {
    BaseTitle = QStringLiteral("Qorlith Studio");
    setWindowTitle(BaseTitle);
    cleanTitle_ = BaseTitle;
}

void TfrmDesign::dockToolbars() {
    tbrSplashArticles->setGeometry(0, 0, panelListLeft->width(),
                                   tbrSplashArticles->sizeHint().height());
    tbrListClient->setGeometry(0, 0, panelListClient->width(), tbrListClient->sizeHint().height());
}

void TfrmDesign::FormResize() {
    dockToolbars();
    // Negative results of narrow panels are kept at zero.
    const int leftTop = tbrSplashArticles->y() + tbrSplashArticles->height() + 5;
    lstArticles1->setGeometry(5, leftTop, qMax(0, panelListLeft->width() - 5 - 5),
                              qMax(0, panelListLeft->height() - leftTop - 5));
    const int clientTop = tbrListClient->y() + tbrListClient->height() + 5;
    ListView->setGeometry(5, clientTop, qMax(0, panelListClient->width() - 5 - 5),
                          qMax(0, panelListClient->height() - clientTop - 5));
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
    if ((watched == panelListLeft || watched == panelListClient) &&
        event->type() == QEvent::Resize) {
        FormResize(); // window resizes and splitter moves both end here
    } else if (event->type() == QEvent::MouseButtonDblClick &&
               static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        if (watched == lstArticles1->viewport()) {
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
    } else if (watched == ListView && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        qorlith::runReported([this, key] { ListViewKeyDown(key); });
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmDesign::ListViewKeyDown(int key) {
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        ListViewDblClick();
}

void TfrmDesign::lstArticles1Click() {
    ShowSectionItems();
}

void TfrmDesign::closeEvent(QCloseEvent* event) {
    if (FormClose())
        event->accept();
    else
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
    return windowTitle().contains(QLatin1Char('*'));
}

// --- Lists

int TfrmDesign::currentSection() const {
    const QModelIndexList selected = lstArticles1->selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

void TfrmDesign::selectSection(int index) {
    const QSignalBlocker quiet(lstArticles1);
    if (index < 0 || index >= lstArticles1->count()) {
        lstArticles1->clearSelection();
        return;
    }
    lstArticles1->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
}

void TfrmDesign::fillSectionList() {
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
    const DrawingSuspended suspended(this);
    ListView->clear();
    const int s = currentSection();
    if (s < 0 || s >= SectionItems.size())
        return;
    for (const DocumentItem& item : SectionItems.at(s))
        appendRow(item.kind, item.caption, QString::number(item.pictureRef));
    ListView->clearSelection();
}

int TfrmDesign::currentRow() const {
    const QModelIndexList selected = ListView->selectionModel()->selectedRows();
    return selected.isEmpty() ? -1 : selected.constFirst().row();
}

int TfrmDesign::rowCount() const {
    return ListView->topLevelItemCount();
}

int TfrmDesign::appendRow(ItemKind kind, const DocText& caption, const QString& reference) {
    ListView->addTopLevelItem(new QTreeWidgetItem());
    const int row = rowCount() - 1;
    setRow(row, kind, caption, reference);
    return row;
}

void TfrmDesign::setRow(int row, ItemKind kind, const DocText& caption, const QString& reference) {
    QTreeWidgetItem* item = ListView->topLevelItem(row);
    if (!item)
        return;
    item->setText(0, docToUi(caption));
    item->setData(0, kCaptionRole, caption);
    item->setData(0, kKindRole, kind);
    item->setData(0, kReferenceRole, reference);
    // The row's icon index is the item's kind; kinds beyond the image list show none.
    item->setIcon(0, kind >= 0 && kind < ImageList2.size() ? ImageList2.value(kind) : QIcon());
}

void TfrmDesign::removeRow(int row) {
    delete ListView->takeTopLevelItem(row);
}

void TfrmDesign::selectRow(int row) {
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
    return item ? item->data(0, kKindRole).toInt() : 0;
}

DocText TfrmDesign::rowCaption(int row) const {
    const QTreeWidgetItem* item = ListView->topLevelItem(row);
    return item ? item->data(0, kCaptionRole).toByteArray() : DocText();
}

QString TfrmDesign::rowReference(int row) const {
    const QTreeWidgetItem* item = ListView->topLevelItem(row);
    return item ? item->data(0, kReferenceRole).toString() : QString();
}

// --- Picture slots

void ReleasePictureSlotIfUnreferenced(qint32 slot) {
    if (slot < 0 || slot >= Pictures.size())
        return;
    for (const QList<DocumentItem>& items : SectionItems)
        for (const DocumentItem& item : items)
            if (item.kind == ikPicture && item.pictureRef == slot)
                return;
    if (slot < PictureInUse.size())
        PictureInUse[slot] = false;
    Pictures[slot] = qorlith::Picture();
}

// --- Start-up

void StartDesigner(const QStringList& arguments) {
    frmDesign = new TfrmDesign();
    frmTextDialog = new TfrmTextDialog(frmDesign);
    if (!arguments.isEmpty() && !arguments.constFirst().isEmpty()) {
        const bool loaded = LoadDocument(arguments.constFirst());
        if (!loaded)
            qorlith::showOpenFailed(frmDesign);
        frmDesign->recordOpened(arguments.constFirst(), loaded);
        frmDesign->ListSections();
        frmDesign->SetCleanTitle();
        frmDesign->documentLoaded();
    }
    frmDesign->show();
}
