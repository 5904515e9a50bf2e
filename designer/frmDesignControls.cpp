// The main window's controls: the file toolbar above, and the splitter between the section panel
// (its toolbar and list) and the item panel (its toolbar and list). The toolbars' commands are
// tables, as they differ only in data; the section and item tables also make the lists' context
// menus (frmDesignMenus.cpp).
#include "designer/frmDesignUnit.h"

#include "designer/designIcons.h"
#include "designer/itemlist.h"
#include "ui/app.h"
#include "ui/designsize.h"
#include "ui/recentdocuments.h"
#include "ui/uifont.h"

#include <QHeaderView>
#include <QKeySequence>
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

// A file command: its button on the file toolbar, with the icon `icon` of ImageList1, the
// accessible name `tip` and the tooltip `tip` followed by the key's name, and its key on the whole
// window (made with the rest of what the window watches); both run `handler`. Open has no field
// here: its button is createOpenButton's. A row without a handler is a gap between buttons.
struct FileCommand {
    QToolButton* TfrmDesign::*button;
    int icon;
    const char* tip;
    QKeyCombination key;
    const char* keyName;
    void (TfrmDesign::*handler)();
};

constexpr FileCommand kFileCommands[] = {
    {&TfrmDesign::cmdFileNew, 0, "Новый", Qt::CTRL | Qt::Key_N, "Ctrl+N",
     &TfrmDesign::cmdFileNewClick},
    {},
    {nullptr, 1, "Открыть", Qt::CTRL | Qt::Key_O, "Ctrl+O", &TfrmDesign::cmdFileOpenClick},
    {},
    {&TfrmDesign::cmdFileSave, 2, "Сохранить", Qt::CTRL | Qt::Key_S, "Ctrl+S",
     &TfrmDesign::cmdFileSaveClick},
    {&TfrmDesign::cmdFileSaveAs, 3, "Сохранить как", Qt::CTRL | Qt::SHIFT | Qt::Key_S,
     "Ctrl+Shift+S", &TfrmDesign::cmdFileSaveAsClick},
    {},
    {&TfrmDesign::cmdFileRun, 4, "Просмотр", Qt::Key_F5, "F5", &TfrmDesign::cmdFileRunClick},
};

// Marks a list command whose button's accessible description is its entry's text.
constexpr bool kDescribedByEntry = true;
constexpr bool kNotDescribed = false;

} // namespace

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

std::span<const TfrmDesign::ListCommand> TfrmDesign::sectionCommands() {
    static constexpr ListCommand commands[] = {
        {&TfrmDesign::cmdSplashAdd, &TfrmDesign::mnuSplashAdd, "mnuSplashAdd", 0, "Создать раздел",
         "Создать раздел", &TfrmDesign::cmdSplashAddClick, kNotDescribed, Qt::Key_Insert, "Insert"},
        // The rename prompt has no button; a double click runs it too.
        {nullptr, &TfrmDesign::mnuSplashRename, "mnuSplashRename", -1, nullptr, "Переименовать",
         &TfrmDesign::lstArticles1DblClick, kNotDescribed, Qt::Key_F2, "F2"},
        {},
        {&TfrmDesign::cmdSplashMoveUp, &TfrmDesign::mnuSplashMoveUp, "mnuSplashMoveUp", 4, "Вверх",
         "Переместить раздел вверх", &TfrmDesign::cmdSplashMoveUpClick, kDescribedByEntry,
         Qt::ALT | Qt::Key_Up, "Alt+Up"},
        {&TfrmDesign::cmdSplashMoveDown, &TfrmDesign::mnuSplashMoveDown, "mnuSplashMoveDown", 5,
         "Вниз", "Переместить раздел вниз", &TfrmDesign::cmdSplashMoveDownClick, kDescribedByEntry,
         Qt::ALT | Qt::Key_Down, "Alt+Down"},
        {},
        {&TfrmDesign::cmdSplashDelete, &TfrmDesign::mnuSplashDelete, "mnuSplashDelete", 6,
         "Удалить раздел", "Удалить раздел", &TfrmDesign::cmdSplashDeleteClick, kNotDescribed,
         Qt::Key_Delete, "Delete"},
        {},
        // The document check: an entry without a button, whose key works anywhere.
        {nullptr, nullptr, "mnuSplashSpelling", -1, nullptr, "Проверка орфографии...",
         &TfrmDesign::cmdSpellingClick, kNotDescribed, Qt::Key_F7, "F7"},
    };
    return commands;
}

std::span<const TfrmDesign::ListCommand> TfrmDesign::itemCommands() {
    static constexpr ListCommand commands[] = {
        {&TfrmDesign::cmdListAddHeader, &TfrmDesign::mnuListAddHeader, "mnuListAddHeader", 1,
         "Добавить заголовок", "Добавить заголовок", &TfrmDesign::cmdListAddHeaderClick},
        {&TfrmDesign::cmdListAddText, &TfrmDesign::mnuListAddText, "mnuListAddText", 2,
         "Добавить текст", "Добавить текст", &TfrmDesign::cmdListAddTextClick},
        {&TfrmDesign::cmdListAddPicture, &TfrmDesign::mnuListAddPicture, "mnuListAddPicture", 3,
         "Добавить картинку", "Добавить картинку", &TfrmDesign::cmdListAddPictureClick},
        {},
        {&TfrmDesign::cmdListMoveUp, &TfrmDesign::mnuListMoveUp, "mnuListMoveUp", 4, "Вверх",
         "Переместить элемент вверх", &TfrmDesign::cmdListMoveUpClick, kDescribedByEntry,
         Qt::ALT | Qt::Key_Up, "Alt+Up"},
        {&TfrmDesign::cmdListMoveDown, &TfrmDesign::mnuListMoveDown, "mnuListMoveDown", 5, "Вниз",
         "Переместить элемент вниз", &TfrmDesign::cmdListMoveDownClick, kDescribedByEntry,
         Qt::ALT | Qt::Key_Down, "Alt+Down"},
        {},
        {&TfrmDesign::cmdListDelete, &TfrmDesign::mnuListDelete, "mnuListDelete", 6, "Удалить",
         "Удалить элемент", &TfrmDesign::cmdListDeleteClick, kNotDescribed, Qt::Key_Delete,
         "Delete"},
        {},
        {nullptr, nullptr, "mnuListSpelling", -1, nullptr, "Проверка орфографии...",
         &TfrmDesign::cmdSpellingClick, kNotDescribed, Qt::Key_F7, "F7"},
    };
    return commands;
}

void TfrmDesign::addToolButton(QToolBar* bar, QToolButton* button, const QIcon& icon,
                               const char* tip, const char* keyName,
                               void (TfrmDesign::*handler)()) {
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setIcon(icon);
    const QString name = QString::fromUtf8(tip);
    button->setToolTip(keyName ? QStringLiteral("%1 (%2)").arg(name, QLatin1String(keyName))
                               : name);
    button->setAccessibleName(name);
    // One button of each toolbar at a time is its Tab stop (frmDesignKeys.cpp).
    button->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(button);
    connect(button, &QToolButton::clicked, this, reported(handler));
}

void TfrmDesign::addListButtons(QToolBar* bar, std::span<const ListCommand> commands) {
    // No gap after the last button: the rows after it are menu entries only.
    while (!commands.empty() && !commands.back().button)
        commands = commands.first(commands.size() - 1);
    for (const ListCommand& command : commands) {
        if (!command.handler) {
            bar->addWidget(gap(bar));
            continue;
        }
        if (!command.button)
            continue; // a command of the menu and the keys only
        QToolButton* button = this->*command.button = new QToolButton(bar);
        addToolButton(bar, button, ImageList2.value(command.icon), command.tip, command.keyName,
                      command.handler);
        if (command.describedByEntry)
            button->setAccessibleDescription(QString::fromUtf8(command.entryText));
    }
}

QToolButton* TfrmDesign::createOpenButton(QToolBar* bar) {
    cmdFileOpen = new qorlith::RecentDocumentsButton(
        [this](const QString& path) {
            qorlith::runReported([this, path] { openDocumentFile(path); });
        },
        bar);
    return cmdFileOpen;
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
    for (const FileCommand& command : kFileCommands) {
        if (!command.handler) {
            ToolBar->addWidget(gap(ToolBar));
            continue;
        }
        QToolButton* button = command.button ? (this->*command.button = new QToolButton(ToolBar))
                                             : createOpenButton(ToolBar);
        addToolButton(ToolBar, button, ImageList1.value(command.icon), command.tip, command.keyName,
                      command.handler);
    }
    createLayoutButton();
}

void TfrmDesign::createPanels() {
    SplitterV = new QSplitter(Qt::Horizontal, this);
    SplitterV->setObjectName(QStringLiteral("SplitterV"));
    SplitterV->setHandleWidth(px120(8));
    SplitterV->setChildrenCollapsible(false);
    SplitterV->setOpaqueResize(true);
    setCentralWidget(SplitterV);

    panelListLeft = splitterPanel(SplitterV, QStringLiteral("panelListLeft"));
    SplitterV->addWidget(panelListLeft);
    createLayoutSplitter(); // the second panel, holding panelListClient
    // The left panel keeps its width when the window is resized; only the splitter changes it.
    SplitterV->setStretchFactor(0, 0);
    SplitterV->setStretchFactor(1, 1);
    SplitterV->setSizes({px120(177), width() - px120(177) - SplitterV->handleWidth()});
}

void TfrmDesign::createSectionPanel() {
    tbrSplashArticles = panelToolbar(panelListLeft, QStringLiteral("tbrSplashArticles"));
    addListButtons(tbrSplashArticles, sectionCommands());

    lstArticles1 = new QListWidget(panelListLeft);
    lstArticles1->setObjectName(QStringLiteral("lstArticles1"));
    lstArticles1->setAccessibleName(QStringLiteral("Разделы"));
    lstArticles1->setSelectionMode(QAbstractItemView::SingleSelection);
    lstArticles1->setSortingEnabled(false);
    lstArticles1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lstArticles1->setFrameShape(QFrame::Box);
    lstArticles1->setFrameShadow(QFrame::Plain);
    lstArticles1->setItemDelegate(new qorlith::designer::ListRowDelegate(lstArticles1));
}

void TfrmDesign::createItemPanel() {
    tbrListClient = panelToolbar(panelListClient, QStringLiteral("tbrListClient"));
    addListButtons(tbrListClient, itemCommands());

    ListView = new qorlith::designer::ItemList(panelListClient);
    ListView->setObjectName(QStringLiteral("ListView"));
    ListView->setAccessibleName(QStringLiteral("Элементы раздела"));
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
    for (const FileCommand& command : kFileCommands)
        if (command.handler)
            connect(new QShortcut(QKeySequence(command.key), this), &QShortcut::activated, this,
                    reported(command.handler));
}
