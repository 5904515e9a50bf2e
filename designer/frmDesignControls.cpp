// The main window's controls: the file toolbar above, and the splitter between the section panel
// (its toolbar and list) and the item panel (its toolbar and list). The toolbars' commands are
// tables, as they differ only in data.
#include "designer/frmDesignUnit.h"

#include "designer/designIcons.h"
#include "designer/itemlist.h"
#include "ui/app.h"
#include "ui/recentdocuments.h"
#include "ui/util.h"

#include <QHeaderView>
#include <QListWidget>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>

using qorlith::px120;

namespace {

const QSize kIconSize(16, 16);

// A fixed gap between toolbar buttons.
QWidget* gap(QWidget* parent) {
    auto* spacer = new QWidget(parent);
    spacer->setFixedWidth(px120(8));
    return spacer;
}

// The toolbar at the top of a list panel.
QToolBar* panelToolbar(QWidget* panel, const QString& name) {
    auto* bar = new QToolBar(panel);
    bar->setObjectName(name);
    bar->setIconSize(kIconSize);
    bar->setStyleSheet(QStringLiteral("QToolBar { border: none; }"));
    return bar;
}

// A list panel in the splitter: it can shrink to one pixel.
QWidget* splitterPanel(QSplitter* splitter, const QString& name) {
    auto* panel = new QWidget(splitter);
    panel->setObjectName(name);
    panel->setMinimumWidth(1);
    return panel;
}

} // namespace

// One command of a toolbar: the field that keeps its button (none for a button made beforehand,
// `made`), its icon in the toolbar's image list, its tooltip (also its accessible name), what a
// click runs, whether a gap comes before it, the accessible description where the tooltip alone
// does not say what it acts on, and its key on the whole window.
struct TfrmDesign::ToolCommand {
    QToolButton* TfrmDesign::*field;
    int icon;
    QString tip;
    void (TfrmDesign::*handler)();
    bool gapBefore = false;
    QString description = {};
    QKeySequence key = {};
    QToolButton* made = nullptr;
};

void TfrmDesign::createControls() {
    ImageList1 = qorlith::designer::fileToolbarIcons();
    ImageList2 = qorlith::designer::listIcons();
    setWindowIcon(qorlith::designer::applicationIcon());

    QFont font = qorlith::uiFont();
    font.setPixelSize(px120(13));
    setFont(font);
    resize(px120(723), px120(481));

    createFileToolbar();
    createPanels();
    createSectionPanel();
    createItemPanel();
    watchControls();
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

void TfrmDesign::addCommands(QToolBar* bar, const QList<QIcon>& icons,
                             std::initializer_list<ToolCommand> commands) {
    for (const ToolCommand& command : commands) {
        if (command.gapBefore)
            bar->addWidget(gap(bar));
        QToolButton* button = addButton(bar, icons, command.icon, command.tip, command.made);
        if (command.field)
            this->*command.field = button;
        if (!command.description.isEmpty())
            button->setAccessibleDescription(command.description);
        connect(button, &QToolButton::clicked, this, reported(command.handler));
        if (!command.key.isEmpty())
            connect(new QShortcut(command.key, this), &QShortcut::activated, this,
                    reported(command.handler));
    }
}

void TfrmDesign::createFileToolbar() {
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setMovable(false);
    ToolBar->setFloatable(false);
    ToolBar->setIconSize(kIconSize);
    ToolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    ToolBar->setStyleSheet(
        QStringLiteral("QToolBar { border: none; border-bottom: 1px solid palette(mid); }"));
    addToolBar(Qt::TopToolBarArea, ToolBar);
    cmdFileOpen = new qorlith::RecentDocumentsButton(
        [this](const QString& path) {
            qorlith::runReported([this, path] { openDocumentFile(path); });
        },
        ToolBar);
    // The file commands' usual keys work on the whole window.
    addCommands(ToolBar, ImageList1,
                {
                    {&TfrmDesign::cmdFileNew,
                     0,
                     QStringLiteral("Новый"),
                     &TfrmDesign::cmdFileNewClick,
                     false,
                     {},
                     QKeySequence(Qt::CTRL | Qt::Key_N)},
                    {nullptr,
                     1,
                     QStringLiteral("Открыть"),
                     &TfrmDesign::cmdFileOpenClick,
                     true,
                     {},
                     QKeySequence(Qt::CTRL | Qt::Key_O),
                     cmdFileOpen},
                    {&TfrmDesign::cmdFileSave,
                     2,
                     QStringLiteral("Сохранить"),
                     &TfrmDesign::cmdFileSaveClick,
                     true,
                     {},
                     QKeySequence(Qt::CTRL | Qt::Key_S)},
                    {&TfrmDesign::cmdFileSaveAs,
                     3,
                     QStringLiteral("Сохранить как"),
                     &TfrmDesign::cmdFileSaveAsClick,
                     false,
                     {},
                     QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
                    {&TfrmDesign::cmdFileRun,
                     4,
                     QStringLiteral("Просмотр"),
                     &TfrmDesign::cmdFileRunClick,
                     true,
                     {},
                     QKeySequence(Qt::Key_F5)},
                });
}

void TfrmDesign::createPanels() {
    SplitterV = new QSplitter(Qt::Horizontal, this);
    SplitterV->setObjectName(QStringLiteral("SplitterV"));
    SplitterV->setHandleWidth(px120(8));
    SplitterV->setChildrenCollapsible(false);
    SplitterV->setOpaqueResize(true);
    setCentralWidget(SplitterV);

    panelListLeft = splitterPanel(SplitterV, QStringLiteral("panelListLeft"));
    panelListClient = splitterPanel(SplitterV, QStringLiteral("panelListClient"));
    SplitterV->addWidget(panelListLeft);
    SplitterV->addWidget(panelListClient);
    // The left panel keeps its width when the window is resized; only the splitter changes it.
    SplitterV->setStretchFactor(0, 0);
    SplitterV->setStretchFactor(1, 1);
    SplitterV->setSizes({px120(177), width() - px120(177) - SplitterV->handleWidth()});
}

void TfrmDesign::createSectionPanel() {
    tbrSplashArticles = panelToolbar(panelListLeft, QStringLiteral("tbrSplashArticles"));
    // Both toolbars have "Вверх" and "Вниз": the description says what each one moves.
    addCommands(
        tbrSplashArticles, ImageList2,
        {
            {&TfrmDesign::cmdSplashAdd, 0, QStringLiteral("Создать раздел"),
             &TfrmDesign::cmdSplashAddClick},
            {&TfrmDesign::cmdSplashMoveUp, 4, QStringLiteral("Вверх"),
             &TfrmDesign::cmdSplashMoveUpClick, true, QStringLiteral("Переместить раздел вверх")},
            {&TfrmDesign::cmdSplashMoveDown, 5, QStringLiteral("Вниз"),
             &TfrmDesign::cmdSplashMoveDownClick, false, QStringLiteral("Переместить раздел вниз")},
            {&TfrmDesign::cmdSplashDelete, 6, QStringLiteral("Удалить раздел"),
             &TfrmDesign::cmdSplashDeleteClick, true},
        });

    lstArticles1 = new QListWidget(panelListLeft);
    lstArticles1->setObjectName(QStringLiteral("lstArticles1"));
    lstArticles1->setSelectionMode(QAbstractItemView::SingleSelection);
    lstArticles1->setSortingEnabled(false);
    lstArticles1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstArticles1->setFrameShape(QFrame::Box);
    lstArticles1->setFrameShadow(QFrame::Plain);
    lstArticles1->setItemDelegate(new qorlith::designer::ListRowDelegate(lstArticles1));
}

void TfrmDesign::createItemPanel() {
    tbrListClient = panelToolbar(panelListClient, QStringLiteral("tbrListClient"));
    addCommands(
        tbrListClient, ImageList2,
        {
            {&TfrmDesign::cmdListAddHeader, 1, QStringLiteral("Добавить заголовок"),
             &TfrmDesign::cmdListAddHeaderClick},
            {&TfrmDesign::cmdListAddText, 2, QStringLiteral("Добавить текст"),
             &TfrmDesign::cmdListAddTextClick},
            {&TfrmDesign::cmdListAddPicture, 3, QStringLiteral("Добавить картинку"),
             &TfrmDesign::cmdListAddPictureClick},
            {&TfrmDesign::cmdListMoveUp, 4, QStringLiteral("Вверх"),
             &TfrmDesign::cmdListMoveUpClick, true, QStringLiteral("Переместить элемент вверх")},
            {&TfrmDesign::cmdListMoveDown, 5, QStringLiteral("Вниз"),
             &TfrmDesign::cmdListMoveDownClick, false, QStringLiteral("Переместить элемент вниз")},
            {&TfrmDesign::cmdListDelete, 6, QStringLiteral("Удалить"),
             &TfrmDesign::cmdListDeleteClick, true},
        });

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
    ListView->setIconSize(kIconSize);
    ListView->setFrameShape(QFrame::Box);
    ListView->setFrameShadow(QFrame::Plain);
}

void TfrmDesign::watchControls() {
    panelListLeft->installEventFilter(this);
    panelListClient->installEventFilter(this);
    lstArticles1->viewport()->installEventFilter(this);
    ListView->viewport()->installEventFilter(this);
    ListView->installEventFilter(this);

    connect(SplitterV, &QSplitter::splitterMoved, this, &TfrmDesign::SplitterVMoved);
    connect(lstArticles1, &QListWidget::itemSelectionChanged, this, &TfrmDesign::lstArticles1Click);
}
