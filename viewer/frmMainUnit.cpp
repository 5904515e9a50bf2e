#include "viewer/frmMainUnit.h"

#include "core/coreUnit.h"
#include "layout/pagelayout.h"
#include "ui/app.h"
#include "ui/filedrop.h"
#include "ui/fittedpicture.h"
#include "ui/interaction.h"
#include "ui/recentdocuments.h"
#include "ui/startfolders.h"
#include "ui/util.h"
#include "viewer/export/pdfExportRunner.h"
#include "viewer/find/findbar.h"
#include "viewer/pages/accessibility.h"
#include "viewer/pages/frmArticlesUnit.h"
#include "viewer/pages/frmPageUnit.h"
#include "viewer/pages/pagewidgets.h"
#include "viewer/physicalkeys.h"
#include "viewer/picture/frmPictureViewUnit.h"
#include "viewer/presentation/presentation.h"

#include <QActionGroup>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QStyleOptionTab>
#include <QTextDocument>
#include <QToolTip>
#include <QVBoxLayout>

TfrmMain* frmMain = nullptr;
TfrmArticles* frmArticles = nullptr;

namespace {

// A section's tab title: at most 10 characters of the title, "..." after a cut.
QString shortTitle(const QString& t) {
    return t.size() <= 10 ? t : t.left(10) + QStringLiteral("...");
}

} // namespace

static void initViewerResources() {
    Q_INIT_RESOURCE(viewer);
}

TabStrip::TabStrip(QWidget* parent) : QTabBar(parent) {
    setUsesScrollButtons(true);
    setExpanding(false);
    // A title too long for its tab keeps its start: it is cut on the right, never centred and
    // clipped on both sides.
    setElideMode(Qt::ElideRight);
    setDrawBase(true);
    setTabsClosable(true);
}

void TabStrip::selectNeighbour(int step) {
    if (count() > 0)
        setCurrentIndex(((currentIndex() + step) % count() + count()) % count());
}

bool TabStrip::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const int index = tabAt(help->pos());
        const QString tip = tabToolTip(index);
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), qorlith::plainToolTip(tip), this, tabRect(index));
        return true;
    }
    return QTabBar::event(event);
}

QSize TabStrip::tabSizeHint(int index) const {
    return {std::max(100, QTabBar::tabSizeHint(index).width()), rowHeight()};
}

int TabStrip::rowHeight() const {
    return std::max(20, fontMetrics().height() + 6);
}

QTabBar::ButtonPosition TabStrip::closeSide() const {
    return ButtonPosition(style()->styleHint(QStyle::SH_TabBar_CloseButtonPosition, nullptr, this));
}

QWidget* TabStrip::closeButton(int index) const {
    return tabButton(index, closeSide());
}

void TabStrip::removeCloseButton(int index) {
    QWidget* button = closeButton(index);
    setTabButton(index, closeSide(), nullptr);
    delete button;
}

QString TabStrip::shownText(int index) const {
    QStyleOptionTab option;
    initStyleOption(&option, index);
    return option.text;
}

void TabStrip::tabInserted(int index) {
    QTabBar::tabInserted(index);
    if (QWidget* button = closeButton(index)) {
        // Small enough to sit inside the tab with the style's shift of the tabs behind.
        const int side = std::min(button->sizeHint().height(), rowHeight() - 4);
        button->setFixedSize(side, side);
        button->setAccessibleName(QStringLiteral("Закрыть"));
        button->setToolTip(QStringLiteral("Закрыть (Ctrl+W)"));
    }
}

void TabStrip::mouseReleaseEvent(QMouseEvent* event) {
    const int index = event->button() == Qt::MiddleButton ? tabAt(event->position().toPoint()) : -1;
    if (index >= 0) {
        event->accept();
        emit tabCloseRequested(index);
        return;
    }
    QTabBar::mouseReleaseEvent(event);
}

QSize firstWindowSize(QSize designed, QSize available, QMargins frame) {
    const QSize room = available.shrunkBy(frame);
    return designed.boundedTo(room.expandedTo(QSize(1, 1)));
}

TfrmMain::TfrmMain(QWidget* parent) : QMainWindow(parent) {
    initViewerResources();
    qorlith::installViewerAccessibility();
    frmMain = this;

    mnuMain = menuBar();
    mnuFile = mnuMain->addMenu(QStringLiteral("&Файл"));
    mnuFileOpen = mnuFile->addAction(QStringLiteral("&Открыть"));
    mnuFileRecent = new qorlith::RecentDocumentsMenu(
        [this](const QString& path) {
            qorlith::runReported([this, path] { openDocumentFile(path); });
        },
        mnuFile);
    mnuFileRecent->setTitle(QStringLiteral("&Последние документы"));
    // The list makes its entries anew on each refresh; its last entry gets its letter each time.
    const auto letterClear = [this] {
        mnuFileRecent->clearAction()->setText(QStringLiteral("&Очистить список"));
    };
    letterClear();
    connect(mnuFileRecent, &qorlith::RecentDocumentsMenu::refreshed, this, letterClear);
    mnuFile->addMenu(mnuFileRecent);
    // The other program may have changed the list since it was last shown.
    connect(mnuFile, &QMenu::aboutToShow, mnuFileRecent, &qorlith::RecentDocumentsMenu::refresh);
    mnuFileExportPdf = mnuFile->addAction(QStringLiteral("&Экспорт в PDF..."));
    mnuFileExportPdf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    mnuFileExportPdf->setEnabled(false);
    N1 = mnuFile->addSeparator();
    mnuFileQuit = mnuFile->addAction(QStringLiteral("&Выход"));
    mnuFileOpen->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    mnuFileQuit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(mnuFileOpen, &QAction::triggered, this,
            [this] { qorlith::runReported([this] { mnuFileOpenClick(); }); });
    connect(mnuFileExportPdf, &QAction::triggered, this,
            [this] { qorlith::runReported([this] { mnuFileExportPdfClick(); }); });
    connect(mnuFileQuit, &QAction::triggered, this, [this] { mnuFileQuitClick(); });
    mnuView = mnuMain->addMenu(QStringLiteral("&Вид"));
    mnuViewPresent = mnuView->addAction(QStringLiteral("Начать &показ"));
    mnuViewPresent->setShortcut(QKeySequence(Qt::Key_F5));
    mnuViewPresentCurrent = mnuView->addAction(QStringLiteral("Показ с &текущего раздела"));
    mnuViewPresentCurrent->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F5));
    mnuViewScreen = mnuView->addMenu(QStringLiteral("&Экран показа"));
    mnuView->addSeparator();
    mnuViewFind = mnuView->addAction(QStringLiteral("&Найти..."));
    mnuViewFind->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    for (QAction* action : {mnuViewPresent, mnuViewPresentCurrent})
        action->setEnabled(false);
    connect(mnuViewPresent, &QAction::triggered, this,
            [this] { qorlith::runReported([this] { startPresentation(false); }); });
    connect(mnuViewPresentCurrent, &QAction::triggered, this,
            [this] { qorlith::runReported([this] { startPresentation(true); }); });
    connect(mnuView, &QMenu::aboutToShow, this, &TfrmMain::fillScreenMenu);
    fillScreenMenu();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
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
    connect(mnuViewFind, &QAction::triggered, findBar, &qorlith::FindBar::open);
    // The usual keys for the next and the previous tab, anywhere in the window.
    const std::pair<QKeySequence, int> tabKeys[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_Tab), 1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), -1},
        {QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1},
    };
    for (const auto& [sequence, step] : tabKeys)
        connect(new QShortcut(sequence, this), &QShortcut::activated, this,
                [this, step = step] { TabControl->selectNeighbour(step); });
    addCloseAndMenuKeys();
    connect(TabControl, &QTabBar::tabCloseRequested, this, &TfrmMain::closeSectionTab);
    connect(TabControl, &QTabBar::currentChanged, this, [this](int index) {
        if (!selectingFromCode_)
            TabControlChange(index);
    });
    // Keeps the selected tab on the page in front when the MDI area switches pages itself.
    connect(mdiClient, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* page) {
        const int index = int(Pages.indexOf(page));
        if (index >= 0)
            selectTab(index);
    });

    imgPreved = new qorlith::FittedPicture(this);
    imgPreved->setGeometry(16, 40, 25, 25);
    imgPreved->hide();
    QFile bear(QStringLiteral(":/viewer/preved.jpg"));
    if (bear.open(QIODevice::ReadOnly))
        imgPreved->setPicture(qorlith::Picture::fromJpeg(bear.readAll()));

    setWindowIcon(QIcon(QStringLiteral(":/viewer/qorlithShow.png")));
    // The design size, unless the screen is smaller (a small screen, or a large scale): the frame
    // is not known before the window is shown, so room is left for a title bar.
    const int titleBar = style()->pixelMetric(QStyle::PM_TitleBarHeight) + 8;
    resize(firstWindowSize({701, 547}, screen()->availableGeometry().size(),
                           QMargins(4, titleBar, 4, 4)));
    setAcceptDrops(true);
    FormCreate();
}

TfrmMain::~TfrmMain() {
    delete presentation_.data();
    for (const QPointer<TfrmPictureView>& window : PictureWindows)
        delete window.data();
    // Pages go with the MDI area; forget them first so nothing looks them up meanwhile.
    Pages.clear();
    frmArticles = nullptr;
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

bool TfrmMain::loadDocumentFile(const QString& path) {
    const bool loaded = LoadDocument(path);
    if (loaded) {
        qorlith::addRecentDocument(path);
    } else {
        qorlith::showOpenFailed(this);
        qorlith::removeRecentDocument(path);
    }
    mnuFileRecent->refresh();
    return loaded;
}

void TfrmMain::openDocumentFile(const QString& path) {
    loadDocumentFile(path);
    setDocumentCaption(QStringLiteral("ЦРХ - "));
    BuildContents();
}

void TfrmMain::mnuFileExportPdfClick() {
    ExportDocumentToPdf(this);
}

void TfrmMain::addCloseAndMenuKeys() {
    for (const QKeySequence& sequence :
         {QKeySequence(Qt::CTRL | Qt::Key_W), QKeySequence(Qt::CTRL | Qt::Key_F4)})
        connect(new QShortcut(sequence, this), &QShortcut::activated, this,
                [this] { closeSectionTab(TabControl->currentIndex()); });
    connect(new QShortcut(QKeySequence(Qt::Key_F10), this), &QShortcut::activated, this, [this] {
        if (!presentation_)
            openMenu(mnuFile);
    });
}

void TfrmMain::openMenu(QMenu* menu) {
    mnuMain->setActiveAction(menu->menuAction());
}

void TfrmMain::keyPressEvent(QKeyEvent* event) {
    if ((event->modifiers() & ~Qt::KeypadModifier) == Qt::AltModifier) {
        for (QMenu* menu : {mnuFile, mnuView}) {
            const QKeySequence mnemonic = QKeySequence::mnemonic(menu->title());
            const qorlith::PhysicalKey* key =
                mnemonic.isEmpty() ? nullptr : qorlith::physicalKey(mnemonic[0].key());
            if (key && qorlith::isPhysicalKey(*event, *key)) {
                event->accept();
                openMenu(menu);
                return;
            }
        }
    }
    QMainWindow::keyPressEvent(event);
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* event) {
    if (qorlith::droppedDocument(event->mimeData()))
        event->acceptProposedAction();
    else
        event->ignore();
}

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

void TfrmMain::mnuFileQuitClick() {
    close();
}

void TfrmMain::TabControlChange(int index) {
    if (index < 0 || index >= Pages.size())
        return;
    auto* page = static_cast<qorlith::PageWindow*>(Pages[index]);
    page->showFilling();
}

void TfrmMain::closeSectionTab(int index) {
    if (index <= 0 || index >= Pages.size())
        return;
    const int front = TabControl->currentIndex();
    QMdiSubWindow* page = Pages.takeAt(index);
    selectingFromCode_ = true;
    TabControl->removeTab(index);
    selectingFromCode_ = false;
    delete page;
    const int next = front == index ? index - 1 : front - (front > index ? 1 : 0);
    static_cast<qorlith::PageWindow*>(Pages[next])->showFilling();
    selectTab(next);
}

void TfrmMain::selectTab(int index) {
    selectingFromCode_ = true;
    TabControl->setCurrentIndex(index);
    selectingFromCode_ = false;
}

void TfrmMain::appendTab(const QString& title) {
    selectingFromCode_ = true;
    QString shown = title;
    shown.replace(QLatin1Char('&'), QStringLiteral("&&")); // tab titles show no mnemonics
    TabControl->addTab(shown);
    TabControl->setCurrentIndex(TabControl->count() - 1);
    selectingFromCode_ = false;
}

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
    page->SectionIndex = s;
    page->Build();
}

void TfrmMain::titleSectionTab(int index, const QString& t) {
    QString shown = shortTitle(t);
    shown.replace(QLatin1Char('&'), QStringLiteral("&&")); // tab titles show no mnemonics
    TabControl->setTabText(index, shown);
    TabControl->setTabToolTip(index, t);
    Pages[index]->setWindowTitle(qorlith::plainTitle(t));
}

QMdiSubWindow* TfrmMain::frontPage() const {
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
    mnuFileExportPdf->setEnabled(!CurrentDocumentPath.isEmpty());
    mnuViewPresent->setEnabled(!CurrentDocumentPath.isEmpty());
    mnuViewPresentCurrent->setEnabled(!CurrentDocumentPath.isEmpty());
    frmArticles = new TfrmArticles(mdiClient);
    Pages = {frmArticles};
    frmArticles->Fill();
    findBar->documentChanged();
}

qorlith::Presentation* TfrmMain::presentation() const {
    return presentation_;
}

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

void TfrmMain::fillScreenMenu() {
    mnuViewScreen->clear();
    const QList<QScreen*> screens = QGuiApplication::screens();
    // With one screen there is nothing to pick: the entry stays, disabled.
    mnuViewScreen->setEnabled(screens.size() > 1);
    QScreen* current = presentationScreen();
    auto* group = new QActionGroup(mnuViewScreen);
    for (qsizetype i = 0; i < screens.size(); ++i) {
        QScreen* screen = screens[i];
        const QSize size = screen->size();
        QString name = screen->name();
        name.replace(QLatin1Char('&'), QStringLiteral("&&")); // a name shows as it is
        // The screen's number is its letter.
        QAction* action = mnuViewScreen->addAction(QStringLiteral("&%1: %2 (%3 × %4)")
                                                       .arg(i + 1)
                                                       .arg(name)
                                                       .arg(size.width())
                                                       .arg(size.height()));
        action->setCheckable(true);
        action->setChecked(screen == current);
        action->setActionGroup(group);
        connect(action, &QAction::triggered, this,
                [this, target = QPointer<QScreen>(screen)] { chosenScreen_ = target; });
    }
}

void TfrmMain::startPresentation(bool fromCurrentSection) {
    if (presentation_ || CurrentDocumentPath.isEmpty())
        return;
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

void TfrmMain::presentationEnded(qsizetype section) {
    activateWindow();
    if (section < 0 || section >= SectionTitles.size()) {
        if (!Pages.isEmpty()) {
            selectTab(0);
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
    if (frmArticles)
        frmArticles->openSection(int(section));
}
