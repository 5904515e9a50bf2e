// Item commands of the main window: add header/text/picture, move, delete and edit items. Each
// command changes the current section's item list and ListView's rows in the same step.
// Deleting a picture item releases its slot through ReleasePictureSlotIfUnreferenced(slot)
// (frmDesignUnit.h), after the item has been removed from SectionItems, so a slot shared with
// another item stays in use.
#include "designer/frmDesignUnit.h"

#include "designer/dialogs/frmPictureUnit.h"
#include "designer/dialogs/frmTextDialogUnit.h"
#include "designer/picturecommands.h"
#include "ui/doctext.h"
#include "ui/interaction.h"

#include <QTreeWidget>

using qorlith::docToUi;
using qorlith::uiToDoc;
using qorlith::designer::appendPictureSlot;
using qorlith::designer::slotSharedWithOthers;

namespace {

QString askHeader(QWidget* parent, const QString& prompt, const QString& defaultText) {
    return qorlith::interaction().inputBox(parent,
                                           {QStringLiteral("Ввод"), prompt, defaultText, 255});
}

// The designer's one text dialog; made here only if start-up has not made it.
TfrmTextDialog& textDialog(QWidget* owner) {
    if (!frmTextDialog)
        frmTextDialog = new TfrmTextDialog(owner);
    return *frmTextDialog;
}

// Appends an item to the current section and its row to ListView, and selects that row alone.
void appendItem(TfrmDesign& w, const DocumentItem& item, const QString& reference) {
    SectionItems[w.currentSection()].append(item);
    w.selectRow(w.appendRow(item.kind, item.caption, reference));
}

// Exchanges items a and b of the current section, in the model and in ListView.
void swapItems(TfrmDesign& w, int a, int b) {
    SectionItems[w.currentSection()].swapItemsAt(a, b);
    const ItemKind kind = w.rowKind(a);
    const DocText caption = w.rowCaption(a);
    const QString reference = w.rowReference(a);
    w.setRow(a, w.rowKind(b), w.rowCaption(b), w.rowReference(b));
    w.setRow(b, kind, caption, reference);
}

void setItemCaption(TfrmDesign& w, int row, const DocText& caption) {
    SectionItems[w.currentSection()][row].caption = caption;
    w.setRow(row, w.rowKind(row), caption, w.rowReference(row));
}

} // namespace

bool TfrmDesign::canAddItem() const {
    const int s = currentSection();
    return s >= 0 && s < SectionItems.size();
}

bool TfrmDesign::canMoveRowUp() const {
    return currentRow() > 0 && rowCount() >= 2;
}

bool TfrmDesign::canMoveRowDown() const {
    const int r = currentRow();
    return r >= 0 && r != rowCount() - 1 && rowCount() >= 2;
}

void TfrmDesign::cmdListAddHeaderClick() {
    const EditStep step(*this);
    if (!canAddItem())
        return;
    const QString header =
        askHeader(this, QStringLiteral("Введите содержимое заголовка"), QString());
    if (header.isEmpty())
        return;
    appendItem(*this, {ikHeader, uiToDoc(header), 0}, QString());
    SetModifiedTitle();
}

void TfrmDesign::cmdListAddTextClick() {
    const EditStep step(*this);
    if (!canAddItem())
        return;
    TfrmTextDialog& dialog = textDialog(this);
    dialog.setText(DocText());
    if (qorlith::interaction().execDialog(dialog) != 1)
        return;
    appendItem(*this, {ikText, dialog.text(), 0}, QString());
    SetModifiedTitle();
}

void TfrmDesign::cmdListAddPictureClick() {
    const EditStep step(*this);
    if (!canAddItem())
        return;
    TfrmPicture dialog(this);
    if (qorlith::interaction().execDialog(dialog) != 1)
        return;
    const qint32 slot = appendPictureSlot(dialog.picture());
    appendItem(*this, {ikPicture, dialog.caption(), slot}, QString::number(slot));
    SetModifiedTitle();
}

void TfrmDesign::cmdListMoveUpClick() {
    const EditStep step(*this);
    if (!canMoveRowUp())
        return;
    const int r = currentRow();
    swapItems(*this, r - 1, r);
    selectRow(r - 1);
    SetModifiedTitle();
}

void TfrmDesign::cmdListMoveDownClick() {
    const EditStep step(*this);
    if (!canMoveRowDown())
        return;
    const int r = currentRow();
    swapItems(*this, r, r + 1);
    selectRow(r + 1);
    SetModifiedTitle();
}

void TfrmDesign::cmdListDeleteClick() {
    const EditStep step(*this);
    const int r = currentRow();
    if (r < 0)
        return;
    const QString question =
        QStringLiteral("Вы действительно хотите удалить\n\r") + docToUi(rowCaption(r));
    if (qorlith::showMessage(this, question, QStringLiteral("Удаление"), qorlith::MsgIcon::Question,
                             qorlith::MsgButtons::YesNo) != qorlith::MsgAnswer::Yes)
        return;
    const bool picture = rowKind(r) == ikPicture;
    const qint32 slot = rowReference(r).toInt();
    SectionItems[currentSection()].removeAt(r);
    removeRow(r);
    if (picture)
        ReleasePictureSlotIfUnreferenced(slot);
    selectRow(-1);
    SetModifiedTitle();
}

void TfrmDesign::ListViewDblClick() {
    const EditStep step(*this);
    const int r = currentRow();
    if (r < 0)
        return;
    const int s = currentSection();
    const ItemKind kind = rowKind(r);
    if (kind == ikHeader) {
        // Cancel gives the caption back unchanged, which is written back like any answer.
        const QString header = askHeader(this, QStringLiteral("Введите новое содержимое заголовка"),
                                         docToUi(rowCaption(r)));
        if (header.isEmpty())
            return;
        setItemCaption(*this, r, uiToDoc(header));
    } else if (kind == ikText) {
        TfrmTextDialog& dialog = textDialog(this);
        dialog.setText(rowCaption(r));
        if (qorlith::interaction().execDialog(dialog) != 1)
            return;
        setItemCaption(*this, r, dialog.text());
    } else if (kind == ikPicture) {
        qint32 slot = rowReference(r).toInt();
        TfrmPicture dialog(this);
        dialog.setCaption(rowCaption(r));
        dialog.setPicture(Pictures.value(slot));
        dialog.setPictureLoaded(true);
        if (qorlith::interaction().execDialog(dialog) != 1)
            return;
        // A document read from a file may let two items show one slot: a new picture for this
        // item goes into a slot of its own rather than replacing the other item's.
        const bool slotExists = slot >= 0 && slot < Pictures.size();
        const bool changed =
            !dialog.picture().jpegData().sharesWith(Pictures.value(slot).jpegData());
        if (slotExists && !(changed && slotSharedWithOthers(slot, s, r)))
            Pictures[slot] = dialog.picture();
        else
            slot = appendPictureSlot(dialog.picture());
        SectionItems[s][r].caption = dialog.caption();
        SectionItems[s][r].pictureRef = slot;
        setRow(r, kind, dialog.caption(), QString::number(slot));
    }
    // Items of other kinds have no editor; the command still runs to its end.
    SetModifiedTitle();
}

void TfrmDesign::ListViewDropPictures(const QStringList& files) {
    qorlith::designer::PictureCommands::of(*this)->addFiles(files);
}
