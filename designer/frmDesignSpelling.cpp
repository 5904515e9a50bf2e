// The document check from the main window ("Проверка орфографии...", F7): the window's lists
// follow the word shown, and each replacement is one step of the undo history.
#include "designer/designspelling.h"
#include "designer/frmDesignUnit.h"

#include "designer/dialogs/frmSpellingUnit.h"
#include "ui/doctext.h"

#include <QListWidget>
#include <QMenu>
#include <QTreeWidget>

using qorlith::designer::FieldEdit;
using qorlith::designer::SpellField;

namespace {

// Connects the document check to the window: the check asks for a field to be shown or edits to be
// applied, and this class carries that out on the lists and the model. It holds only a reference,
// so the window must outlive it.
class WindowSpelling final : public qorlith::designer::SpellingHost {
public:
    explicit WindowSpelling(TfrmDesign& window) : w_(window) {}

    void showField(SpellField field) override {
        // The rows are rebuilt only when the section changes; a further word in the same section
        // just moves the row selection.
        if (w_.currentSection() != field.section) {
            w_.selectSection(field.section);
            w_.ShowSectionItems();
        }
        // A section title has a negative item, which clears the row selection and finds no row to
        // scroll to below.
        w_.selectRow(field.item);
        if (QListWidgetItem* section = w_.lstArticles1->item(field.section))
            w_.lstArticles1->scrollToItem(section);
        if (QTreeWidgetItem* row = w_.ListView->topLevelItem(field.item))
            w_.ListView->scrollToItem(row);
    }

    void applyEdits(const QList<FieldEdit>& edits, SpellField focus) override {
        showField(focus); // where the step's undo shows it
        {
            // The inner block ends the step as soon as the model is edited, so all edits of one
            // call fall into a single step.
            const EditStep step(w_);
            qorlith::designer::applyEdits(Document, edits);
        }
        for (const FieldEdit& edit : edits) {
            const SpellField f = edit.field;
            // Titles are refreshed in whatever section they are, since the section list shows them
            // all. Captions are refreshed only in the current section; others are read from the
            // model when ShowSectionItems next fills the list.
            if (f.item < 0) {
                if (QListWidgetItem* section = w_.lstArticles1->item(f.section))
                    section->setText(qorlith::docToUi(SectionTitles.at(f.section)));
            } else if (f.section == w_.currentSection()) {
                // setRow overwrites everything stored in the row, so the unchanged kind and
                // reference are read back and passed in again.
                w_.setRow(f.item, w_.rowKind(f.item), SectionItems.at(f.section).at(f.item).caption,
                          w_.rowReference(f.item));
            }
        }
        w_.SetModifiedTitle();
    }

private:
    TfrmDesign& w_;
};

} // namespace

void TfrmDesign::cmdSpellingClick() {
    WindowSpelling host(*this);
    // Without a selection currentSection gives -1, which becomes section 0.
    qorlith::designer::checkDocumentSpelling(host, this, qMax(0, currentSection()));
}

// Must run after the picture commands have added their entries. A menu of A, separator, check, P,
// separator, Undo becomes A, P, separator, check, separator, Undo.
void placeSpellingEntries(TfrmDesign& window) {
    for (QMenu* menu : {window.PopupMenuSections, window.PopupMenuItems}) {
        QList<QAction*> entries = menu->actions();
        const qsizetype at = entries.indexOf(menu->findChild<QAction*>(
            menu == window.PopupMenuItems ? QStringLiteral("mnuListSpelling")
                                          : QStringLiteral("mnuSplashSpelling")));
        // An entry that isn't found gives -1. Such a menu, or one with no separator right above
        // the entry, is left as it is.
        if (at < 1 || !entries.at(at - 1)->isSeparator())
            continue;
        QAction* entry = entries.at(at);
        QAction* separator = entries.at(at - 1);
        // Removing an action from a menu does not delete it, so both can be inserted again.
        menu->removeAction(entry);
        menu->removeAction(separator);
        entries = menu->actions();
        // The actions are read anew because the removals shifted the indexes. If there were
        // nothing above Undo, value would give null and insertAction would append at the end.
        QAction* aboveUndo = entries.value(entries.indexOf(window.mnuEditUndo) - 1);
        menu->insertAction(aboveUndo, separator);
        menu->insertAction(aboveUndo, entry);
    }
}
