#include "viewer/pages/pagewidgets.h"

#include "ui/contrast.h"
#include "ui/fittedpicture.h"
#include "ui/focusring.h"
#include "ui/util.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace qorlith {

QFont pageFont() {
    QFont font = uiFont();
    font.setPointSize(8);
    return font;
}

QString withoutMnemonics(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (++i == text.size())
                break;
        }
        out.append(text[i]);
    }
    return out;
}

// ---- TextLabel ----

TextLabel::TextLabel(QWidget* parent) : QWidget(parent) {
    adjustBounds();
}

void TextLabel::setText(const QString& text) {
    if (text == text_)
        return;
    text_ = text;
    lines_ = QString();
    adjustBounds();
    update();
    if (QAccessible::isActive()) {
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

QString TextLabel::shownLines() const {
    return withoutMnemonics(shownText(contentsRect().width()));
}

QRect TextLabel::characterRect(const QString& shown, int offset) const {
    if (offset < 0 || offset >= shown.size())
        return {};
    // Measured in fractions of a pixel, as the lines are laid out when drawn, and rounded last.
    const QFontMetricsF fm(font());
    const int lineStart =
        offset == 0 ? 0 : int(shown.lastIndexOf(QLatin1Char('\n'), offset - 1)) + 1;
    qsizetype lineEnd = shown.indexOf(QLatin1Char('\n'), offset);
    if (lineEnd < 0)
        lineEnd = shown.size();
    const QString line = shown.mid(lineStart, lineEnd - lineStart);
    const int row = int(shown.left(lineStart).count(QLatin1Char('\n')));
    const QRect text = contentsRect();
    const qreal free = text.width() - fm.horizontalAdvance(line);
    qreal left = 0;
    if (alignment_ & Qt::AlignRight)
        left = free;
    else if (alignment_ & Qt::AlignHCenter)
        left = free / 2;
    left += fm.horizontalAdvance(line.left(offset - lineStart));
    const qreal right = left + fm.horizontalAdvance(shown[offset]);
    const int top = qRound(row * fm.lineSpacing());
    return QRect(qRound(left), top, qRound(right) - qRound(left), qRound(fm.height()))
        .translated(text.topLeft());
}

void TextLabel::setMark(int offset, int length) {
    markOffset_ = offset;
    markLength_ = qMax(0, length);
    update();
}

QRect TextLabel::markRect() const {
    const QString shown = shownLines();
    QRect r;
    for (int i = markOffset_; i < markOffset_ + markLength_; ++i)
        r |= characterRect(shown, i);
    return r;
}

void TextLabel::setRole(QAccessible::Role role) {
    role_ = role;
    setFocusPolicy(isActivatable() ? Qt::TabFocus : Qt::NoFocus);
    updateMargins();
}

void TextLabel::setPadding(int pixels) {
    padding_ = pixels;
    updateMargins();
}

// The room for the focus mark is added around the text, which keeps its own room.
void TextLabel::updateMargins() {
    const QMargins before = contentsMargins();
    const int room = isActivatable() ? kFocusMarkWidth + padding_ : 0;
    setContentsMargins(room, room, room, room);
    resize(size().grownBy(contentsMargins() - before));
    adjustBounds();
}

bool TextLabel::isActivatable() const {
    return role_ == QAccessible::Button || role_ == QAccessible::Link ||
           role_ == QAccessible::ListItem;
}

void TextLabel::activate() {
    emit clicked();
}

void TextLabel::setWordWrap(bool on) {
    if (on == wordWrap_)
        return;
    wordWrap_ = on;
    lines_ = QString();
    adjustBounds();
    update();
}

void TextLabel::setAutoSize(bool on) {
    if (on == autoSize_)
        return;
    autoSize_ = on;
    adjustBounds();
}

QColor TextLabel::fontColor() const {
    // Measured as drawn in the label's font: small type never paints a pixel fully in its colour.
    return color_ ? *color_
                  : readableAsDrawn(palette().color(foregroundRole()),
                                    palette().color(backgroundRole()), font(), devicePixelRatioF());
}

void TextLabel::setFontColor(const QColor& color) {
    color_ = color;
    adjustBounds(); // the colour belongs to the font: a change re-measures like any font change
    update();
}

void TextLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

int TextLabel::drawFlags() const {
    return int(alignment_) | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextExpandTabs;
}

namespace {

int lineWidth(const QFontMetrics& fm, const QString& line) {
    return fm.boundingRect(QRect(), Qt::AlignLeft | Qt::TextShowMnemonic | Qt::TextExpandTabs, line)
        .width();
}

} // namespace

// The text broken into lines: at every line break, and with word wrap on between words (at
// blanks only) wherever the next word would pass `width`. A word wider than `width` gets a line of
// its own.
QString TextLabel::shownText(int width) const {
    if (linesFor_ == width && !lines_.isNull())
        return lines_;
    linesFor_ = width;
    lines_ = breakLines(width);
    return lines_;
}

QString TextLabel::breakLines(int width) const {
    QString t = text_;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!wordWrap_)
        return t;
    const QFontMetrics fm(font());
    QStringList lines;
    for (const QString& paragraph : t.split(QLatin1Char('\n'))) {
        const QStringList words = paragraph.split(QLatin1Char(' '));
        QString line = words.first();
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString candidate = line + QLatin1Char(' ') + words[i];
            if (lineWidth(fm, candidate) <= width) {
                line = candidate;
            } else {
                lines.append(line);
                line = words[i];
            }
        }
        lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

// Takes the size of the text wrapped within the current width, plus the contents margins: the
// height of all lines and the width of the widest (a word wider than the width widens the label).
// No text measures one blank.
void TextLabel::adjustBounds() {
    if (!autoSize_)
        return;
    QString t = shownText(contentsRect().width());
    if (t.isEmpty() || t == QLatin1String("&"))
        t += QLatin1Char(' ');
    const QFontMetrics fm(font());
    const int flags = (drawFlags() & ~int(Qt::AlignHorizontal_Mask)) | Qt::AlignLeft;
    const QRect r = fm.boundingRect(QRect(0, 0, 1, 0), flags, t);
    resize(r.size().grownBy(contentsMargins()));
}

void TextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(fontColor());
    const QRect text = contentsRect();
    painter.drawText(text, drawFlags(), shownText(text.width()));
    if (markLength_ > 0) {
        // The marked characters: the highlight behind them, and the same text drawn again over
        // it, clipped to them, in the highlight's text colour.
        const QString shown = shownLines();
        QRegion marked;
        for (int i = markOffset_; i < markOffset_ + markLength_; ++i)
            if (i < shown.size() && shown[i] != QLatin1Char('\n'))
                marked += characterRect(shown, i);
        painter.save();
        painter.setClipRegion(marked);
        painter.fillRect(rect(), palette().color(QPalette::Highlight));
        painter.setPen(palette().color(QPalette::HighlightedText));
        painter.drawText(text, drawFlags(), shownText(text.width()));
        painter.restore();
    }
    if (hasFocus())
        paintFocusRing(painter, rect(), palette().color(backgroundRole()));
}

void TextLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        lines_ = QString();
        adjustBounds();
    }
    QWidget::changeEvent(event);
}

// A press on the margin kept for the focus mark goes on to the page.
void TextLabel::mousePressEvent(QMouseEvent* event) {
    if (!contentsRect().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    pressed_ = event->button() == Qt::LeftButton;
    event->accept();
}

void TextLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed_ && event->button() == Qt::LeftButton &&
                       contentsRect().contains(event->position().toPoint());
    pressed_ = false;
    event->accept();
    if (click)
        emit clicked();
}

// A double-click arrives as press, release, press, double-click, release: only the first
// release is a click.
void TextLabel::mouseDoubleClickEvent(QMouseEvent* event) {
    pressed_ = false;
    event->accept();
}

void TextLabel::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (isActivatable() && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        if (!event->isAutoRepeat()) // a key held down activates once
            activate();
        return;
    }
    QWidget::keyPressEvent(event); // the page scrolls on the keys a label leaves
}

void TextLabel::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void TextLabel::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

// ---- ImageControl ----

ImageControl::ImageControl(QWidget* parent, Mode mode) : QWidget(parent), mode_(mode) {
    connect(&ownDecode_, &PictureDecode::ready, this, qOverload<>(&QWidget::update));
}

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
    if (ownViewport)
        setViewport(ownViewport);
    setFocusPolicy(Qt::ClickFocus);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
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
    int right = 0, bottom = 0;
    for (QWidget* w : controls()) {
        if (w->isHidden())
            continue;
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

void ScrollClient::ensureVisible(QWidget* control) {
    ensureVisible(control, control->rect());
}

void ScrollClient::ensureVisible(QWidget* control, const QRect& part) {
    const QRect r = part.translated(control->pos());
    const QSize view = viewport()->size();
    const auto bring = [](QScrollBar* bar, int start, int length, int viewLength) {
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

void ScrollClient::scrollContentsBy(int dx, int dy) {
    viewport()->scroll(dx, dy);
}

void ScrollClient::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    emit resized();
}

void ScrollClient::mousePressEvent(QMouseEvent* event) {
    emit pressed(event->position().toPoint(), event->button());
}

// ---- MdiClient, PageWindow ----

MdiClient::MdiClient(QWidget* parent) : QMdiArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

bool MdiClient::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Resize)
        for (QMdiSubWindow* page : subWindowList())
            page->setGeometry(viewport()->rect());
    return QMdiArea::viewportEvent(event);
}

PageWindow::PageWindow(QMdiArea* area, QWidget* viewport)
    : client_(new ScrollClient(nullptr, viewport)) {
    setWindowFlags(Qt::SubWindow | Qt::FramelessWindowHint);
    setSystemMenu(nullptr);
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
