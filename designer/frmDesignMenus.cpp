// The context menus of the section list and the item list: each list's toolbar commands, named
// after what they act on and enabled as the commands would run, then Undo and Redo.
#include "designer/frmDesignUnit.h"

#include <QListWidget>
#include <QMenu>
#include <QTreeWidget>

namespace {

struct MenuEntry {
    QAction* TfrmDesign::*field;
    const char* name;
    QString text;
    void (TfrmDesign::*handler)();
};

} // namespace

void TfrmDesign::createPopupMenus() {
    const auto fill = [this](QMenu* menu, std::initializer_list<MenuEntry> entries,
                             std::initializer_list<int> separatorsAfter) {
        int index = 0;
        for (const MenuEntry& entry : entries) {
            QAction* action = menu->addAction(entry.text);
            action->setObjectName(QLatin1String(entry.name));
            this->*entry.field = action;
            connect(action, &QAction::triggered, this, reported(entry.handler));
            if (std::count(separatorsAfter.begin(), separatorsAfter.end(), index++))
                menu->addSeparator();
        }
        menu->addSeparator();
        menu->addAction(mnuEditUndo);
        menu->addAction(mnuEditRedo);
    };

    PopupMenuSections = new QMenu(this);
    PopupMenuSections->setObjectName(QStringLiteral("PopupMenuSections"));
    fill(PopupMenuSections,
         {
             {&TfrmDesign::mnuSplashAdd, "mnuSplashAdd", QStringLiteral("Создать раздел"),
              &TfrmDesign::cmdSplashAddClick},
             {&TfrmDesign::mnuSplashMoveUp, "mnuSplashMoveUp",
              QStringLiteral("Переместить раздел вверх"), &TfrmDesign::cmdSplashMoveUpClick},
             {&TfrmDesign::mnuSplashMoveDown, "mnuSplashMoveDown",
              QStringLiteral("Переместить раздел вниз"), &TfrmDesign::cmdSplashMoveDownClick},
             {&TfrmDesign::mnuSplashDelete, "mnuSplashDelete", QStringLiteral("Удалить раздел"),
              &TfrmDesign::cmdSplashDeleteClick},
         },
         {0, 2});

    PopupMenuItems = new QMenu(this);
    PopupMenuItems->setObjectName(QStringLiteral("PopupMenuItems"));
    fill(PopupMenuItems,
         {
             {&TfrmDesign::mnuListAddHeader, "mnuListAddHeader",
              QStringLiteral("Добавить заголовок"), &TfrmDesign::cmdListAddHeaderClick},
             {&TfrmDesign::mnuListAddText, "mnuListAddText", QStringLiteral("Добавить текст"),
              &TfrmDesign::cmdListAddTextClick},
             {&TfrmDesign::mnuListAddPicture, "mnuListAddPicture",
              QStringLiteral("Добавить картинку"), &TfrmDesign::cmdListAddPictureClick},
             {&TfrmDesign::mnuListMoveUp, "mnuListMoveUp",
              QStringLiteral("Переместить элемент вверх"), &TfrmDesign::cmdListMoveUpClick},
             {&TfrmDesign::mnuListMoveDown, "mnuListMoveDown",
              QStringLiteral("Переместить элемент вниз"), &TfrmDesign::cmdListMoveDownClick},
             {&TfrmDesign::mnuListDelete, "mnuListDelete", QStringLiteral("Удалить элемент"),
              &TfrmDesign::cmdListDeleteClick},
         },
         {2, 4});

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
