#pragma once
// A section page: one label per header, text and picture caption of a section, stacked. The
// rows' places are measured for the whole section; only the labels in and near the view are made,
// the others as the view comes to them.
#include "viewer/pages/pagewidgets.h"
#include "viewer/pages/rowwindow.h"
#include "viewer/pages/textlabel.h"

#include <map>
#include <vector>

class TfrmPage : public qorlith::PageWindow, private qorlith::RowSource {
    Q_OBJECT
public:
    explicit TfrmPage(QMdiArea* area);

    int SectionIndex = -1;

    // Measures the item rows of section SectionIndex and lays them out.
    void Build();
    // Drops the labels and builds the page again for section `s`, scrolled to its top.
    void Rebuild(int s);
    // The label of item `j` of the section when it is made, or null (also when the item has none).
    qorlith::TextLabel* itemLabel(int j) const;
    // Scrolls item `j`'s row into view and gives its label, or null when the item has none.
    qorlith::TextLabel* revealItem(int j);
    // Marks characters of item `j`'s label (see TextLabel::setMark), also once it is made again;
    // a length of 0 removes the mark.
    void markItem(int j, int offset, int length);
    // The number of labels the section has, made or not, and where label `i` lies (content
    // coordinates).
    int rows() const { return int(rows_.size()); }
    QRect rowRect(int i) const;
    void FormResize();
    // Opens a picture window for the clicked picture caption.
    void PictureLabelClick(qorlith::TextLabel* sender);

private:
    struct ItemRow {
        int item;   // the index in the section's items
        int kind;   // 1, 2 or 3
        int top;    // in content coordinates
        QSize size; // a picture caption's from its making; a header's or text's height
    };
    // The rows of the section's items with a label, their picture captions measured.
    void measureRows();
    // Re-measures headers and texts at `width` between the margins, unless they are measured at
    // it, and stacks every row.
    void stackRows(int width);
    // The client width the rows will have: less the vertical scroll bar's when it is not shown
    // yet and they will not fit in the view.
    int comingClientWidth() const;
    void syncRows();
    qorlith::TextLabel* makeLabel(int i);
    void placeLabel(qorlith::TextLabel* label, int i) const;
    int rowOfItem(int j) const;
    QString captionOf(int i) const;

    int rowCount() const override { return rows(); }
    qorlith::TextLabel* rowLabel(int i) override;
    int rowIndex(const qorlith::TextLabel* label) const override;
    bool rowTakesFocus(int i) const override;

    std::vector<ItemRow> rows_;
    int measuredAt_ = -1;                     // the width headers and texts are measured at
    std::map<int, qorlith::TextLabel*> made_; // by row
    qorlith::RowMark mark_;                   // by row
    qorlith::KeptRows kept_;
};
