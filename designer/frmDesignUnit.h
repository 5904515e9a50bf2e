#pragma once
// The designer's main window: the section list on the left, the items of the current section on
// the right, three toolbars, and the window title that carries the document's modified mark.
#include "core/authorlock.h"
#include "core/coreUnit.h"
#include "core/editHistory.h"
#include "core/fileio/fileidentity.h"
#include "designer/designjournal.h"
#include "designer/startdesigner.h"
#include "ui/interaction.h"
#include "ui/recentdocuments.h"

#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <span>

class QAbstractItemView;
class QAction;
class QFrame;
class QKeyEvent;
class QListWidget;
class QMenu;
class QMimeData;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;
class QWidget;
namespace qorlith::designer {
class LayoutPane;
}

class TfrmDesign : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmDesign(QWidget* parent = nullptr);
    ~TfrmDesign() override;

    // Controls.
    QToolBar* ToolBar = nullptr;
    QWidget* panelListLeft = nullptr;
    QSplitter* SplitterV = nullptr;
    QWidget* panelListClient = nullptr;
    QToolBar* tbrSplashArticles = nullptr;
    QListWidget* lstArticles1 = nullptr;
    QToolBar* tbrListClient = nullptr;
    // One column "FULLNAME", header hidden. Each row holds the item's caption (shown and as bytes),
    // its kind and its picture reference as decimal text (the row's hidden second value); use the
    // row helpers below rather than the roles directly.
    QTreeWidget* ListView = nullptr;

    // The file commands: the buttons of ToolBar, whose keys work on the whole window.
    QToolButton* cmdFileNew = nullptr;
    // Its drop-down arrow holds the recent documents.
    qorlith::RecentDocumentsButton* cmdFileOpen = nullptr;
    QToolButton* cmdFileSave = nullptr;
    QToolButton* cmdFileSaveAs = nullptr;
    QToolButton* cmdFileRun = nullptr;
    // Checkable, after a separator: shows or hides panelLayout (F9 too).
    QToolButton* cmdFileLayout = nullptr;
    // The live picture of the current section, right of panelListClient behind SplitterLayout (the
    // second panel of SplitterV); hidden until first shown, its state remembered across starts.
    QSplitter* SplitterLayout = nullptr;
    qorlith::designer::LayoutPane* panelLayout = nullptr;

    // The section commands, then the item commands. Each is a button on its list's toolbar and an
    // entry of its list's context menu, both made from one row of its list's command table.
    QToolButton* cmdSplashAdd = nullptr;
    QAction* mnuSplashAdd = nullptr;
    // Rename (F2) has an entry and a key but no button.
    QAction* mnuSplashRename = nullptr;
    QToolButton* cmdSplashMoveUp = nullptr;
    QAction* mnuSplashMoveUp = nullptr;
    QToolButton* cmdSplashMoveDown = nullptr;
    QAction* mnuSplashMoveDown = nullptr;
    QToolButton* cmdSplashDelete = nullptr;
    QAction* mnuSplashDelete = nullptr;
    QToolButton* cmdListAddHeader = nullptr;
    QAction* mnuListAddHeader = nullptr;
    QToolButton* cmdListAddText = nullptr;
    QAction* mnuListAddText = nullptr;
    QToolButton* cmdListAddPicture = nullptr;
    QAction* mnuListAddPicture = nullptr;
    QToolButton* cmdListMoveUp = nullptr;
    QAction* mnuListMoveUp = nullptr;
    QToolButton* cmdListMoveDown = nullptr;
    QAction* mnuListMoveDown = nullptr;
    QToolButton* cmdListDelete = nullptr;
    QAction* mnuListDelete = nullptr;
    // The context menus of the section list and the item list: each list's commands, then Undo and
    // Redo.
    QMenu* PopupMenuSections = nullptr;
    QMenu* PopupMenuItems = nullptr;
    // The menu Insert opens in the item list: the three add commands, with their buttons' texts.
    QMenu* PopupMenuAddItem = nullptr;

    // Icons of the file toolbar (5) and of the section and item toolbars and item kinds (7).
    QList<QIcon> ImageList1;
    QList<QIcon> ImageList2;

    QString BaseTitle;

    // Undo and redo: shortcuts of the whole window, and entries of both context menus.
    QAction* mnuEditUndo = nullptr;
    QAction* mnuEditRedo = nullptr;
    // The steps of the document's changes since it was loaded; see EditStep.
    qorlith::EditHistory History;

    // The conditions under which the section and item commands run.
    bool canAddItem() const;
    bool canMoveSectionUp() const;
    bool canMoveSectionDown() const;
    bool canMoveRowUp() const;
    bool canMoveRowDown() const;

    // The selected entry of lstArticles1 (the current section), -1 when none is selected.
    int currentSection() const;
    // The selected row of ListView (the current item), -1 when none is selected.
    int currentRow() const;
    int rowCount() const;

    // Row helpers keeping ListView's rows in the form ShowSectionItems gives them. `reference` is
    // the row's second value: decimal text for picture items, empty for headers and texts added
    // by the item commands.
    int appendRow(ItemKind kind, const DocText& caption, const QString& reference);
    void setRow(int row, ItemKind kind, const DocText& caption, const QString& reference);
    void removeRow(int row);
    // Makes `row` the only selected row (-1: none).
    void selectRow(int row);
    ItemKind rowKind(int row) const;
    DocText rowCaption(int row) const;
    QString rowReference(int row) const;

    // Selects entry `index` of lstArticles1 from code (-1: none) without running its click handler.
    void selectSection(int index);
    // Empties lstArticles1, lists SectionTitles, selects the first entry (if any) and shows its
    // items: the listing that follows every load attempt.
    void ListSections();

    // Where a toolbar button shows its focus mark: the button, but for a drop-down arrow.
    static QRect buttonFaceRect(const QToolButton* button);

public slots:
    void FormCreate();
    void FormResize();
    void SplitterVMoved();
    void lstArticles1Click();
    void lstArticles1DblClick();
    void ListViewDblClick();
    void ShowSectionItems();
    void SetCleanTitle();
    void SetModifiedTitle();
    bool IsModified() const;

    // Section commands.
    void cmdSplashAddClick();
    void cmdSplashMoveUpClick();
    void cmdSplashMoveDownClick();
    void cmdSplashDeleteClick();

    // Item commands.
    void cmdListAddHeaderClick();
    void cmdListAddTextClick();
    void cmdListAddPictureClick();
    void cmdListMoveUpClick();
    void cmdListMoveDownClick();
    void cmdListDeleteClick();
    // The document check: F7 anywhere, and the last entry of both lists' menus.
    void cmdSpellingClick();

    // File commands.
    void cmdFileNewClick();
    void cmdFileOpenClick();
    void cmdFileSaveClick();
    void cmdFileSaveAsClick();
    void cmdFileRunClick();
    void cmdFileLayoutClick();

    // Undo and redo.
    void mnuEditUndoClick();
    void mnuEditRedoClick();

    // Context menus at `pos` in the list's viewport.
    void lstArticles1ContextPopup(const QPoint& pos);
    void ListViewContextPopup(const QPoint& pos);
    // PopupMenuAddItem below the current row of ListView, its entries enabled as the commands
    // would run.
    void ListViewAddPopup();

public:
    // Shows or hides panelLayout (first shown: 40 % of the width right of SplitterV; then the width
    // it had), and remembers which.
    void setLayoutShown(bool shown);
    // The load or save just done made the present state the clean one (a load also forgets the
    // steps); the title shows it.
    void documentLoaded();
    void documentSaved();
    // Opens `path` as Open does with that file chosen: the save prompt first, then the load.
    void openDocumentFile(const QString& path);
    // After a load of `path` was tried: a document loaded enters the recent documents, a file that
    // could not be opened leaves them.
    void recordOpened(const QString& path, bool loaded);
    // Appends one picture item per file holding a picture, as one step (picturecommands.h); the
    // files that hold none are named in one box.
    void ListViewDropPictures(const QStringList& files);
    // Moves entry `from` of a list to place `to` by the moves up or down that take it there, as
    // one step.
    void lstArticles1DragMove(int from, int to);
    void ListViewDragMove(int from, int to);

    // The save prompt before the window closes; true lets it close.
    bool FormClose();
    // The document named at start: opened as Open opens a chosen file, without the save prompt.
    void openAtStart(const QString& path);
    // The mark this designer holds beside its document (see authorlock.h).
    const qorlith::AuthorLock& authorLock() const { return authorLock_; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    friend class EditStep;
    friend class DesignRecovery;
    // A slot that runs `handler` with its errors reported next to it, not unwound through Qt.
    std::function<void()> reported(void (TfrmDesign::*handler)());
    // The open command, from the prompt on; `chosen` stands for the open dialog when given.
    void openDocument(const std::optional<QString>& chosen);
    // The title after a step was undone or redone: the one of the clean state, or modified.
    void showHistoryTitle();
    void updateEditActions();
    qorlith::EditFocus editFocus() const;
    // Lists the document again after undo or redo and shows `focus` selected and in view.
    void showRestored(qorlith::EditFocus focus);
    // Empties lstArticles1 and lists SectionTitles in it, selecting nothing.
    void fillSectionList();
    void createEditActions();
    void createPopupMenus();
    // The data of a drag of `row` of `list` within that list.
    static QMimeData* rowDragData(const QAbstractItemView* list, int row);
    // A row drag started by the mouse in one of the two lists.
    bool startRowDrag(QObject* viewport, QEvent* event);
    // Whether a drag over the window may drop at `pos` (in the window).
    bool acceptsDrop(const QMimeData* data, const QPoint& pos) const;
    // A row dragged within its list: the list, the row and the row it lands on.
    struct RowDrop {
        QAbstractItemView* list;
        int from;
        int to;
    };
    std::optional<RowDrop> rowDropAt(const QMimeData* data, const QPoint& pos) const;
    // Outlines the row a dragged row would land on; with none, the outline goes.
    void showDropMark(const std::optional<RowDrop>& drop);
    void hideDropMark();

    int editDepth_ = 0;  // EditSteps alive
    QString cleanTitle_; // the title of the clean state
    QPoint dragStart_;   // where the left button went down in a list, for a row drag
    QObject* dragList_ = nullptr;
    QFrame* dropMark_ = nullptr; // the outline of showDropMark
    qorlith::AuthorLock authorLock_;
    QString agreedToTake_;  // the file whose live mark the user last agreed to take over
    DesignJournal journal_; // every step, undo and redo, written as it is made
    std::optional<qorlith::FileIdentity> fileAsKnown_; // as last loaded or saved; none: unknown

    // Save and Save As; true when the document was written.
    bool saveDocument();
    bool saveDocumentAs();
    // What Save and Save As share once the path is known: writes the document to `path`; once
    // written, the document bears that path, its state is the clean one and it enters the recent
    // documents. A failure is reported in a box. True when the document was written.
    bool saveDocumentTo(const QString& path, bool replaceOthersMark = true);
    // When another designer has the document at `path` open, the user's answer to whether to
    // take it all the same (open it, or replace it by Save As); none when no other designer has.
    enum class TakeBy { Open, Replace };
    std::optional<qorlith::MsgAnswer> askIfTaken(const QString& path, TakeBy by);
    bool mayOpen(const QString& path);
    // Whether Save may write over the file at CurrentDocumentPath: yes unless it changed since this
    // designer loaded or saved it and the user, asked, says No.
    bool mayOverwrite();
    // The document at `path` is this designer's now (loaded or saved, its file as `identity`
    // says): it bears the mark, moved from the document before. Another designer's live mark is
    // replaced only when `replaceOthers` (the user was asked); a Save leaves it.
    void adoptDocument(const QString& path, const std::optional<qorlith::FileIdentity>& identity,
                       bool replaceOthers = true);
    // The load of `path` as Open and the start do it, after the lock question; true when loaded.
    bool loadChosenDocument(const QString& path);
    void dockToolbars();
    // The pane: its button, its splitter holding panelListClient, its state from the settings,
    // its width remembered, and the current section shown in it.
    void createLayoutButton();
    void createLayoutSplitter();
    void restoreLayoutPane();
    void layoutSplitterResized();
    bool restoring_ = false; // shown at the start, its width not yet set
    void rememberLayoutPane();
    void showLayout();
    int layoutWidth_ = 0; // the pane's width when last shown

    // The keyboard (frmDesignKeys.cpp): each toolbar one Tab stop, its buttons reached by Left and
    // Right and marked while focused; the lists' keys; the Tab order.
    using Handler = void (TfrmDesign::*)();
    void createKeyboardAccess();
    QList<QToolBar*> toolbars() const;
    // A toolbar's buttons, left to right.
    static QList<QToolButton*> toolbarButtons(const QToolBar* bar);
    // The Tab order: the file toolbar, the section toolbar, the section list, the item toolbar,
    // the item list (a toolbar stands for all its buttons), then a pane right of the item panel.
    QList<QWidget*> tabStops() const;
    // Focuses `button` and makes it its toolbar's Tab stop.
    void focusToolbarButton(QToolButton* button);
    bool toolbarKeyPressed(QToolButton* button, const QKeyEvent& event);
    // The command `key` runs in `list` (lstArticles1 or ListView), null for none.
    Handler listKeyCommand(const QObject* list, QKeyCombination key) const;
    // A key press or keyboard context menu on a watched control; true when it ran a command.
    bool keyPressed(QObject* watched, QEvent* event);
    bool keyboardContextMenu(QObject* watched, QEvent* event);
    // The recent documents of the arrow of "Открыть", read again; nothing while there are none.
    void openRecentDocumentsMenu();

    // The controls, part by part: the file toolbar, the splitter and its two panels, the section
    // panel's toolbar and list, the item panel's toolbar and list, then what the window watches
    // and the file commands' keys.
    void createControls();
    void createFileToolbar();
    void createPanels();
    void createSectionPanel();
    void createItemPanel();
    void watchControls();
    // The Open button, with the recent documents on its arrow, kept in cmdFileOpen.
    QToolButton* createOpenButton(QToolBar* bar);

    // A section or item command, one row of its list's table (frmDesignControls.cpp): its button
    // on the list's toolbar, with the icon `icon` of ImageList2, the accessible name `tip` and the
    // tooltip `tip` followed by `keyName` when the command has a key; its entry in the list's
    // context menu, with its object name and text and the key shown beside it; and its key
    // `key` in the list. All three run `handler`. Where the tip alone ("Вверх") stands on both
    // toolbars, `describedByEntry` makes the entry's text the button's accessible description. A
    // row without a button has an entry and a key only; a row without a handler is a gap between
    // buttons and a separator between entries.
    struct ListCommand {
        QToolButton* TfrmDesign::*button;
        QAction* TfrmDesign::*entry;
        const char* entryName;
        int icon;
        const char* tip;
        const char* entryText;
        void (TfrmDesign::*handler)();
        bool describedByEntry = false;
        QKeyCombination key = {};
        const char* keyName = nullptr;
    };
    // The commands of the section list and of the item list: their toolbars left to right, their
    // context menus top to bottom.
    static std::span<const ListCommand> sectionCommands();
    static std::span<const ListCommand> itemCommands();
    // Adds the buttons of `commands` to `bar`.
    void addListButtons(QToolBar* bar, std::span<const ListCommand> commands);
    // Adds the entries of `commands` to `menu`, then Undo and Redo.
    void addMenuEntries(QMenu* menu, std::span<const ListCommand> commands);
    // Sets up `button`, adds it to `bar` and makes a click run `handler`.
    void addToolButton(QToolBar* bar, QToolButton* button, const QIcon& icon, const char* tip,
                       const char* keyName, void (TfrmDesign::*handler)());
};

extern TfrmDesign* frmDesign;

// Makes the command that runs while it lives one undo step: it keeps the document and the focus
// at its start and, at its end, records a step if the document changed. A command run inside
// another one (a drop's moves) joins the outer step.
class EditStep {
public:
    explicit EditStep(TfrmDesign& window);
    ~EditStep();
    EditStep(const EditStep&) = delete;
    EditStep& operator=(const EditStep&) = delete;

private:
    TfrmDesign& window_;
    DocumentModel before_;
    qorlith::EditFocus focus_;
};

// Releases picture slot `slot` (clears its in-use flag, empties the slot) unless an item of the
// document still references it. A document read from a file may hold two picture items sharing
// one slot; deleting one of them must not take the picture from the other. Call it after the
// deleted item or section has been removed from SectionItems. Out-of-range slots are ignored.
void ReleasePictureSlotIfUnreferenced(qint32 slot);
