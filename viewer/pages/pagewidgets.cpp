/*
 * Draws decoded pictures, scrolls the controls of a page and keeps pages filling the MDI area.
 * Controls lie in view coordinates, so their position plus the scroll bars' values gives their
 * place in the content; the scroll range is computed from that sum and has to be current before a
 * control can be scrolled to. Tab passes from the scroll area to its label list, which asks its
 * row source for the label to focus; the focus change then scrolls that label into view.
 */
#include "viewer/pages/pagewidgets.h"

#include "ui/fittedpicture.h"
#include "ui/uifont.h"
#include "viewer/pages/textlabel.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace qorlith {

QFont pageFont() {
    QFont font = uiFont();
    font.setPointSize(8);
    return font;
}

ImageControl::ImageControl(QWidget* parent, Mode mode) : QWidget(parent), mode_(mode) {
    connect(&ownDecode_, &PictureDecode::ready, this, qOverload<>(&QWidget::update));
}

// Only a shared decode is disconnected: the control's own was connected once, in the constructor,
// and would never be connected again. A shared decode is held by plain pointer and used at each
// paint, so it must live until another setPicture() replaces it.
void ImageControl::setPicture(const Picture& picture, PictureDecode* shared) {
    if (decode_ != &ownDecode_)
        disconnect(decode_, nullptr, this, nullptr);
    picture_ = picture;
    ownDecode_.reset();
    decode_ = shared ? shared : &ownDecode_;
    if (shared)
        connect(shared, &PictureDecode::ready, this, qOverload<>(&QWidget::update));
    update();
}

void ImageControl::paintEvent(QPaintEvent*) {
    const QSize target = mode_ == Natural ? picture_.uprightSize() : size();
    if (target.isEmpty())
        return;
    QImage image = decode_->pixels(picture_, target);
    if (image.isNull() && mode_ == Stretch)
        image = decode_->held();
    if (image.isNull())
        return;
    QPainter painter(this);
    // Held pixels may have the size of an earlier paint, so they are scaled to the target; pixels
    // of the right size are drawn as they are.
    if (image.size() == target)
        painter.drawImage(QPoint(0, 0), image);
    else
        painter.drawImage(QRect(QPoint(0, 0), target), image);
}

void ImageControl::mousePressEvent(QMouseEvent* event) {
    event->accept();
}

// ---- ScrollClient ----

ScrollClient::ScrollClient(QWidget* parent, QWidget* ownViewport) : QAbstractScrollArea(parent) {
    // Goes first, so that the background set below lands on the viewport that stays.
    if (ownViewport)
        setViewport(ownViewport);
    setFocusPolicy(Qt::ClickFocus);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // ensureVisible() reads a control's position relative to its parent, so only direct
        // children of the viewport qualify.
        if (now && now->parentWidget() == viewport())
            ensureVisible(now);
    });
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setBackgroundRole(QPalette::Base); // the content area's colour, white by default
    viewport()->setAutoFillBackground(true);
}

QList<QWidget*> ScrollClient::controls() const {
    return viewport()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

void ScrollClient::updateRange() {
    // Extents in content coordinates: the view position plus the current scroll position.
    const int dx = horizontalScrollBar()->value();
    const int dy = verticalScrollBar()->value();
    int right = extent_.width(), bottom = extent_.height();
    for (QWidget* w : controls()) {
        // isHidden() is true only for controls hidden themselves, so those of a page not yet shown
        // still count.
        if (w->isHidden())
            continue;
        // With the view scrolled down by 40, a control 600 high at y = -40 ends at 600 in the
        // content; in a view 400 high the bar then runs from 0 to 200.
        right = qMax(right, w->x() + w->width() + dx);
        bottom = qMax(bottom, w->y() + w->height() + dy);
    }
    const QSize view = viewport()->size();
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setPageStep(view.height());
    horizontalScrollBar()->setSingleStep(8);
    verticalScrollBar()->setSingleStep(8);
    horizontalScrollBar()->setRange(0, qMax(0, right - view.width()));
    verticalScrollBar()->setRange(0, qMax(0, bottom - view.height()));
}

QPoint ScrollClient::scrollPosition() const {
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void ScrollClient::ensureVisible(QWidget* control) {
    ensureVisible(control, control->rect());
}

void ScrollClient::ensureVisible(QWidget* control, const QRect& part) {
    const QRect r = part.translated(control->pos());
    const QSize view = viewport()->size();
    const auto bring = [](QScrollBar* bar, int start, int length, int viewLength) {
        // In a view 400 long, a start of -30 scrolls back by 30, and a part 40 long at 380 scrolls
        // on by 20. A part longer than the view is aligned at its start. The bar clamps the value
        // to its range.
        if (start < 0 || length > viewLength)
            bar->setValue(bar->value() + start);
        else if (start + length > viewLength)
            bar->setValue(bar->value() + start + length - viewLength);
    };
    bring(horizontalScrollBar(), r.x(), r.width(), view.width());
    bring(verticalScrollBar(), r.y(), r.height(), view.height());
}

void ScrollClient::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_Home) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event->modifiers() == Qt::NoModifier && event->key() == Qt::Key_End) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    } else {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    event->accept();
}

bool ScrollClient::focusNextPrevChild(bool next) {
    auto* list = qobject_cast<LabelList*>(viewport());
    // A label list that finds no row hands the request up to here; the focus test keeps the search
    // from running a second time.
    if (list && QApplication::focusWidget() == this && list->focusRow(next))
        return true;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void ScrollClient::scrollContentsBy(int dx, int dy) {
    // Moves the child controls along with the pixels, so receivers of scrolled() find them at
    // their new places.
    viewport()->scroll(dx, dy);
    emit scrolled();
}

void ScrollClient::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    emit resized();
}

void ScrollClient::mousePressEvent(QMouseEvent* event) {
    emit pressed(event->position().toPoint(), event->button());
}

// ---- LabelList ----

bool LabelList::focusRow(bool next) {
    const int count = source_ ? source_->rowCount() : 0;
    auto* focused = qobject_cast<TextLabel*>(QApplication::focusWidget());
    int at = focused && focused->parentWidget() == this ? source_->rowIndex(focused) : -1;
    // Starts just outside the rows, so that the first step lands on row 0 or on the last row.
    if (at < 0)
        at = next ? -1 : count;
    for (int step = 1; step <= count; ++step) {
        // Adding count before the second remainder keeps the index from going negative: of 5 rows,
        // one step back from row 0 gives -1, then 4. The last step returns to the focused row, so
        // a lone focusable row keeps the focus.
        const int i = ((at + (next ? step : -step)) % count + count) % count;
        if (!source_->rowTakesFocus(i))
            continue;
        TextLabel* label = source_->rowLabel(i);
        if (!label)
            return false;
        label->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

bool LabelList::focusNextPrevChild(bool next) {
    return focusRow(next) || QWidget::focusNextPrevChild(next);
}

// ---- MdiClient, PageWindow ----

MdiClient::MdiClient(QWidget* parent) : QMdiArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool MdiClient::viewportEvent(QEvent* event) {
    // Hidden pages are resized too, so each already has the right size when it is brought to the
    // front.
    if (event->type() == QEvent::Resize)
        for (QMdiSubWindow* page : subWindowList())
            page->setGeometry(viewport()->rect());
    return QMdiArea::viewportEvent(event);
}

PageWindow::PageWindow(QMdiArea* area, QWidget* viewport)
    : client_(new ScrollClient(nullptr, viewport)) {
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    setSystemMenu(nullptr);
    // The window takes ownership of the client area, which was made without a parent, and the MDI
    // area then takes the window.
    setWidget(client_);
    area->addSubWindow(this);
}

void PageWindow::showFilling() {
    QMdiArea* area = mdiArea();
    if (area)
        setGeometry(area->viewport()->rect());
    show();
    raise();
    if (area)
        area->setActiveSubWindow(this);
}

void PageWindow::closeEvent(QCloseEvent* event) {
    event->ignore();
}

} // namespace qorlith
