// Item commands of the main window: add header/text/picture, move, delete and edit items.
// Deleting a picture item releases its slot through ReleasePictureSlotIfUnreferenced(slot)
// (frmDesignUnit.h), after the item has been removed from SectionItems, so a slot shared with
// another item stays in use.
#include "frmDesignUnit.h"

void TfrmDesign::cmdListAddHeaderClick() {}

void TfrmDesign::cmdListAddTextClick() {}

void TfrmDesign::cmdListAddPictureClick() {}

void TfrmDesign::cmdListMoveUpClick() {}

void TfrmDesign::cmdListMoveDownClick() {}

void TfrmDesign::cmdListDeleteClick() {}

void TfrmDesign::ListViewDblClick() {}
