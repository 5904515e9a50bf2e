// The main window by keyboard: each toolbar is one stop in the Tab order, whose buttons Left and
// Right move between and which show the focus mark; the keys of the two lists; and the arrow of
// "Открыть" opened by key.
#include "designer/frmDesignUnit.h"
#include "designer/layoutpane.h"

#include "ui/app.h"
#include "ui/focusring.h"
#include "ui/recentdocuments.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QPainter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The focus mark of a toolbar button: a child drawn over the button while it has the focus, along
// the inside of its face (a drop-down arrow stays outside), clear of the mouse.
class ButtonFocusMark : public QWidget {
public:
    explicit ButtonFocusMark(QToolButton* button) : QWidget(button), button_(button) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        place();
        setVisible(button->hasFocus());
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            setVisible(button_->hasFocus());
            raise();
        } else if (event->type() == QEvent::Resize) {
            place();
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The button is drawn flat on its toolbar until the mouse is over it.
        const QWidget* bar = button_->parentWidget();
        qorlith::paintFocusRing(painter, rect(),
                                (bar ? bar : button_)->palette().color(QPalette::Window));
    }

private:
    void place() { setGeometry(TfrmDesign::buttonFaceRect(button_)); }
    QToolButton* button_;
};

// The key pressed with its modifiers, the keypad's mark left out.
QKeyCombination pressed(const QKeyEvent& event) {
    return QKeyCombination(event.modifiers() & ~Qt::KeypadModifier, Qt::Key(event.key()));
}

} // namespace

QRect TfrmDesign::buttonFaceRect(const QToolButton* button) {
    QRect face = button->rect();
    if (const auto* open = qobject_cast<const qorlith::RecentDocumentsButton*>(button))
        face.setRight(open->arrowRect().left() - 1);
    return face;
}

QList<QToolBar*> TfrmDesign::toolbars() const {
    return {ToolBar, tbrSplashArticles, tbrListClient};
}

QList<QToolButton*> TfrmDesign::toolbarButtons(const QToolBar* bar) {
    QList<QToolButton*> buttons;
    for (QAction* action : bar->actions())
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)))
            buttons << button;
    return buttons;
}

QList<QWidget*> TfrmDesign::tabStops() const {
    QList<QWidget*> stops;
    for (QToolButton* button : toolbarButtons(ToolBar))
        stops << button;
    for (QToolButton* button : toolbarButtons(tbrSplashArticles))
        stops << button;
    stops << lstArticles1;
    for (QToolButton* button : toolbarButtons(tbrListClient))
        stops << button;
    stops << ListView;
    // The "Макет" pane, right of panelListClient, comes last; Tab passes it while it is hidden.
    stops << panelLayout;
    return stops;
}

void TfrmDesign::createKeyboardAccess() {
    for (QToolBar* bar : toolbars()) {
        const QList<QToolButton*> buttons = toolbarButtons(bar);
        for (QToolButton* button : buttons) {
            // Room for the mark around the icon, and a pixel between the two.
            const int side = bar->iconSize().width() + 2 * (qorlith::kFocusMarkWidth + 1);
            button->setMinimumSize(side + button->width() - buttonFaceRect(button).width(),
                                   bar->iconSize().height() + 2 * (qorlith::kFocusMarkWidth + 1));
            new ButtonFocusMark(button);
            button->installEventFilter(this);
        }
        if (!buttons.isEmpty())
            buttons.constFirst()->setFocusPolicy(Qt::TabFocus);
    }
    lstArticles1->installEventFilter(this);
    const QList<QWidget*> stops = tabStops();
    for (qsizetype i = 1; i < stops.size(); ++i)
        setTabOrder(stops[i - 1], stops[i]);
    // The window opens with the focus on the sections, not on the first toolbar button.
    lstArticles1->setFocus(Qt::OtherFocusReason);
}

void TfrmDesign::focusToolbarButton(QToolButton* button) {
    const auto* bar = qobject_cast<const QToolBar*>(button->parentWidget());
    if (!bar)
        return;
    // The button focused last is its toolbar's Tab stop.
    for (QToolButton* other : toolbarButtons(bar))
        other->setFocusPolicy(other == button ? Qt::TabFocus : Qt::NoFocus);
    button->setFocus(Qt::TabFocusReason);
}

bool TfrmDesign::toolbarKeyPressed(QToolButton* button, const QKeyEvent& event) {
    const QKeyCombination key = pressed(event);
    if (button == cmdFileOpen &&
        (key == (Qt::ALT | Qt::Key_Down) || key == QKeyCombination(Qt::Key_Menu))) {
        openRecentDocumentsMenu();
        return true;
    }
    const bool arrow = key.key() == Qt::Key_Left || key.key() == Qt::Key_Right ||
                       key.key() == Qt::Key_Up || key.key() == Qt::Key_Down;
    if (key.keyboardModifiers() != Qt::NoModifier)
        return arrow; // an arrow with a modifier does nothing rather than leave the toolbar
    const QList<QToolButton*> buttons =
        toolbarButtons(qobject_cast<const QToolBar*>(button->parentWidget()));
    const qsizetype at = buttons.indexOf(button);
    if (at < 0)
        return false;
    switch (key.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const qsizetype to = at + (key.key() == Qt::Key_Left ? -1 : 1);
        if (to >= 0 && to < buttons.size())
            focusToolbarButton(buttons[to]);
        return true;
    }
    case Qt::Key_Home:
    case Qt::Key_End:
        focusToolbarButton(key.key() == Qt::Key_Home ? buttons.constFirst() : buttons.constLast());
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        return true; // the focus stays on its toolbar
    case Qt::Key_Return:
    case Qt::Key_Enter:
        button->click();
        return true;
    default:
        return false;
    }
}

void TfrmDesign::openRecentDocumentsMenu() {
    // As pressing the arrow does: the other program may have changed the list.
    cmdFileOpen->recentMenu()->refresh();
    if (cmdFileOpen->recentMenu()->isEnabled())
        cmdFileOpen->showMenu();
}

TfrmDesign::Handler TfrmDesign::listKeyCommand(const QObject* list, QKeyCombination key) const {
    const bool sections = list == lstArticles1;
    for (const ListCommand& command : sections ? sectionCommands() : itemCommands())
        if (command.keyName && command.key == key)
            return command.handler;
    if (sections)
        return nullptr;
    // The item list's own keys: the add menu, and editing the current item.
    if (key == QKeyCombination(Qt::Key_Insert))
        return &TfrmDesign::ListViewAddPopup;
    if (key == QKeyCombination(Qt::Key_F2) || key == QKeyCombination(Qt::Key_Return) ||
        key == QKeyCombination(Qt::Key_Enter))
        return &TfrmDesign::ListViewDblClick;
    return nullptr;
}

bool TfrmDesign::keyPressed(QObject* watched, QEvent* event) {
    const auto& keyEvent = *static_cast<QKeyEvent*>(event);
    if (watched == lstArticles1 || watched == ListView) {
        const Handler handler = listKeyCommand(watched, pressed(keyEvent));
        if (!handler)
            return false;
        qorlith::runReported([this, handler] { (this->*handler)(); });
        return true;
    }
    auto* button = qobject_cast<QToolButton*>(watched);
    return button && toolbarKeyPressed(button, keyEvent);
}

bool TfrmDesign::keyboardContextMenu(QObject* watched, QEvent* event) {
    // The Menu key on "Открыть" opens its arrow's list, as Alt+Down does.
    if (watched != cmdFileOpen ||
        static_cast<QContextMenuEvent*>(event)->reason() != QContextMenuEvent::Keyboard)
        return false;
    if (!cmdFileOpen->recentMenu()->isVisible())
        openRecentDocumentsMenu();
    return true;
}
