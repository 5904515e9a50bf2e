// The context menus of the section list and the item list: each list's toolbar commands, made
// from the same tables as the toolbars, named after what they act on and enabled as the commands
// would run, then Undo and Redo.
#include "designer/frmDesignUnit.h"

#include <QListWidget>
#include <QMenu>
#include <QTreeWidget>

void TfrmDesign::addMenuEntries(QMenu* menu, std::span<const ListCommand> commands) {
    for (const ListCommand& command : commands) {
        if (!command.handler) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(command.entryText));
        action->setObjectName(QLatin1String(command.entryName));
        this->*command.entry = action;
        connect(action, &QAction::triggered, this, reported(command.handler));
    }
    menu->addSeparator();
    menu->addAction(mnuEditUndo);
    menu->addAction(mnuEditRedo);
}

void TfrmDesign::createPopupMenus() {
    PopupMenuSections = new QMenu(this);
    PopupMenuSections->setObjectName(QStringLiteral("PopupMenuSections"));
    addMenuEntries(PopupMenuSections, sectionCommands());

    PopupMenuItems = new QMenu(this);
    PopupMenuItems->setObjectName(QStringLiteral("PopupMenuItems"));
    addMenuEntries(PopupMenuItems, itemCommands());

    lstArticles1->setContextMenuPolicy(Qt::CustomContextMenu);
    ListView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(lstArticles1, &QWidget::customContextMenuRequested, this,
            &TfrmDesign::lstArticles1ContextPopup);
    connect(ListView, &QWidget::customContextMenuRequested, this,
            &TfrmDesign::ListViewContextPopup);
}

void TfrmDesign::lstArticles1ContextPopup(const QPoint& pos) {
    mnuSplashMoveUp->setEnabled(canMoveSectionUp());
    mnuSplashMoveDown->setEnabled(canMoveSectionDown());
    mnuSplashDelete->setEnabled(currentSection() >= 0);
    updateEditActions();
    // A menu is a window of its own and would take the application's font, not the list's.
    PopupMenuSections->setFont(lstArticles1->font());
    PopupMenuSections->popup(lstArticles1->viewport()->mapToGlobal(pos));
}

void TfrmDesign::ListViewContextPopup(const QPoint& pos) {
    const bool add = canAddItem();
    mnuListAddHeader->setEnabled(add);
    mnuListAddText->setEnabled(add);
    mnuListAddPicture->setEnabled(add);
    mnuListMoveUp->setEnabled(canMoveRowUp());
    mnuListMoveDown->setEnabled(canMoveRowDown());
    mnuListDelete->setEnabled(currentRow() >= 0);
    updateEditActions();
    PopupMenuItems->setFont(ListView->font());
    PopupMenuItems->popup(ListView->viewport()->mapToGlobal(pos));
}
