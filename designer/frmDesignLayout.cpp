// The "Макет" pane of the main window: its button (F9) on the file toolbar, its splitter right of
// panelListClient, the state remembered across starts, and the pane following the document.
#include "designer/frmDesignUnit.h"

#include "designer/layoutpane.h"
#include "ui/app.h"
#include "ui/designsize.h"
#include "ui/recentdocuments.h"

#include <QKeySequence>
#include <QShortcut>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using qorlith::px120;

namespace {

const QString kShownKey = QStringLiteral("Designer/LayoutShown");
const QString kWidthKey = QStringLiteral("Designer/LayoutWidth");
// The share of the width right of SplitterV the pane takes when first shown.
constexpr double kFirstShare = 0.4;

// The test runner sets QORLITH_NO_RECENT for every test without a home of its own: the pane's
// state is then neither read from nor written to the user's settings.
bool remembers() {
    return !qEnvironmentVariableIsSet("QORLITH_NO_RECENT");
}

} // namespace

void TfrmDesign::createLayoutButton() {
    ToolBar->addSeparator();
    cmdFileLayout = new QToolButton(ToolBar);
    cmdFileLayout->setObjectName(QStringLiteral("cmdFileLayout"));
    cmdFileLayout->setCheckable(true);
    addToolButton(ToolBar, cmdFileLayout, ImageList1.value(5), "Макет", "F9",
                  &TfrmDesign::cmdFileLayoutClick);
    connect(new QShortcut(QKeySequence(Qt::Key_F9), this), &QShortcut::activated, cmdFileLayout,
            &QToolButton::click);
}

void TfrmDesign::createLayoutSplitter() {
    SplitterLayout = new QSplitter(Qt::Horizontal, SplitterV);
    SplitterLayout->setObjectName(QStringLiteral("SplitterLayout"));
    SplitterLayout->setHandleWidth(px120(8));
    SplitterLayout->setChildrenCollapsible(false);
    SplitterLayout->setOpaqueResize(true);
    SplitterLayout->setMinimumWidth(1);
    panelListClient = new QWidget(SplitterLayout);
    panelListClient->setObjectName(QStringLiteral("panelListClient"));
    panelListClient->setMinimumWidth(1);
    panelLayout = new qorlith::designer::LayoutPane(SplitterLayout);
    panelLayout->setMinimumWidth(px120(40));
    panelLayout->hide();
    SplitterLayout->addWidget(panelListClient);
    SplitterLayout->addWidget(panelLayout);
    SplitterLayout->setStretchFactor(0, 1);
    SplitterLayout->setStretchFactor(1, 1);
    SplitterV->addWidget(SplitterLayout);

    connect(SplitterLayout, &QSplitter::splitterMoved, this, [this] { rememberLayoutPane(); });
    connect(panelLayout, &qorlith::designer::LayoutPane::itemClicked, this, [this](int item) {
        selectRow(item);
        if (QTreeWidgetItem* row = ListView->topLevelItem(item))
            ListView->scrollToItem(row);
    });
    connect(panelLayout, &qorlith::designer::LayoutPane::itemActivated, this, [this](int item) {
        selectRow(item);
        qorlith::runReported([this] { ListViewDblClick(); });
    });
}

void TfrmDesign::restoreLayoutPane() {
    if (!remembers() || !qorlith::suiteSettings().value(kShownKey, false).toBool())
        return;
    // Its width is set once the splitter has its own: see layoutSplitterResized.
    layoutWidth_ = qorlith::suiteSettings().value(kWidthKey, 0).toInt();
    restoring_ = true;
    cmdFileLayout->setChecked(true);
    panelLayout->show();
    SplitterLayout->installEventFilter(this);
}

void TfrmDesign::layoutSplitterResized() {
    const int total = SplitterLayout->width();
    if (!restoring_ || total <= 1 || !isVisible())
        return;
    restoring_ = false;
    SplitterLayout->removeEventFilter(this);
    const int width = layoutWidth_ > 0 ? layoutWidth_ : qRound(total * kFirstShare);
    SplitterLayout->setSizes({total - width - SplitterLayout->handleWidth(), width});
    showLayout();
}

void TfrmDesign::cmdFileLayoutClick() {
    setLayoutShown(cmdFileLayout->isChecked());
}

void TfrmDesign::setLayoutShown(bool shown) {
    cmdFileLayout->setChecked(shown);
    if (shown == !panelLayout->isHidden())
        return;
    if (!shown) {
        rememberLayoutPane(); // its width, for the next showing
        panelLayout->hide();
        layoutWidth_ = panelLayout->width();
    } else {
        const int total = SplitterV->sizes().value(1); // set before the window is shown too
        int width = layoutWidth_;
        if (width <= 0 && remembers())
            width = qorlith::suiteSettings().value(kWidthKey, 0).toInt();
        if (width <= 0)
            width = qRound(total * kFirstShare);
        width =
            qBound(panelLayout->minimumWidth(), width,
                   qMax(panelLayout->minimumWidth(), total - SplitterLayout->handleWidth() - 1));
        panelLayout->show();
        SplitterLayout->setSizes({total - width - SplitterLayout->handleWidth(), width});
        showLayout();
    }
    if (remembers())
        qorlith::suiteSettings().setValue(kShownKey, shown);
}

void TfrmDesign::rememberLayoutPane() {
    if (panelLayout->isHidden())
        return;
    layoutWidth_ = panelLayout->width();
    if (remembers())
        qorlith::suiteSettings().setValue(kWidthKey, layoutWidth_);
}

void TfrmDesign::showLayout() {
    if (panelLayout)
        panelLayout->showSection(Document, currentSection());
}
