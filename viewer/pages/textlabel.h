#pragma once
// The text labels of the viewer's pages: headers, texts, picture captions and contents rows.
#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>

namespace qorlith {

// A text label drawn as plain text: "&" underlines the next character and is not drawn, "&&" draws
// one "&"; CR LF starts a new line. With self-sizing on it takes the size of its text, wrapped
// within its current width, whenever self-sizing is switched on or its text, font, colour or
// word wrap changes. Emits clicked() on a left-button click on its text's area.
//
// Its role, for assistive technology, is static text, a heading, a button, a link or a list item.
// A button, a link or a list item also takes focus from the keyboard (never from a click) and is
// activated by Enter, Return or Space as by a click; it keeps a margin around its text (its
// contents margins) where it draws the two-tone focus mark while it has focus, along its edge, and
// the padding between the mark and the text.
//
// The text is drawn in the palette's colour for the label's foreground role (the text colour on
// the page's base colour, unless the owner picks another role, such as the link colour), made to
// stand out by 4.5 : 1 from the background role's colour where the palette's own does not (some
// dark themes give links too dark a blue); or in a fixed colour once one is set, for text over a
// picture of the suite's own. The focus mark takes the background role's colour as what it
// surrounds.
class TextLabel : public QWidget {
    Q_OBJECT
public:
    explicit TextLabel(QWidget* parent);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // The text as drawn, broken into the lines drawn, without mnemonic marks.
    QString shownLines() const;
    // Where character `offset` of `shown` (this label's shownLines()) is drawn, in the label's
    // coordinates; empty for an offset out of range.
    QRect characterRect(const QString& shown, int offset) const;
    // Marks `length` characters of the shown lines from `offset` on, drawn in the palette's
    // highlight colours (a found text); a length of 0 removes the mark.
    void setMark(int offset, int length);
    int markOffset() const { return markOffset_; }
    int markLength() const { return markLength_; }
    // The part of the label the mark covers, in the label's coordinates.
    QRect markRect() const;
    QAccessible::Role role() const { return role_; }
    void setRole(QAccessible::Role role);
    bool isActivatable() const;
    // The room between the focus mark and the text, 0 by default: a label sized to its text
    // keeps its text clear of the mark with it.
    void setPadding(int pixels);
    // Does what a click does.
    void activate();
    bool wordWrap() const { return wordWrap_; }
    void setWordWrap(bool on);
    bool autoSize() const { return autoSize_; }
    void setAutoSize(bool on);
    // The colour the text is drawn in.
    QColor fontColor() const;
    void setFontColor(const QColor& color);
    Qt::Alignment alignment() const { return alignment_; }
    void setAlignment(Qt::Alignment alignment);
    // The size a self-sizing label of `text` in `font` takes within a text width of `width`,
    // without its contents margins: what it measures without being made.
    static QSize textBounds(const QString& text, const QFont& font, bool wordWrap, int width);

    // What the owner records in the label: a kind, an index and a never-shown hint.
    int kind = 0;
    int index = 0;
    QString hint;

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    // The second press of a double-click makes no second click.
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void updateMargins();
    void adjustBounds();
    int drawFlags() const;
    // The text with its marks, broken into the lines drawn within `width`.
    QString linesWithMnemonics(int width) const;
    static QString breakLines(const QString& text, const QFont& font, bool wordWrap, int width);

    QString text_;
    std::optional<QColor> color_;
    Qt::Alignment alignment_ = Qt::AlignLeft;
    bool wordWrap_ = false;
    bool autoSize_ = true;
    int padding_ = 0;
    bool pressed_ = false;
    int markOffset_ = 0;
    int markLength_ = 0;
    QAccessible::Role role_ = QAccessible::StaticText;
    mutable QString lines_; // the text broken into lines for the width linesFor_
    mutable int linesFor_ = -1;
};

} // namespace qorlith
