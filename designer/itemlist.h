#pragma once
// The designer's item list: one line per item, each row's text after the icon's slot (kept empty
// for kinds without an icon), and grid lines below every row, past the last one, and at the
// column's edge.
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace qorlith::designer {

// Shows the first line of a caption only, followed by "…" when more lines follow, and keeps
// the icon's slot on every row.
class ItemRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

class ItemList : public QTreeWidget {
    Q_OBJECT
public:
    explicit ItemList(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace qorlith::designer
