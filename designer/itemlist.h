#pragma once
// The designer's item list: one line per item, each row's text after the icon's slot (kept empty
// for kinds without an icon), and grid lines below every row, past the last one, and at the
// column's edge.
#include <QStyledItemDelegate>
#include <QTreeWidget>

namespace qorlith::designer {

// Draws the current row of a focused list with the two-tone focus mark along the inside of the
// row's visible part, in place of the style's thin one, clear of the `gridLine` pixels at the
// row's foot and right edge where the list draws grid lines. Every row keeps room for the mark
// around its icon and text, so the mark covers neither.
class ListRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ListRowDelegate(QObject* parent, int gridLine = 0);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int gridLine_;
};

// Shows the first line of a caption only, followed by "…" when more lines follow, and keeps
// the icon's slot on every row.
class ItemRowDelegate : public ListRowDelegate {
    Q_OBJECT
public:
    using ListRowDelegate::ListRowDelegate;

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
