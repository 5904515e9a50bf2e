#pragma once
// The building blocks of the viewer's pages: a plain-text label that can size itself to its text,
// a picture control, the scrolling client area of a page and the MDI window a page lives in.
#include "core/picture.h"
#include "ui/picturedecode.h"

#include <QAbstractScrollArea>
#include <QAccessible>
#include <QColor>
#include <QFont>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>
#include <optional>

namespace qorlith {

// The font of the contents and section pages: the programs' shared UI font at 8 points.
QFont pageFont();

// The text as a label draws it: a single "&" is not drawn and "&&" draws one "&".
QString withoutMnemonics(const QString& text);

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
    QString shownText(int width) const;
    QString breakLines(int width) const;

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

// A picture control: draws its picture at its natural size from the top-left corner, or stretched
// over the whole control. The pixels are decoded off the user-interface thread; until they come
// it draws nothing (a stretched picture: its pixels of the size before, stretched). It takes every
// mouse press, so presses do not reach the page beneath.
class ImageControl : public QWidget {
    Q_OBJECT
public:
    enum Mode { Natural, Stretch };
    ImageControl(QWidget* parent, Mode mode);
    // `shared`, when given, decodes the pixels instead of the control's own decode: controls
    // that show one picture at one size share them.
    void setPicture(const Picture& picture, PictureDecode* shared = nullptr);
    const Picture& picture() const { return picture_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    Picture picture_;
    Mode mode_;
    PictureDecode ownDecode_;
    PictureDecode* decode_ = &ownDecode_;
};

// The client area of a page. Its controls are children of the viewport placed in view
// coordinates; scrolling moves them all. The scroll range follows the visible controls' extent,
// so the bars appear when controls reach beyond the client area. The wheel scrolls, and so do
// Up, Down, Page Up, Page Down, Home and End. A control that takes focus is scrolled into view.
// Clicks and page changes give the area focus, but Tab moves only through its controls.
class ScrollClient : public QAbstractScrollArea {
    Q_OBJECT
public:
    // `ownViewport`, when given, takes the place of the plain widget the controls lie on.
    explicit ScrollClient(QWidget* parent = nullptr, QWidget* ownViewport = nullptr);
    // Recomputes the scroll range from the visible controls.
    void updateRange();
    QList<QWidget*> controls() const;
    // Scrolls as little as needed to bring `control` fully into view (its top-left corner when it
    // is larger than the view).
    void ensureVisible(QWidget* control);
    // The same for the part `part` of `control`, in the control's coordinates.
    void ensureVisible(QWidget* control, const QRect& part);

signals:
    void resized();
    void pressed(QPoint pos, Qt::MouseButton button);

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The MDI area of the main window: keeps every page filling it.
class MdiClient : public QMdiArea {
    Q_OBJECT
public:
    explicit MdiClient(QWidget* parent = nullptr);

protected:
    bool viewportEvent(QEvent* event) override;
};

// The client area of a page whose activatable text labels form a list, in their order among its
// children, for assistive technology: a screen reader tells each one's place in the list. The
// list is named by the widget's accessible name.
class LabelList : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
};

// An MDI child that always fills the MDI area, has neither frame nor title bar buttons and cannot
// be closed by the user: only the main window removes pages, by destroying them.
class PageWindow : public QMdiSubWindow {
    Q_OBJECT
public:
    // Adds the page to `area`; `viewport`, when given, is the client area's own (see ScrollClient).
    explicit PageWindow(QMdiArea* area, QWidget* viewport = nullptr);
    ScrollClient* client() const { return client_; }
    // Fills the MDI area, shows the page and brings it to the front.
    void showFilling();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    ScrollClient* client_;
};

} // namespace qorlith
