#include "itemlist.h"

#include <QPainter>
#include <QRegularExpression>

namespace qorlith::designer {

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
    setItemDelegate(new ItemRowDelegate(this));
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
