#include "designer/itemlist.h"

#include "ui/focusring.h"

#include <QApplication>
#include <QPainter>
#include <QRegularExpression>

namespace qorlith::designer {

namespace {

// The room kept on either side of a row's icon and text: the focus mark's, and a little space.
constexpr int kSide = kFocusMarkWidth + 2;

} // namespace

ListRowDelegate::ListRowDelegate(QObject* parent, int gridLine)
    : QStyledItemDelegate(parent), gridLine_(gridLine) {}

void ListRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
    QStyleOptionViewItem plain(option);
    initStyleOption(&plain, index);
    plain.state &= ~QStyle::State_HasFocus;
    // The row's background over its whole width, then its icon and text clear of the mark's room.
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &plain, painter, widget);
    plain.rect.adjust(kSide, 0, -kSide - gridLine_, -gridLine_);
    style->drawControl(QStyle::CE_ItemViewItem, &plain, painter, widget);
    if (!(option.state & QStyle::State_HasFocus))
        return;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : option.state & QStyle::State_Active   ? QPalette::Active
                                                                               : QPalette::Inactive;
    const QColor row = option.palette.color(
        group, option.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Base);
    QRect ring = option.rect.adjusted(0, 0, -gridLine_, -gridLine_);
    // A row wider than the list is marked where it is seen.
    if (const auto* view = qobject_cast<const QAbstractItemView*>(widget))
        ring &= view->viewport()->rect();
    paintFocusRing(*painter, ring, row);
}

QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    const int content =
        qMax(opt.fontMetrics.height(),
             opt.features & QStyleOptionViewItem::HasDecoration ? opt.decorationSize.height() : 0);
    const QSize hint = QStyledItemDelegate::sizeHint(option, index);
    return QSize(hint.width() + 2 * kSide + gridLine_,
                 qMax(hint.height(), content + 2 * kFocusMarkWidth) + gridLine_);
}

void ItemRowDelegate::initStyleOption(QStyleOptionViewItem* option,
                                      const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    static const QRegularExpression lineBreak(QStringLiteral("[\r\n]"));
    const qsizetype lineEnd = option->text.indexOf(lineBreak);
    if (lineEnd >= 0)
        option->text = option->text.left(lineEnd) + QChar(0x2026);
    // A null icon draws nothing but still takes its room, so every row's text starts alike.
    option->features |= QStyleOptionViewItem::HasDecoration;
    if (!option->decorationSize.isValid())
        if (const auto* view = qobject_cast<const QAbstractItemView*>(option->widget))
            option->decorationSize = view->iconSize();
}

ItemList::ItemList(QWidget* parent) : QTreeWidget(parent) {
    setItemDelegate(new ItemRowDelegate(this, 1)); // the grid lines are one pixel wide
}

void ItemList::paintEvent(QPaintEvent* event) {
    QTreeWidget::paintEvent(event);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QColor grid =
        QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
    QPainter painter(viewport());
    painter.setPen(grid);
    const int edge = columnViewportPosition(0) + columnWidth(0) - 1;
    const int height = viewport()->height();
    if (topLevelItemCount() > 0) {
        // Rows are alike in height: lines at the foot of each, continued below the last one.
        const QRect first = visualItemRect(topLevelItem(0));
        const int pitch = first.height();
        if (pitch > 0) {
            int y = first.bottom();
            while (y < 0)
                y += pitch;
            for (; y < height; y += pitch)
                painter.drawLine(0, y, edge, y);
        }
    }
    painter.drawLine(edge, 0, edge, height - 1);
}

} // namespace qorlith::designer
