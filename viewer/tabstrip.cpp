/*
 * A tab bar that sets its own tab sizes, shrinks close buttons to fit the row, and shows tooltips
 * as plain text. The row height follows the font, and both the tabs and their buttons are sized
 * from it. Closing is only requested through tabCloseRequested; the strip itself removes no tab.
 */
#include "viewer/tabstrip.h"

#include "ui/plaintext.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QStyle>
#include <QStyleOptionTab>
#include <QToolTip>

TabStrip::TabStrip(QWidget* parent) : QTabBar(parent) {
    setUsesScrollButtons(true);
    setExpanding(false);
    // A title too long for its tab keeps its start: it is cut on the right, never centred and
    // clipped on both sides.
    setElideMode(Qt::ElideRight);
    setDrawBase(true);
    setTabsClosable(true);
}

void TabStrip::selectNeighbour(int step) {
    if (count() > 0)
        setCurrentIndex(((currentIndex() + step) % count() + count()) % count());
}

bool TabStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int index = tabAt(help->pos());
        // Off the tabs the index is -1, which gives an empty tip and so hides one still showing.
        const QString tip = tabToolTip(index);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), qorlith::plainToolTip(tip), this, tabRect(index));
        return true;
    }
    return QTabBar::event(event);
}

QSize TabStrip::tabSizeHint(int index) const {
    return {std::max(100, QTabBar::tabSizeHint(index).width()), rowHeight()};
}

int TabStrip::rowHeight() const {
    return std::max(20, fontMetrics().height() + 6);
}

QTabBar::ButtonPosition TabStrip::closeSide() const {
    return ButtonPosition(style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, this));
}

QWidget* TabStrip::closeButton(int index) const {
    return tabButton(index, closeSide());
}

void TabStrip::removeCloseButton(int index) {
    // Fetched before the slot is cleared, since setTabButton hides the old button but does not
    // delete it.
    QWidget* button = closeButton(index);
    setTabButton(index, closeSide(), nullptr);
    delete button;
}

QString TabStrip::elidedText(int index) const {
    QStyleOptionTab option;
    // The base class fills in the text already elided to the tab's width.
    initStyleOption(&option, index);
    return option.text;
}

void TabStrip::tabInserted(int index) {
    QTabBar::tabInserted(index);
    if (QWidget* button = closeButton(index)) {
        // Small enough to sit inside the tab with the style's shift of the tabs behind.
        const int side = std::min(button->sizeHint().height(), rowHeight() - 4);
        button->setFixedSize(side, side);
        button->setAccessibleName(QStringLiteral("Закрыть"));
        button->setToolTip(QStringLiteral("Закрыть (Ctrl+W)"));
    }
}

void TabStrip::mouseReleaseEvent(QMouseEvent* event) {
    // Any other button gives -1 and is left to QTabBar, as is a middle click off the tabs.
    const int index = event->button() == Qt::MiddleButton ? tabAt(event->position().toPoint()) : -1;
    if (index >= 0) {
        event->accept();
        emit tabCloseRequested(index);
        return;
    }
    QTabBar::mouseReleaseEvent(event);
}
