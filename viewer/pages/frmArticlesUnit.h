#pragma once
// The contents page: one clickable row per section over a stretched background.
#include "viewer/pages/pagewidgets.h"
#include "viewer/pages/textlabel.h"

class TfrmArticles : public qorlith::PageWindow {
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
    // The row label of section `i`, or null.
    qorlith::TextLabel* sectionLabel(int i) const;
    // Opens section `s` as a click on its row does.
    void openSection(int s);

private:
    // The row picture has come decoded: every row text gets the colour it lies on.
    void rowDecoded();
    void setRowColour(qorlith::TextLabel* label) const;

    // The row picture decoded once for all rows, off the user-interface thread.
    qorlith::PictureDecode rowDecode_;
    QColor rowColour_; // its mean colour, invalid until it is decoded
};
