#pragma once
// The viewer's main window: a menu, the strip of tabs and the MDI area holding one page per tab.
#include "core/picture.h"
#include "viewer/tabstrip.h"

#include <QList>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QMenu;
class QMenuBar;
class QMdiSubWindow;
class QScreen;
class TfrmArticles;
class TfrmPage;
class TfrmPictureView;

namespace qorlith {
class DocumentFollower;
class FindBar;
class FittedPicture;
class MdiClient;
class Presentation;
class RecentDocumentsMenu;
} // namespace qorlith

// The size a window designed `designed` (design pixels of 96 per inch) first opens at on a screen
// whose available area is `available`, its frame adding `frame`: the design size, cut to what fits.
QSize firstWindowSize(QSize designed, QSize available, QMargins frame);

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* parent = nullptr);
    ~TfrmMain() override;

    QMenuBar* mnuMain;
    QMenu* mnuFile;
    QAction* mnuFileOpen;
    qorlith::RecentDocumentsMenu* mnuFileRecent; // "Последние документы", read again on opening
    QAction* mnuFileExportPdf;                   // enabled while a document is loaded
    QAction* N1;
    QAction* mnuFileQuit;
    QMenu* mnuView;
    QAction* mnuViewFind;    // "Найти...": opens the find bar
    QAction* mnuViewPresent; // "Начать показ": from the contents
    QAction* mnuViewPresentCurrent; // "Показ с текущего раздела": from the section in front
    QMenu* mnuViewScreen; // "Экран показа": which screen shows the presentation
    QWidget* Panel1;
    TabStrip* TabControl;
    qorlith::FittedPicture* imgPreved; // hidden; only holds the bear picture
    QList<QMdiSubWindow*> Pages;       // entry i is the page of tab i
    qorlith::MdiClient* mdiClient;
    qorlith::FindBar* findBar;           // along the bottom, hidden until opened
    qorlith::DocumentFollower* follower; // reads the document again when its file changes
    // Picture windows are top-level windows of their own; the main window destroys them.
    QList<QPointer<TfrmPictureView>> PictureWindows;

    void FormCreate();
    void mnuFileOpenClick();
    // Opens `path` as File → Open does with that file chosen.
    void openDocumentFile(const QString& path);
    // Loads `path`; a document loaded enters the recent documents, a file that cannot be opened is
    // reported and leaves them. False when it was not loaded.
    bool loadDocumentFile(const QString& path);
    // Reads `path` into the model, reporting nothing, and follows its file once it is read: the
    // load of every open and every reload. False when it was not read.
    bool readDocument(const QString& path);
    void mnuFileExportPdfClick();
    void mnuFileQuitClick();
    void mnuViewPresentClick();
    void mnuViewPresentCurrentClick();
    void mnuViewFindClick();
    void TabControlChange(int index);
    void BuildContents();
    // Closes the section tab `index` and its page (Ctrl+W, Ctrl+F4, its close button, a middle
    // click). When it was in front, the tab to its left comes to the front. The contents tab stays.
    void closeSectionTab(int index);
    // Opens `menu` of the menu bar, as a click on its title does.
    void openMenu(QMenu* menu);

    // Brings the page of section `s` to the front and selects its tab; when the section has no
    // page yet, creates and builds one, captioned `t`, under a new tab titled after `t`.
    void showSectionPage(int s, const QString& t);
    // The page of the selected tab, or null before the first BuildContents.
    QMdiSubWindow* frontPage() const;
    // The page showing section `s`, or null when no tab shows it.
    TfrmPage* sectionPage(int s) const;
    // Brings the contents page to the front and selects its tab.
    void showContentsPage();
    // Builds `page`, a section page of a tab, again for section `s` (which no tab shows), retitles
    // its tab and brings it to the front.
    void reuseSectionPage(TfrmPage* page, int s);
    // Keeps a picture window until the main window goes, which destroys it.
    void keepPictureWindow(TfrmPictureView* window);
    // Starts the presentation from the contents or from the section whose tab is in front; does
    // nothing while one runs.
    void startPresentation(bool fromCurrentSection);
    // The presentation running, if any.
    qorlith::Presentation* presentation() const;
    // The screen a presentation goes to: the one picked in "Экран показа" while it is there, else
    // one without this window when there are several.
    QScreen* presentationScreen() const;
    // Sets the caption to `prefix` + the file-name part of the current document path.
    void setDocumentCaption(const QString& prefix);

protected:
    // One document dropped onto the window opens as File → Open does; anything else is refused.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    // Alt and a menu's letter opens that menu also under a Latin layout, by the letter's key.
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The builders of the window's parts, in the order the constructor calls them.
    void createMenus();
    void createFileMenu();
    void createViewMenu();
    void createClientArea();
    void createKeys();
    void connectTabs();
    // The hidden bear picture.
    void loadBear();

    // Export and presentation need a document.
    void enableDocumentCommands(bool on);
    // Appends a tab and selects it without running TabControlChange.
    void appendTab(const QString& title);
    // Titles tab `index` and its page after the section title `t`.
    void titleSectionTab(int index, const QString& t);
    void selectTab(int index);

    void fillScreenMenu();
    // Shows the section last presented, -1 for the contents.
    void presentationEnded(qsizetype section);

    bool selectingFromCode_ = false;
    QPointer<qorlith::Presentation> presentation_;
    QPointer<QScreen> chosenScreen_;
};

// The main window; the owner of every page and picture window.
extern TfrmMain* frmMain;
// The contents page made by the latest BuildContents.
extern TfrmArticles* frmArticles;
