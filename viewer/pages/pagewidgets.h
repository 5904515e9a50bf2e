#pragma once
// The building blocks of the viewer's pages (their text labels in textlabel.h): a picture control,
// the scrolling client area of a page and the MDI window a page lives in.
#include "core/picture.h"
#include "ui/picturedecode.h"

#include <QAbstractScrollArea>
#include <QFont>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWidget>

namespace qorlith {

// The font of the contents and section pages: the programs' shared UI font at 8 points.
QFont pageFont();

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
    // Recomputes the scroll range from the visible controls and the content's extent.
    void updateRange();
    // The extent, in content coordinates, of what the page holds beyond the controls made: a
    // page makes only the controls in and near the view.
    void setContentExtent(QSize extent) { extent_ = extent; }
    // The top-left corner of the view in content coordinates.
    QPoint scrollPosition() const;
    QList<QWidget*> controls() const;
    // Scrolls as little as needed to bring `control` fully into view (its top-left corner when it
    // is larger than the view).
    void ensureVisible(QWidget* control);
    // The same for the part `part` of `control`, in the control's coordinates.
    void ensureVisible(QWidget* control, const QRect& part);

signals:
    void resized();
    void pressed(QPoint pos, Qt::MouseButton button);
    // The view has moved over the content.
    void scrolled();

protected:
    void scrollContentsBy(int dx, int dy) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Tab from the area itself goes to its first row, Shift+Tab to its last.
    bool focusNextPrevChild(bool next) override;

private:
    QSize extent_;
};

// The MDI area of the main window: keeps every page filling it.
class MdiClient : public QMdiArea {
    Q_OBJECT
public:
    explicit MdiClient(QWidget* parent = nullptr);

protected:
    bool viewportEvent(QEvent* event) override;
};

class TextLabel;

// The rows of a page, made or not: what its client area tells assistive technology and where
// Tab goes. A page makes the labels of the rows in and near the view only.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    // The label of row `i`, made (where it lies, out of view perhaps) when it was not.
    virtual TextLabel* rowLabel(int i) = 0;
    // The row `label` shows, or -1.
    virtual int rowIndex(const TextLabel* label) const = 0;
    // Whether row `i`'s label takes focus from the keyboard.
    virtual bool rowTakesFocus(int i) const = 0;
};

// The client area of a page whose rows (`source`), made or not, are its children for assistive
// technology, in their order; Tab and Shift+Tab go round the rows that take focus. With `asList`
// the rows form a list, named by the widget's accessible name, whose items they are: a screen
// reader tells each one's place in the list. Without, the area is a plain client area.
class LabelList : public QWidget {
    Q_OBJECT
public:
    explicit LabelList(QWidget* parent = nullptr, RowSource* source = nullptr, bool asList = true)
        : QWidget(parent), source_(source), asList_(asList) {}
    RowSource* source() const { return source_; }
    bool isList() const { return asList_; }
    // Gives the focus to the next or previous activatable row, round the list: from the focused
    // row, or from outside the rows to the first or last. False when no row takes it.
    bool focusRow(bool next);

protected:
    bool focusNextPrevChild(bool next) override;

private:
    RowSource* source_;
    bool asList_;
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
