#pragma once
// The contents page: one clickable row per section over a stretched background. Only the rows in
// and near the view are made; the others are made as the view comes to them.
#include "viewer/pages/pagewidgets.h"
#include "viewer/pages/rowwindow.h"
#include "viewer/pages/textlabel.h"

#include <map>

class TfrmArticles : public qorlith::PageWindow, private qorlith::RowSource {
    Q_OBJECT
public:
    explicit TfrmArticles(QMdiArea* area);

    qorlith::ImageControl* Image1; // hidden; holds the row picture
    qorlith::ImageControl* imgBack;

    // One row per section title, then one layout pass.
    void Fill();
    void FormResize();
    void FormMouseDown(QPoint pos, Qt::MouseButton button);
    // Opens the page of the clicked label's section, or brings it back.
    void SectionLabelClick(qorlith::TextLabel* sender);
    // The row label of section `i` when it is made, or null.
    qorlith::TextLabel* sectionLabel(int i) const;
    // Scrolls row `i` into view and gives its label, or null when there is no such row.
    qorlith::TextLabel* revealRow(int i);
    // Opens section `s` as a click on its row does.
    void openSection(int s);
    void openSection(int s, const QString& title);
    // Marks characters of row `i`'s text (see TextLabel::setMark), also once the row is made
    // again; a length of 0 removes the mark.
    void markRow(int i, int offset, int length);
    // The number of rows, made or not.
    int rows() const { return rowCount_; }
    // Where row `i`'s picture lies, in content coordinates.
    QRect rowRect(int i) const;

private:
    struct Row {
        qorlith::ImageControl* picture;
        qorlith::TextLabel* label;
    };
    // Makes the rows in and near the view and drops the others, except a focused or kept one.
    void syncRows();
    Row makeRow(int i);
    void placeRow(const Row& row, int i) const;
    int rowLeft() const;
    // The row picture has come decoded: every row text gets the colour it lies on.
    void rowDecoded();
    void setRowColour(qorlith::TextLabel* label) const;

    int rowCount() const override { return rowCount_; }
    qorlith::TextLabel* rowLabel(int i) override;
    int rowIndex(const qorlith::TextLabel* label) const override;
    bool rowTakesFocus(int) const override { return true; }

    // The row picture decoded once for all rows, off the user-interface thread.
    qorlith::PictureDecode rowDecode_;
    QColor rowColour_; // its mean colour, invalid until it is decoded
    int rowCount_ = 0;
    std::map<int, Row> rows_; // the rows made, by section index
    qorlith::RowMark mark_;
    qorlith::KeptRows kept_;
};
