// The context menus of the section list and the item list: each list's toolbar commands, made
// from the same tables as the toolbars, named after what they act on, with their keys beside them
// and enabled as the commands would run, then the document check, then Undo and Redo. Also the
// item list's add menu, which Insert opens.
#include "designer/frmDesignUnit.h"

#include <QKeySequence>
#include <QListWidget>
#include <QMenu>
#include <QShortcut>
#include <QTreeWidget>

void TfrmDesign::addMenuEntries(QMenu* menu, std::span<const ListCommand> commands) {
    for (const ListCommand& command : commands) {
        if (!command.handler) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(QString::fromUtf8(command.entryText));
        action->setObjectName(QLatin1String(command.entryName));
        if (command.keyName) {
            // Shown beside the entry; it acts only while the menu has the focus (the list's own
            // keys are frmDesignKeys.cpp's).
            action->setShortcut(QKeySequence(command.key));
            action->setShortcutContext(Qt::WidgetShortcut);
        }
        if (command.entry)
            this->*command.entry = action;
        connect(action, &QAction::triggered, menu, &QMenu::close);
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

    // The item commands up to the first gap are the add commands, named as their buttons.
    PopupMenuAddItem = new QMenu(this);
    PopupMenuAddItem->setObjectName(QStringLiteral("PopupMenuAddItem"));
    for (const ListCommand& command : itemCommands()) {
        if (!command.handler)
            break;
        QAction* action = PopupMenuAddItem->addAction(QString::fromUtf8(command.tip));
        connect(action, &QAction::triggered, this, reported(command.handler));
    }

    // The document check's key works wherever the focus is in the window.
    connect(new QShortcut(QKeySequence(Qt::Key_F7), this), &QShortcut::activated, this,
            reported(&TfrmDesign::cmdSpellingClick));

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
    mnuSplashRename->setEnabled(currentSection() >= 0);
    mnuSplashDelete->setEnabled(currentSection() >= 0);
    updateEditActions();
    // A menu is a window of its own and would take the application's font, not the list's.
    PopupMenuSections->setFont(lstArticles1->font());
    PopupMenuSections->popup(lstArticles1->viewport()->mapToGlobal(pos));
}

// Adding needs a selected section but no selected row, while moving and deleting need a row. With
// an empty section selected, the three add entries are therefore enabled and the other three
// disabled.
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

void TfrmDesign::ListViewAddPopup() {
    const bool add = canAddItem();
    for (QAction* action : PopupMenuAddItem->actions())
        action->setEnabled(add);
    // Below the current row, or at the list's top corner when there is none.
    const QTreeWidgetItem* row = ListView->topLevelItem(currentRow());
    const QPoint at = row ? ListView->visualItemRect(row).bottomLeft() : QPoint(0, 0);
    PopupMenuAddItem->setFont(ListView->font());
    PopupMenuAddItem->popup(ListView->viewport()->mapToGlobal(at));
    if (!PopupMenuAddItem->actions().isEmpty() && add)
        PopupMenuAddItem->setActiveAction(PopupMenuAddItem->actions().constFirst());
}
