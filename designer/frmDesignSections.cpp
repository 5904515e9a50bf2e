// Section commands of the main window: create, rename, move up, move down and delete a section.
#include "designer/frmDesignUnit.h"

#include "ui/doctext.h"
#include "ui/interaction.h"

#include <QListWidget>
#include <QSignalBlocker>

using qorlith::docToUi;
using qorlith::uiToDoc;

namespace {

// The title prompt of create and rename; gives the default back when cancelled.
QString askSectionTitle(QWidget* parent, const QString& defaultText) {
    return qorlith::interaction().inputBox(
        parent,
        {QStringLiteral("Ввод"), QStringLiteral("Введите название раздела"), defaultText, 255});
}

} // namespace

// The default passed to the prompt is empty, so cancelling and entering nothing both give an empty
// title and end the command before the model changes.
void TfrmDesign::cmdSplashAddClick() {
    const EditStep step(*this);
    const QString title = askSectionTitle(this, QString());
    if (title.isEmpty())
        return;
    SectionTitles.append(uiToDoc(title));
    {
        // With its signals blocked, the list can't start a refresh while SectionTitles already has
        // the new section and SectionItems does not.
        const QSignalBlocker quiet(lstArticles1);
        lstArticles1->addItem(title);
    }
    selectSection(lstArticles1->count() - 1);
    // The new section needs its own empty item list at the same index before ShowSectionItems
    // reads it. With two sections present, the title, the list row and this entry all land at
    // index 2.
    SectionItems.append(QList<DocumentItem>());
    ShowSectionItems();
    SetModifiedTitle();
}

void TfrmDesign::lstArticles1DblClick() {
    const EditStep step(*this);
    const int i = currentSection();
    if (i < 0)
        return;
    const QString title = askSectionTitle(this, lstArticles1->item(i)->text());
    if (title.isEmpty())
        return;
    SectionTitles[i] = uiToDoc(title);
    lstArticles1->item(i)->setText(title);
    SetModifiedTitle();
}

namespace {

// Exchanges sections i and j in the model and in the list.
void swapSections(QListWidget* list, int i, int j) {
    // Titles and items are parallel lists, so both are exchanged together. The list rows stay
    // where they are and only swap texts, which leaves the selection at its old index for the
    // caller to move.
    SectionTitles.swapItemsAt(i, j);
    SectionItems.swapItemsAt(i, j);
    list->item(i)->setText(docToUi(SectionTitles.at(i)));
    list->item(j)->setText(docToUi(SectionTitles.at(j)));
}

} // namespace

bool TfrmDesign::canMoveSectionUp() const {
    return currentSection() > 0 && lstArticles1->count() >= 2;
}

bool TfrmDesign::canMoveSectionDown() const {
    const int i = currentSection();
    // The first test is needed because -1, no selection, would pass the second one. Of three
    // sections, index 2 equals 3 - 1 and can't move down.
    return i >= 0 && i != lstArticles1->count() - 1 && lstArticles1->count() >= 2;
}

void TfrmDesign::cmdSplashMoveUpClick() {
    const EditStep step(*this);
    if (!canMoveSectionUp())
        return;
    const int i = currentSection();
    swapSections(lstArticles1, i, i - 1);
    // The selection follows the moved section, whose items are the ones already shown, so ListView
    // is not refilled.
    selectSection(i - 1);
    SetModifiedTitle();
}

void TfrmDesign::cmdSplashMoveDownClick() {
    const EditStep step(*this);
    if (!canMoveSectionDown())
        return;
    const int i = currentSection();
    swapSections(lstArticles1, i, i + 1);
    selectSection(i + 1);
    SetModifiedTitle();
}

void TfrmDesign::cmdSplashDeleteClick() {
    const EditStep step(*this);
    const int i = currentSection();
    if (i < 0)
        return;
    const QString question =
        QStringLiteral("Вы действительно хотите удалить раздел\n\r") + docToUi(SectionTitles.at(i));
    if (qorlith::showMessage(this, question, QStringLiteral("Удаление"), qorlith::MsgIcon::Question,
                             qorlith::MsgButtons::YesNo) != qorlith::MsgAnswer::Yes)
        return;
    // The slots are collected now because the items naming them are gone after the removal below.
    QList<qint32> pictureSlots;
    for (const DocumentItem& item : SectionItems.at(i))
        if (item.kind == ikPicture)
            pictureSlots.append(item.pictureRef);
    // The items must leave the model before their slots are released, since
    // ReleasePictureSlotIfUnreferenced keeps a slot that it still finds in SectionItems. Two items
    // sharing slot 3 list it twice, and the second release merely repeats the first.
    SectionItems.removeAt(i);
    // A slot that an item of another section shares stays in use.
    for (qint32 slot : pictureSlots)
        ReleasePictureSlotIfUnreferenced(slot);
    SectionTitles.removeAt(i);
    {
        const QSignalBlocker quiet(lstArticles1);
        // takeItem hands the row over to the caller, so it is deleted here. Taking it can make a
        // neighbour current. Clearing the selection makes currentSection give -1, and
        // ShowSectionItems then leaves the item list empty.
        delete lstArticles1->takeItem(i);
        lstArticles1->clearSelection();
    }
    ShowSectionItems();
    SetModifiedTitle();
}
