// Undo and redo of the main window: the steps recorded around every command that changes the
// document, the window's Undo and Redo with their keys, and the title that follows the steps.
#include "designer/frmDesignUnit.h"

#include "ui/app.h"

#include <QAction>
#include <QListWidget>
#include <QSignalBlocker>
#include <QTreeWidget>

using qorlith::EditFocus;

// Takes the document and focus as they are before the command runs, for the destructor to compare
// with what the command left. Commands build it first, so even one cancelled in its dialog ends in
// the destructor.
EditStep::EditStep(TfrmDesign& window)
    : window_(window), before_(Document), focus_(window.editFocus()) {
    ++window_.editDepth_;
}

EditStep::~EditStep() {
    // Only the outermost step records. Dragging row 4 to row 1 runs cmdListMoveUpClick three times
    // inside ListViewDragMove's own step, so the depth goes between 1 and 2 and one Undo takes
    // back the whole drag.
    if (--window_.editDepth_ > 0)
        return;
    // An exception leaving a destructor would end the program.
    try {
        const EditFocus focusAfter = window_.editFocus();
        if (window_.History.record(before_, Document, focus_, focusAfter)) {
            window_.journal_.recorded(before_, Document, focus_, focusAfter);
            window_.updateEditActions();
        }
    } catch (...) {
        window_.journal_.discard();
        // Out of memory: a history that misses a step must not take anything back.
        window_.History.loseSteps();
        window_.updateEditActions();
    }
    qorlith::runReported([this] { window_.showLayout(); }); // the pane follows every step
}

void TfrmDesign::createEditActions() {
    mnuEditUndo = new QAction(QStringLiteral("Отменить"), this);
    mnuEditUndo->setObjectName(QStringLiteral("mnuEditUndo"));
    mnuEditUndo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    mnuEditRedo = new QAction(QStringLiteral("Повторить"), this);
    mnuEditRedo->setObjectName(QStringLiteral("mnuEditRedo"));
    mnuEditRedo->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    const std::pair<QAction*, void (TfrmDesign::*)()> actions[] = {
        {mnuEditUndo, &TfrmDesign::mnuEditUndoClick},
        {mnuEditRedo, &TfrmDesign::mnuEditRedoClick},
    };
    for (const auto& [action, handler] : actions) {
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action); // the keys work anywhere in the window
        connect(action, &QAction::triggered, this, reported(handler));
    }
    updateEditActions();
}

// Both actions must exist by now, so createEditActions has to run before the first documentLoaded
// or documentSaved.
void TfrmDesign::updateEditActions() {
    mnuEditUndo->setEnabled(History.canUndo());
    mnuEditRedo->setEnabled(History.canRedo());
}

EditFocus TfrmDesign::editFocus() const {
    return {currentSection(), currentRow()};
}

void TfrmDesign::mnuEditUndoClick() {
    // Undo changes Document in place, so the journal needs this copy for its other side. No
    // EditStep here: it would record the undo as a new edit.
    const DocumentModel before = Document;
    if (const std::optional<EditFocus> focus = History.undo(Document)) {
        journal_.moved(-1, before, Document);
        showRestored(*focus);
    }
}

void TfrmDesign::mnuEditRedoClick() {
    const DocumentModel before = Document;
    if (const std::optional<EditFocus> focus = History.redo(Document)) {
        journal_.moved(+1, before, Document);
        showRestored(*focus);
    }
}

// The order matters: the sections are refilled before one is selected, and its items are listed
// before a row among them can be.
void TfrmDesign::showRestored(EditFocus focus) {
    fillSectionList();
    selectSection(focus.section);
    ShowSectionItems();
    selectRow(focus.row);
    if (QListWidgetItem* section = lstArticles1->item(focus.section))
        lstArticles1->scrollToItem(section);
    if (QTreeWidgetItem* row = focus.row >= 0 ? ListView->topLevelItem(focus.row) : nullptr)
        ListView->scrollToItem(row);
    showHistoryTitle();
    updateEditActions();
}

// Undoing back to the saved state brings the clean title back.
void TfrmDesign::showHistoryTitle() {
    if (History.isClean())
        setWindowTitle(cleanTitle_);
    else
        SetModifiedTitle();
}

// Cleared first, so that the clean mark falls on the empty history and Undo cannot reach into the
// previous document.
void TfrmDesign::documentLoaded() {
    History.clear();
    documentSaved();
}

// Callers run SetCleanTitle first, as the window title is kept here as the clean one. Steps stay
// undoable after a save.
void TfrmDesign::documentSaved() {
    journal_.begin(CurrentDocumentPath, Document);
    History.markClean();
    cleanTitle_ = windowTitle();
    updateEditActions();
}
