// The main window's menus and keys: File and View with their submenus, the keys that work
// anywhere in the window, and Alt with a menu's letter under any keyboard layout.
#include "core/mnemonics.h"
#include "ui/app.h"
#include "ui/recentdocuments.h"
#include "viewer/frmMainUnit.h"
#include "viewer/physicalkeys.h"
#include "viewer/presentation/presentation.h"

#include <QActionGroup>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>

namespace {

// One entry of a menu: a command (its text with its "&" letter, its shortcut and its handler), a
// separator (no text), or a submenu made beforehand. The entry's action goes to `field`.
struct MenuEntry {
    QAction* TfrmMain::*field = nullptr;
    QString text = {};
    QKeySequence key = {};
    void (TfrmMain::*handler)() = nullptr;
    QMenu* submenu = nullptr;
};

// Appends `entries` to `menu`; a command runs with its failures reported.
void fillMenu(TfrmMain* window, QMenu* menu, std::initializer_list<MenuEntry> entries) {
    for (const MenuEntry& entry : entries) {
        if (entry.submenu) {
            menu->addMenu(entry.submenu);
            continue;
        }
        QAction* action = entry.text.isEmpty() ? menu->addSeparator() : menu->addAction(entry.text);
        if (entry.field)
            window->*entry.field = action;
        if (!entry.handler)
            continue;
        action->setShortcut(entry.key);
        QObject::connect(action, &QAction::triggered, window, [window, run = entry.handler] {
            qorlith::runReported([window, run] { (window->*run)(); });
        });
    }
}

} // namespace

void TfrmMain::createMenus() {
    mnuMain = menuBar();
    createFileMenu();
    createViewMenu();
    enableDocumentCommands(false);
}

void TfrmMain::createFileMenu() {
    mnuFile = mnuMain->addMenu(QStringLiteral("&Файл"));
    mnuFileRecent = new qorlith::RecentDocumentsMenu(
        [this](const QString& path) {
            qorlith::runReported([this, path] { openDocumentFile(path); });
        },
        mnuFile);
    mnuFileRecent->setTitle(QStringLiteral("&Последние документы"));
    // The list makes its entries anew on each refresh; its last entry gets its letter each time.
    const auto letterClear = [this] {
        mnuFileRecent->clearAction()->setText(QStringLiteral("&Очистить список"));
    };
    letterClear();
    connect(mnuFileRecent, &qorlith::RecentDocumentsMenu::refreshed, this, letterClear);
    fillMenu(this, mnuFile,
             {
                 {&TfrmMain::mnuFileOpen, QStringLiteral("&Открыть"),
                  QKeySequence(Qt::CTRL | Qt::Key_O), &TfrmMain::mnuFileOpenClick},
                 {.submenu = mnuFileRecent},
                 {&TfrmMain::mnuFileExportPdf, QStringLiteral("&Экспорт в PDF..."),
                  QKeySequence(Qt::CTRL | Qt::Key_E), &TfrmMain::mnuFileExportPdfClick},
                 {.field = &TfrmMain::N1},
                 {&TfrmMain::mnuFileQuit, QStringLiteral("&Выход"),
                  QKeySequence(Qt::CTRL | Qt::Key_Q), &TfrmMain::mnuFileQuitClick},
             });
    // The other program may have changed the list since it was last shown.
    connect(mnuFile, &QMenu::aboutToShow, mnuFileRecent, &qorlith::RecentDocumentsMenu::refresh);
}

void TfrmMain::createViewMenu() {
    mnuView = mnuMain->addMenu(QStringLiteral("&Вид"));
    mnuViewScreen = new QMenu(QStringLiteral("&Экран показа"), mnuView);
    fillMenu(this, mnuView,
             {
                 {&TfrmMain::mnuViewPresent, QStringLiteral("Начать &показ"),
                  QKeySequence(Qt::Key_F5), &TfrmMain::mnuViewPresentClick},
                 {&TfrmMain::mnuViewPresentCurrent, QStringLiteral("Показ с &текущего раздела"),
                  QKeySequence(Qt::SHIFT | Qt::Key_F5), &TfrmMain::mnuViewPresentCurrentClick},
                 {.submenu = mnuViewScreen},
                 {},
                 {&TfrmMain::mnuViewFind, QStringLiteral("&Найти..."),
                  QKeySequence(Qt::CTRL | Qt::Key_F), &TfrmMain::mnuViewFindClick},
             });
    connect(mnuView, &QMenu::aboutToShow, this, &TfrmMain::fillScreenMenu);
    fillScreenMenu();
}

void TfrmMain::enableDocumentCommands(bool on) {
    for (QAction* action : {mnuFileExportPdf, mnuViewPresent, mnuViewPresentCurrent})
        action->setEnabled(on);
}

void TfrmMain::fillScreenMenu() {
    mnuViewScreen->clear();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With one screen there is nothing to pick: the entry stays, disabled.
    mnuViewScreen->setEnabled(screens.size() > 1);
    QScreen* current = presentationScreen();
    auto* group = new QActionGroup(mnuViewScreen);
    for (qsizetype i = 0; i < screens.size(); ++i) {
        QScreen* screen = screens[i];
        const QSize size = screen->size();
        // The screen's number is its letter; the name shows as it is.
        QAction* action =
            mnuViewScreen->addAction(QStringLiteral("&%1: %2 (%3 × %4)")
                                         .arg(i + 1)
                                         .arg(qorlith::escapeMnemonics(screen->name()))
                                         .arg(size.width())
                                         .arg(size.height()));
        action->setCheckable(true);
        action->setChecked(screen == current);
        action->setActionGroup(group);
        connect(action, &QAction::triggered, this,
                [this, target = QPointer<QScreen>(screen)] { chosenScreen_ = target; });
    }
}

void TfrmMain::createKeys() {
    // The usual keys for the next and the previous tab, anywhere in the window.
    const std::pair<QKeySequence, int> tabKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& [sequence, step] : tabKeys)
        connect(new QShortcut(sequence, this), &QShortcut::activated, this,
                [this, step = step] { TabControl->selectNeighbour(step); });
    // Ctrl+W and Ctrl+F4 close the section in front; F10 opens the File menu.
    for (const QKeySequence& sequence :
         {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)})
        connect(new QShortcut(sequence, this), &QShortcut::activated, this,
                [this] { closeSectionTab(TabControl->currentIndex()); });
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this, [this] {
        if (!presentation_)
            openMenu(mnuFile);
    });
}

void TfrmMain::openMenu(QMenu* menu) {
    mnuMain->setActiveAction(menu->menuAction());
}

void TfrmMain::keyPressEvent(QKeyEvent* event) {
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
        for (QMenu* menu : {mnuFile, mnuView}) {
            const QKeySequence mnemonic = QKeySequence::mnemonic(menu->title());
            const qorlith::PhysicalKey* key =
                mnemonic.isEmpty() ? nullptr : qorlith::physicalKey(mnemonic[0].key());
            if (key && qorlith::isPhysicalKey(*event, *key)) {
                event->accept();
                openMenu(menu);
                return;
            }
        }
    }
    QMainWindow::keyPressEvent(event);
}

void TfrmMain::mnuFileQuitClick() {
    close();
}

void TfrmMain::mnuViewPresentClick() {
    startPresentation(false);
}

void TfrmMain::mnuViewPresentCurrentClick() {
    startPresentation(true);
}
