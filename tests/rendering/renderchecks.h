#pragma once
// Checks of what a window draws, as a user would see it: texts that fit their controls, selected
// rows in the selection colours, one-line item rows with grid lines, white page backgrounds, file
// dialogs that are readable and Russian, focus marks and texts that stand out, and menus in the
// font of their lists. Each check notes every fault it finds as a line
// instead of stopping at the first.
#include <QColor>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>

class QAbstractItemView;
class QImage;
class QTreeView;
class QWidget;

namespace qorlith::test {

struct Faults {
    QStringList lines;
    void add(const QWidget* widget, const QString& what);
};

// Every visible label, button, tab and column caption of `window` shows its whole text. A tab
// may instead be cut on the right, never on both sides.
void checkTextsFit(QWidget* window, Faults& faults);

// The file list of a file dialog has every column wide enough for its cells and captions, and
// the side bar is wide enough for its entries.
void checkColumnsReadable(QWidget* window, Faults& faults);

// No visible text of `window` (labels, buttons, captions, cells, title) holds a Latin word other
// than those in `allowed` (file names, the filter).
void checkRussian(QWidget* window, const QStringList& allowed, Faults& faults);

// Each selected row of `view` is drawn with the highlight colour behind text in the
// highlighted-text colour, as sampled from a grab of the viewport.
void checkSelectionDrawn(QAbstractItemView* view, Faults& faults);

// The rows of the designer's item list: one line high (with room for a focus mark), their texts
// starting at one x (a row without an icon keeps the icon's slot), grid lines below every row and
// past the last one, and one at the column's edge.
void checkItemRows(QTreeView* view, Faults& faults);

// `widget` paints its background in the base colour (sampled in its middle, children left out).
void checkBaseBackground(QWidget* widget, Faults& faults);

// The focus mark drawn along the inside of `mark` (in `control`'s coordinates), sampled from a
// grab of `window` at points all around it: a ring next to the marked row or text and a ring
// around that, each kFocusRingWidth wide. The inner ring stands out from the row (sampled on the
// left and right sides, clear of texts and icons) and from the outer ring, and on every side the
// mark stands out from what is next to it, with one of its rings, by at least 3 : 1.
void checkFocusMark(QWidget* window, QWidget* control, const QRect& mark, Faults& faults);

// The text `widget` draws in `chosen` within `box` (in its own coordinates) stands out by at least
// 4.5 : 1 from every pixel behind it (a grab of the parent with `widget` hidden), measured in the
// colour as drawn (8 bits a channel), and pixels of that colour are drawn there.
void checkTextContrast(QWidget* widget, const QColor& chosen, const QRect& box, Faults& faults);

// `menu`, opened as the context menu of `list`, is shown in the list's font.
void checkMenuFont(QWidget* menu, QWidget* list, Faults& faults);

// A presentation screen `what` as drawn: white outside the text area (`margin` pixels wide on
// every side), so that no line of text and no picture runs past it or is cut at the screen's
// edge, and something drawn inside it.
void checkScreenImage(const QImage& image, int margin, const QString& what, Faults& faults);

} // namespace qorlith::test
