#include "viewer/pages/textlabel.h"

#include "core/mnemonics.h"
#include "ui/contrast.h"
#include "ui/focusring.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace qorlith {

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
    return withoutMnemonics(linesWithMnemonics(contentsRect().width()));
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

// The size of lines as drawn, one blank where nothing would be drawn.
QSize boundsOfLines(QString lines, const QFont& font) {
    if (withoutMnemonics(lines).isEmpty())
        lines += QLatin1Char(' ');
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextExpandTabs;
    return QFontMetrics(font).boundingRect(QRect(0, 0, 1, 0), flags, lines).size();
}

} // namespace

// The text broken into lines: at every line break, and with word wrap on between words (at
// blanks only) wherever the next word would pass `width`. A word wider than `width` gets a line of
// its own.
QString TextLabel::linesWithMnemonics(int width) const {
    if (linesFor_ == width && !lines_.isNull())
        return lines_;
    linesFor_ = width;
    lines_ = breakLines(text_, font(), wordWrap_, width);
    return lines_;
}

QString TextLabel::breakLines(const QString& text, const QFont& font, bool wordWrap, int width) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (!wordWrap)
        return t;
    const QFontMetrics fm(font);
    QStringList lines;
    for (const QString& paragraph : t.split(QLatin1Char('\n'))) {
        // A paragraph that fits whole is one line: its words need not be tried one by one.
        if (!paragraph.contains(QLatin1Char(' ')) || lineWidth(fm, paragraph) <= width) {
            lines.append(paragraph);
            continue;
        }
        const QStringList words = paragraph.split(QLatin1Char(' '));
        QString line = words.first();
        const qsizetype firstLine = lines.size();
        for (qsizetype i = 1; i < words.size(); ++i) {
            const QString candidate = line + QLatin1Char(' ') + words[i];
            // The whole paragraph, measured above, does not fit.
            const bool whole = i == words.size() - 1 && lines.size() == firstLine;
            if (!whole && lineWidth(fm, candidate) <= width) {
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
    resize(boundsOfLines(linesWithMnemonics(contentsRect().width()), font())
               .grownBy(contentsMargins()));
}

QSize TextLabel::textBounds(const QString& text, const QFont& font, bool wordWrap, int width) {
    // A text of one line that fits, or is not wrapped, is measured once.
    if (!text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')) &&
        !withoutMnemonics(text).isEmpty()) {
        const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic | Qt::TextExpandTabs;
        const QSize line = QFontMetrics(font).boundingRect(QRect(0, 0, 1, 0), flags, text).size();
        if (!wordWrap || !text.contains(QLatin1Char(' ')) || line.width() <= width)
            return line;
    }
    return boundsOfLines(breakLines(text, font, wordWrap, width), font);
}

void TextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(fontColor());
    const QRect text = contentsRect();
    painter.drawText(text, drawFlags(), linesWithMnemonics(text.width()));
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
        painter.drawText(text, drawFlags(), linesWithMnemonics(text.width()));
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

} // namespace qorlith
