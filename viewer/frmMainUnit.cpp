/*
 * Builds the viewer's main window and runs the life of its pages: loading a document, opening its
 * sections as tabs, and starting and ending a presentation. Pages and the tab strip are parallel
 * lists, so code that adds or removes an entry in one must do the same in the other, with the
 * contents page at index 0. A load goes through the follower into the shared document model, after
 * which BuildContents drops the old pages and makes a new contents page. Tab changes made by code
 * run under selectingFromCode_, so that only changes from elsewhere reach TabControlChange.
 */
#include "viewer/frmMainUnit.h"

#include "core/coreUnit.h"
#include "core/mnemonics.h"
#include "layout/pagelayout.h"
#include "ui/app.h"
#include "ui/doctext.h"
#include "ui/filedrop.h"
#include "ui/filenamepart.h"
#include "ui/fittedpicture.h"
#include "ui/interaction.h"
#include "ui/plaintext.h"
#include "ui/recentdocuments.h"
#include "ui/startfolders.h"
#include "viewer/export/pdfExportRunner.h"
#include "viewer/find/findbar.h"
#include "viewer/follow/documentfollower.h"
#include "viewer/follow/reloadbar.h"
#include "viewer/pages/accessibility.h"
#include "viewer/pages/frmArticlesUnit.h"
#include "viewer/pages/frmPageUnit.h"
#include "viewer/pages/pagewidgets.h"
#include "viewer/picture/frmPictureViewUnit.h"
#include "viewer/presentation/presentation.h"

#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

TfrmMain* frmMain = nullptr;
TfrmArticles* frmArticles = nullptr;

namespace {

// A section's tab title: at most 10 characters of the title, "..." after a cut.
QString shortTitle(const QString& t) {
    // A title of 10 characters stays whole; one of 11 becomes its first 10 and the dots, 13 in
    // all.
    return t.size() <= 10 ? t : t.left(10) + QStringLiteral("...");
}

} // namespace

// Q_INIT_RESOURCE declares an external function, so it has to be used outside any namespace; that
// is why this is a static function and not part of the unnamed namespace above.
static void initViewerResources() {
    Q_INIT_RESOURCE(viewer);
}

// With a frame of 4, 32, 4, 4, an available area of 640 × 480 leaves 632 × 444, and a design of
// 701 × 547 is cut to that; on a 1920 × 1080 area it stays whole. The lower bound of 1 × 1 keeps
// the result positive when the frame is larger than the area.
QSize firstWindowSize(QSize designed, QSize available, QMargins frame) {
    const QSize room = available.shrunkBy(frame);
    return designed.boundedTo(room.expandedTo(QSize(1, 1)));
}

// The order matters: the resources come before the icon and the picture that are read from them,
// the follower before createClientArea, which puts its bar into the layout, and the tab strip and
// MDI area before connectTabs, which connects to both.
TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    initViewerResources();
    qorlith::installViewerAccessibility();
    frmMain = this;
    createMenus();
    follower = new qorlith::DocumentFollower(this);
    createClientArea();
    createKeys();
    connectTabs();
    loadBear();
    setWindowIcon(QIcon(QStringLiteral(":/viewer/qorlithShow.png")));
    // The design size, unless the screen is smaller (a small screen, or a large scale): the frame
    // is not known before the window is shown, so room is left for a title bar.
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8;
    resize(firstWindowSize({701, 547}, screen()->availableGeometry().size(),
                           QMargins(4, titleBar, 4, 4)));
    setAcceptDrops(true);
    FormCreate();
}

// The reload bar (hidden) and the tab strip along the top, the MDI area and, hidden along the
// bottom, the find bar.
void TfrmMain::createClientArea() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(follower->bar());
    Panel1 = new QWidget(central);
    TabControl = new TabStrip(Panel1);
    Panel1->setFixedHeight(TabControl->rowHeight() + 6); // 26 for tabs 20 high
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(TabControl);
    panelLayout->addStretch(1);
    mdiClient = new qorlith::MdiClient(central);
    layout->addWidget(Panel1);
    layout->addWidget(mdiClient, 1);
    findBar = new qorlith::FindBar(this, central);
    findBar->hide();
    layout->addWidget(findBar);
    setCentralWidget(central);
}

void TfrmMain::connectTabs() {
    connect(TabControl, &QTabBar::tabCloseRequested, this, &TfrmMain::closeSectionTab);
    // QTabBar also emits currentChanged when code adds, removes or selects a tab. The flag filters
    // those out, since Pages may be out of step with the tabs at that moment and the calling code
    // shows the page itself.
    connect(TabControl, &QTabBar::currentChanged, this, [this](int index) {
        if (!selectingFromCode_)
            TabControlChange(index);
    });
    // Keeps the selected tab on the page in front when the MDI area switches pages itself.
    connect(mdiClient, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* page) {
        // The index is -1 for a null page, which Qt reports when no subwindow is active, and for a
        // page already taken out of Pages while it is being destroyed; the tab then stays as it
        // is.
        const int index = int(Pages.indexOf(page));
        if (index >= 0)
            selectTab(index);
    });
}

void TfrmMain::loadBear() {
    imgPreved = new qorlith::FittedPicture(this);
    imgPreved->setGeometry(16, 40, 25, 25);
    imgPreved->hide();
    QFile bear(QStringLiteral(":/viewer/preved.jpg"));
    if (bear.open(QIODevice::ReadOnly))
        imgPreved->setPicture(qorlith::Picture::fromJpeg(bear.readAll()));
}

// The presentation goes first, then the picture windows, which have no parent to destroy them.
// Both are held by QPointer, so one that is already gone reads as null and the delete does
// nothing.
TfrmMain::~TfrmMain() {
    delete presentation_.data();
    for (const QPointer<TfrmPictureView>& window : PictureWindows)
        delete window.data();
    // Pages go with the MDI area; forget them first so nothing looks them up meanwhile.
    Pages.clear();
    frmArticles = nullptr;
    // Cleared only while it still points here, so that destroying one window does not unset a
    // pointer to another.
    if (frmMain == this)
        frmMain = nullptr;
}

void TfrmMain::FormCreate() {
    setWindowTitle(QStringLiteral("ЦРХ"));
}

void TfrmMain::setDocumentCaption(const QString& prefix) {
    setWindowTitle(qorlith::plainTitle(prefix + qorlith::fileNamePart(CurrentDocumentPath)));
}

void TfrmMain::mnuFileOpenClick() {
    const auto path = qorlith::chooseDocumentToOpen(this);
    if (path)
        openDocumentFile(*path);
}

// The loader captures `path` by reference, so it may only run before load() returns.
bool TfrmMain::readDocument(const QString& path) {
    return follower->load(path, [&path] { return LoadDocument(path); });
}

// The recent list is refreshed after both outcomes, because a success adds an entry and a failure
// removes one.
bool TfrmMain::loadDocumentFile(const QString& path) {
    const bool loaded = readDocument(path);
    if (loaded) {
        qorlith::addRecentDocument(path);
    } else {
        qorlith::showOpenFailed(this);
        qorlith::removeRecentDocument(path);
    }
    mnuFileRecent->refresh();
    return loaded;
}

// The result of the load is not used here: the caption and the contents are rebuilt either way,
// from CurrentDocumentPath and the model as the load left them, not from `path`.
void TfrmMain::openDocumentFile(const QString& path) {
    loadDocumentFile(path);
    setDocumentCaption(QStringLiteral("ЦРХ - "));
    BuildContents();
}

void TfrmMain::mnuViewFindClick() {
    findBar->open();
}

void TfrmMain::mnuFileExportPdfClick() {
    ExportDocumentToPdf(this);
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (qorlith::droppedDocument(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

// The queued call holds its own copy of the path, as the local one is gone by the time it runs.
// With the window as its context, the call is dropped if the window is destroyed first.
void TfrmMain::dropEvent(QDropEvent* event) {
    const std::optional<QString> path = qorlith::droppedDocument(event->mimeData());
    if (!path) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // Opened after the drop has ended, so the program the file came from is not kept waiting.
    QMetaObject::invokeMethod(
        this,
        [this, file = *path] { qorlith::runReported([this, file] { openDocumentFile(file); }); },
        Qt::QueuedConnection);
}

// The index is -1 when the strip has no tabs. The cast is unchecked and relies on Pages holding
// nothing but PageWindow objects.
void TfrmMain::TabControlChange(int index) {
    if (index < 0 || index >= Pages.size())
        return;
    auto* page = static_cast<qorlith::PageWindow*>(Pages[index]);
    page->showFilling();
}

// Index 0 is refused along with -1, so the contents page always remains and there is a page left
// to show afterwards.
void TfrmMain::closeSectionTab(int index) {
    if (index <= 0 || index >= Pages.size())
        return;
    const int front = TabControl->currentIndex();
    // The page leaves Pages before its tab and the page itself go, so an activation signalled
    // during the delete looks up indexes that already match the remaining tabs.
    QMdiSubWindow* page = Pages.takeAt(index);
    selectingFromCode_ = true;
    TabControl->removeTab(index);
    selectingFromCode_ = false;
    delete page;
    // The new index counts after the removal. With tab 3 in front, closing 3 gives 2, closing 1
    // also gives 2 as the front page moves down by one, and closing 5 leaves 3.
    const int next = front == index ? index - 1 : front - (front > index ? 1 : 0);
    static_cast<qorlith::PageWindow*>(Pages[next])->showFilling();
    selectTab(next);
}

// Moves only the tab; callers show the page themselves. The flag is reset to false rather than
// restored, so calling this inside another guarded stretch would end that guard early.
void TfrmMain::selectTab(int index) {
    selectingFromCode_ = true;
    TabControl->setCurrentIndex(index);
    selectingFromCode_ = false;
}

void TfrmMain::appendTab(const QString& title) {
    selectingFromCode_ = true;
    TabControl->addTab(qorlith::escapeMnemonics(title)); // tab titles show no mnemonics
    TabControl->setCurrentIndex(TabControl->count() - 1);
    selectingFromCode_ = false;
}

// The search makes a section have at most one tab here. The cast gives null for the contents page,
// which is thereby passed over.
void TfrmMain::showSectionPage(int s, const QString& t) {
    for (qsizetype i = 0; i < Pages.size(); ++i) {
        auto* page = qobject_cast<TfrmPage*>(Pages[i]);
        if (page && page->SectionIndex == s) {
            page->showFilling();
            selectTab(int(i));
            return;
        }
    }
    auto* page = new TfrmPage(mdiClient);
    Pages.append(page);
    appendTab(shortTitle(t));
    // The tab shows at most 10 characters and the page no caption: the tooltip, which is also the
    // tab's accessible description, holds the whole title.
    TabControl->setTabToolTip(TabControl->count() - 1, t);
    page->setWindowTitle(qorlith::plainTitle(t));
    // Build() takes no argument, so the section number has to be set on the page before it is
    // called.
    page->SectionIndex = s;
    page->Build();
}

void TfrmMain::titleSectionTab(int index, const QString& t) {
    TabControl->setTabText(index, qorlith::escapeMnemonics(shortTitle(t))); // no mnemonics
    TabControl->setTabToolTip(index, t);
    Pages[index]->setWindowTitle(qorlith::plainTitle(t));
}

QMdiSubWindow* TfrmMain::frontPage() const {
    // The selected index is -1 with no tabs, and value() then returns null where operator[] would
    // be out of range.
    return Pages.value(TabControl->currentIndex());
}

TfrmPage* TfrmMain::sectionPage(int s) const {
    for (QMdiSubWindow* entry : Pages)
        if (auto* page = qobject_cast<TfrmPage*>(entry); page && page->SectionIndex == s)
            return page;
    return nullptr;
}

void TfrmMain::showContentsPage() {
    if (Pages.isEmpty())
        return;
    static_cast<qorlith::PageWindow*>(Pages.first())->showFilling();
    selectTab(0);
}

// Does nothing when the page no longer has a tab or `s` is outside the section titles. The tab
// keeps its index, so Pages needs no change.
void TfrmMain::reuseSectionPage(TfrmPage* page, int s) {
    const int index = int(Pages.indexOf(page));
    if (index < 0 || s < 0 || s >= SectionTitles.size())
        return;
    titleSectionTab(index, qorlith::docToUi(SectionTitles[s]));
    page->Rebuild(s);
    page->showFilling();
    selectTab(index);
}

void TfrmMain::keepPictureWindow(TfrmPictureView* window) {
    PictureWindows.append(window);
}

// Pages and frmArticles are cleared before the old pages are deleted, so nothing reached during
// the deletes finds a dying page. The subwindow list is a copy, unaffected by the MDI area losing
// its children.
void TfrmMain::BuildContents() {
    // Every MDI child goes; picture windows are top-level windows and stay.
    const QList<QMdiSubWindow*> old = mdiClient->subWindowList();
    Pages.clear();
    frmArticles = nullptr;
    for (QMdiSubWindow* page : old)
        delete page;
    selectingFromCode_ = true;
    while (TabControl->count() > 0)
        TabControl->removeTab(0);
    selectingFromCode_ = false;
    appendTab(QStringLiteral("Оглавление"));
    TabControl->removeCloseButton(0); // the contents stay
    enableDocumentCommands(!CurrentDocumentPath.isEmpty());
    frmArticles = new TfrmArticles(mdiClient);
    // Pages gets its entry before Fill() runs, so that it matches the single tab again by then.
    Pages = {frmArticles};
    frmArticles->Fill();
    findBar->documentChanged();
}

qorlith::Presentation* TfrmMain::presentation() const {
    return presentation_;
}

// With screens A and B and this window on A, the result is B unless a choice was made. A chosen
// screen that has been unplugged fails the test and the automatic choice applies again.
QScreen* TfrmMain::presentationScreen() const {
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (chosenScreen_ && screens.contains(chosenScreen_.data()))
        return chosenScreen_;
    // A projector beside a laptop: the screen this window is not on.
    for (QScreen* screen : screens) {
        if (screen != this->screen())
            return screen;
    }
    return screens.isEmpty() ? nullptr : screens.first();
}

void TfrmMain::startPresentation(bool fromCurrentSection) {
    if (presentation_ || CurrentDocumentPath.isEmpty())
        return;
    // -1 stands for the contents; it also remains when the tab in front is not a section page.
    qsizetype section = -1;
    if (fromCurrentSection) {
        const int index = TabControl->currentIndex();
        if (auto* page = index >= 0 && index < Pages.size() ? qobject_cast<TfrmPage*>(Pages[index])
                                                            : nullptr)
            section = page->SectionIndex;
    }
    presentation_ =
        new qorlith::Presentation(Document, qorlith::layout::documentName(CurrentDocumentPath),
                                  presentationScreen(), section);
    connect(presentation_, &qorlith::Presentation::finished, this,
            [this](qsizetype s) { presentationEnded(s); });
    presentation_->showFullScreen();
    presentation_->activateWindow();
    presentation_->setFocus();
}

// With 5 section titles, 0 to 4 are sections; -1 and anything from 5 up lead to the contents.
void TfrmMain::presentationEnded(qsizetype section) {
    activateWindow();
    if (section < 0 || section >= SectionTitles.size()) {
        if (!Pages.isEmpty()) {
            selectTab(0);
            // Called by hand because selectTab suppresses the tab signal that would otherwise show
            // the page.
            TabControlChange(0);
        }
        return;
    }
    for (qsizetype i = 0; i < Pages.size(); ++i) {
        auto* page = qobject_cast<TfrmPage*>(Pages[i]);
        if (page && page->SectionIndex == section) {
            page->showFilling();
            selectTab(int(i));
            return;
        }
    }
    // No tab shows the section, so it is opened through the contents page.
    if (frmArticles)
        frmArticles->openSection(int(section));
}
