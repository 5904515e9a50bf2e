#pragma once
// A section page: one label per header, text and picture caption of a section, stacked.
#include "viewer/pages/pagewidgets.h"
#include "viewer/pages/textlabel.h"

class TfrmPage : public qorlith::PageWindow {
    Q_OBJECT
public:
    explicit TfrmPage(QMdiArea* area);

    int SectionIndex = -1;

    // Creates the item labels of section SectionIndex and lays them out twice.
    void Build();
    // Drops the labels and builds the page again for section `s`, scrolled to its top.
    void Rebuild(int s);
    // The label of item `j` of the section, or null when the item has none.
    qorlith::TextLabel* itemLabel(int j) const;
    void FormResize();
    // Opens a picture window for the clicked picture caption.
    void PictureLabelClick(qorlith::TextLabel* sender);
};
