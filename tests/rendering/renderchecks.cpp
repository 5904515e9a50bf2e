/*
 * Measures widgets and pictures against what a reader needs, and appends each shortfall as a line
 * of text to the caller's Faults, so that one run can report several. Some checks compare sizes
 * from font metrics and the style with the room a control has; others grab pixels and compare
 * colours or contrast ratios. The helpers in the unnamed namespaces find the shown widgets,
 * rebuild the style options they are drawn with and count matching pixels. Widgets are measured as
 * they stand, so they must have their final size, contents and selection before a check is called.
 */
#include "tests/rendering/renderchecks.h"

#include "tests/support/decodedgrab.h"
#include "ui/focusring.h"

#include <QAbstractButton>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOption>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>
#include <optional>

namespace qorlith::test {

// Builds lines such as "QLabel lblTitle: what". Without an object name only the class is given,
// and a null widget, as checkScreenImage passes, leaves the line starting with ": ".
void Faults::add(const QWidget* widget, const QString& what) {
    QString name = widget ? QString::fromLatin1(widget->metaObject()->className()) : QString();
    if (widget && !widget->objectName().isEmpty())
        name += QLatin1Char(' ') + widget->objectName();
    lines.append(name + QStringLiteral(": ") + what);
}

namespace {

// Visibility is asked relative to `window`, so a widget counts when it would show with the window,
// even if the window itself is not on screen. Subclasses match too: asking for QAbstractButton
// also finds check boxes and tool buttons.
template <typename W> QList<W*> shownIn(QWidget* window) {
    QList<W*> out;
    // findChildren leaves out the window itself, so it is added here, without the visibility and
    // size tests.
    if (auto* self = qobject_cast<W*>(window))
        out.append(self);
    for (W* w : window->findChildren<W*>())
        if (w->isVisibleTo(window) && w->width() > 0 && w->height() > 0)
            out.append(w);
    return out;
}

// A caption as drawn: "&&" shows one "&", a single "&" marks the next character and is not drawn.
QString drawnCaption(QString text) {
    // Doubled ampersands are parked as a control character first, or the next step would remove
    // them with the single ones. "Save && &Quit" goes through "Save \x01 Quit" to "Save & Quit".
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text;
}

QString needs(QSize need, QSize room) {
    return QStringLiteral("needs %1 x %2, has %3 x %4")
        .arg(need.width())
        .arg(need.height())
        .arg(room.width())
        .arg(room.height());
}

// Both directions must fit, and an exact match passes.
bool fits(QSize need, QSize room) {
    return need.width() <= room.width() && need.height() <= room.height();
}

// Rich text is skipped, under AutoText also when it only looks like markup, because plain font
// metrics would measure the tags as text. A label that shows a picture has an empty text and is
// skipped as well.
void checkLabel(QLabel* label, Faults& faults) {
    const QString text = label->text();
    if (text.isEmpty() || label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text)))
        return;
    // QLabel keeps its margin free inside the contents rectangle, so the text has that much less
    // room on each side.
    const int m = label->margin();
    const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    const QFontMetrics fm(label->font());
    // QLabel takes "&" as a mnemonic mark only when it has a buddy; otherwise the character is
    // drawn and must be measured.
    const QString shown = label->buddy() ? drawnCaption(text) : text;
    // With word wrap the width is fixed to the room and the height is left to grow, so too many
    // lines show up as a height that does not fit. Without it, line breaks in the text still
    // count, and the result covers all its lines.
    const QSize need =
        label->wordWrap()
            ? fm.boundingRect(QRect(0, 0, room.width(), 0), Qt::TextWordWrap, shown).size()
            : fm.boundingRect(QRect(), Qt::TextExpandTabs, shown).size();
    // Both values go in with a single arg call, so a "%2" inside the label's own text is not taken
    // for a placeholder.
    if (!fits(need, room.size()))
        faults.add(label, QStringLiteral("\"%1\" clipped, %2").arg(text, needs(need, room.size())));
}

// A push button is measured against the rectangle its style leaves for contents; other buttons are
// compared with their own size hint, which covers parts such as a check box's indicator.
void checkButton(QAbstractButton* button, Faults& faults) {
    const QString text = drawnCaption(button->text());
    if (text.isEmpty())
        return;
    const QFontMetrics fm(button->font());
    if (auto* push = qobject_cast<QPushButton*>(button)) {
        QStyleOptionButton opt;
        opt.initFrom(push);
        // The style computes the contents rectangle from opt.rect, so this has to be the button's
        // current size, not the one it would like.
        opt.rect = push->rect();
        opt.text = push->text();
        const QRect room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, push);
        QSize need(fm.horizontalAdvance(text), fm.height());
        // An icon takes its width and 4 pixels of gap from the same line: a 60 pixel text with a
        // 16 pixel icon needs 80.
        if (!push->icon().isNull())
            need.rwidth() += push->iconSize().width() + 4;
        if (!fits(need, room.size()))
            faults.add(push,
                       QStringLiteral("\"%1\" clipped, %2").arg(text, needs(need, room.size())));
        return;
    }
    // An icon-only tool button can carry a text that it never draws, so there is nothing to clip.
    if (auto* tool = qobject_cast<QToolButton*>(button))
        if (tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return;
    if (!fits(button->sizeHint(), button->size()))
        faults.add(button, QStringLiteral("\"%1\" clipped, %2")
                               .arg(text, needs(button->sizeHint(), button->size())));
}

// Only widths are compared, tab by tab, with the rectangle the style gives the text inside that
// tab.
void checkTabs(QTabBar* bar, Faults& faults) {
    const QFontMetrics fm(bar->font());
    for (int i = 0; i < bar->count(); ++i) {
        QStyleOptionTab opt;
        opt.initFrom(bar);
        // initFrom has set the rectangle to the whole bar; it must be replaced by the tab's own,
        // or each tab would seem to have the bar's full width.
        opt.rect = bar->tabRect(i);
        opt.text = bar->tabText(i);
        opt.shape = bar->shape();
        opt.documentMode = bar->documentMode();
        const QRect room = bar->style()->subElementRect(QStyle::SE_TabBarTabText, &opt, bar);
        const QString text = drawnCaption(bar->tabText(i));
        const int need = fm.horizontalAdvance(text);
        // Too long a title is acceptable only cut on the right, with its start readable.
        if (need > room.width() && bar->elideMode() != Qt::ElideRight)
            faults.add(bar, QStringLiteral("tab \"%1\" cut on both sides, needs %2 px, has %3")
                                .arg(text)
                                .arg(need)
                                .arg(room.width()));
    }
}

// A caption needs its own width and the style's header margin on both sides: 50 pixels of text
// with a margin of 4 need 58, so a section of 57 is a fault.
void checkHeader(QHeaderView* header, Faults& faults) {
    const QFontMetrics fm(header->font());
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical) || header->sectionSize(logical) == 0)
            continue;
        const QString caption =
            header->model()->headerData(logical, header->orientation()).toString();
        const int need = fm.horizontalAdvance(caption) + 2 * margin;
        if (need > header->sectionSize(logical))
            faults.add(header, QStringLiteral("caption \"%1\" clipped, needs %2 px, has %3")
                                   .arg(caption)
                                   .arg(need)
                                   .arg(header->sectionSize(logical)));
    }
}

// Declared ahead because viewTexts reads each cell's text through it.
QStyleOptionViewItem drawnOption(QAbstractItemView* view, const QModelIndex& index);

// Texts a user reads in an item view: every cell of the shown rows, as its delegate draws it,
// and the column captions.
QStringList viewTexts(QAbstractItemView* view) {
    QStringList out;
    const QAbstractItemModel* model = view->model();
    // Only the direct children of the root index are read. In a file list that is the folder being
    // shown; rows nested below them are not visited.
    const QModelIndex root = view->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row)
        for (int column = 0; column < model->columnCount(root); ++column)
            out << drawnOption(view, model->index(row, column, root)).text;
    // Captions count only while the tree's header is shown; a list view has none to add.
    if (auto* tree = qobject_cast<QTreeView*>(view); tree && !tree->header()->isHidden())
        for (int column = 0; column < model->columnCount(root); ++column)
            out << model->headerData(column, Qt::Horizontal).toString();
    return out;
}

// The options the row's delegate draws `index` with.
QStyleOptionViewItem drawnOption(QAbstractItemView* view, const QModelIndex& index) {
    // Opens the delegate's protected option set-up; called on the view's own delegate.
    struct Options : QStyledItemDelegate {
        using QStyledItemDelegate::initStyleOption;
    };
    QStyleOptionViewItem opt;
    // initFrom sets the rectangle to the whole view, so the cell's own rectangle has to be
    // assigned after it.
    opt.initFrom(view);
    opt.rect = view->visualRect(index);
    opt.decorationSize = view->iconSize();
    opt.widget = view;
    // With a delegate that is not a QStyledItemDelegate the option keeps an empty text, and
    // viewTexts then has nothing to report for that cell.
    if (auto* delegate = qobject_cast<QStyledItemDelegate*>(view->itemDelegateForIndex(index))) {
        // The using declaration makes the name accessible, but the pointer still has the type of a
        // QStyledItemDelegate member. It can therefore be called on any such delegate, and as the
        // function is virtual, the delegate's own override runs.
        const auto init = &Options::initStyleOption;
        (delegate->*init)(&opt, index);
    }
    return opt;
}

// The widget as drawn once the pictures it shows are decoded, so that a text's background is
// the picture behind it, not the place left for it while it is decoded.
QImage grabbed(QWidget* widget) {
    QImage image = qorlith::test::grabDecoded(widget);
    // A plain grab stands in when the decoding one returns no image.
    if (image.isNull())
        image = widget->grab().toImage();
    // One fixed format without alpha lets the callers compare colours channel by channel.
    return image.convertToFormat(QImage::Format_RGB32);
}

// Each channel is compared on its own and the limit is included: with a tolerance of 12, a red of
// 200 matches 212 but not 213. A tolerance of 0 asks for the exact colour; alpha is ignored.
bool near(QRgb a, QColor b, int tolerance = 12) {
    return qAbs(qRed(a) - b.red()) <= tolerance && qAbs(qGreen(a) - b.green()) <= tolerance &&
           qAbs(qBlue(a) - b.blue()) <= tolerance;
}

// The share of the pixels of `line` (within the image) in `colour`.
double shareOf(const QImage& image, QRect line, QColor colour) {
    // Clipping keeps pixel() within the image. A line wholly outside becomes empty and returns 0,
    // which also avoids dividing by zero.
    line &= image.rect();
    if (line.isEmpty())
        return 0;
    int hits = 0;
    for (int y = line.top(); y <= line.bottom(); ++y)
        for (int x = line.left(); x <= line.right(); ++x)
            hits += near(image.pixel(x, y), colour, 24) ? 1 : 0;
    return double(hits) / (line.width() * line.height());
}

// Gives an absolute count, not a share, with a wider tolerance than shareOf, as small type may
// have few pixels in its full colour. An area outside the image counts 0.
int countOf(const QImage& image, QRect area, QColor colour) {
    area &= image.rect();
    int hits = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            hits += near(image.pixel(x, y), colour, 40) ? 1 : 0;
    return hits;
}

// The palette can hold different colours for active and inactive windows, so the group must follow
// the state in which the widget is drawn.
QColor colourOf(const QWidget* widget, QPalette::ColorRole role) {
    return widget->palette().color(widget->isActiveWindow() ? QPalette::Active : QPalette::Inactive,
                                   role);
}

} // namespace

void checkTextsFit(QWidget* window, Faults& faults) {
    for (QLabel* label : shownIn<QLabel>(window))
        checkLabel(label, faults);
    for (QAbstractButton* button : shownIn<QAbstractButton>(window))
        checkButton(button, faults);
    for (QTabBar* bar : shownIn<QTabBar>(window))
        checkTabs(bar, faults);
    for (QHeaderView* header : shownIn<QHeaderView>(window))
        checkHeader(header, faults);
}

void checkColumnsReadable(QWidget* window, Faults& faults) {
    for (QTreeView* tree : shownIn<QTreeView>(window)) {
        for (int column = 0; column < tree->model()->columnCount(tree->rootIndex()); ++column) {
            // The column number in a fault counts from 0 and is the model's, not the position on
            // screen.
            if (tree->isColumnHidden(column))
                continue;
            // Public in the base class; the tree's own measure runs.
            const int need = static_cast<QAbstractItemView*>(tree)->sizeHintForColumn(column);
            if (need > tree->columnWidth(column))
                faults.add(tree, QStringLiteral("column %1 cut: needs %2 px, has %3")
                                     .arg(column)
                                     .arg(need)
                                     .arg(tree->columnWidth(column)));
        }
    }
    for (QListView* list : shownIn<QListView>(window)) {
        // The list's only checked column is compared with the viewport, so the width taken by a
        // vertical scroll bar or a frame is not counted as room.
        const int need = list->sizeHintForColumn(0);
        if (need > list->viewport()->width())
            faults.add(list, QStringLiteral("entries cut: need %1 px, has %2")
                                 .arg(need)
                                 .arg(list->viewport()->width()));
    }
}

void checkRussian(QWidget* window, const QStringList& allowed, Faults& faults) {
    QStringList texts{window->windowTitle()};
    for (QLabel* label : shownIn<QLabel>(window))
        texts << label->text();
    for (QAbstractButton* button : shownIn<QAbstractButton>(window))
        texts << button->text();
    for (QAbstractItemView* view : shownIn<QAbstractItemView>(window))
        texts << viewTexts(view);
    // A single Latin letter passes; two or more in a row make a word. "report.pdf" yields "report"
    // and "pdf", and each must be in `allowed` by itself.
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2,}"));
    QStringList foreign;
    // The allowed words are compared without regard to case, but repeats are dropped only when
    // spelt alike, so "Open" and "open" would both be listed.
    for (const QString& text : texts)
        for (const QRegularExpressionMatch& m : word.globalMatch(text))
            if (!allowed.contains(m.captured(), Qt::CaseInsensitive) &&
                !foreign.contains(m.captured()))
                foreign << m.captured();
    if (!foreign.isEmpty())
        faults.add(window, QStringLiteral("English words: ") + foreign.join(QStringLiteral(", ")));
}

void checkSelectionDrawn(QAbstractItemView* view, Faults& faults) {
    // visualRect gives viewport coordinates, so the viewport is grabbed and not the view with its
    // frame and headers.
    const QImage image = grabbed(view->viewport());
    const QColor highlight = colourOf(view, QPalette::Highlight);
    const QColor text = colourOf(view, QPalette::HighlightedText);
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    // An empty selection is itself a fault; the loop below would otherwise pass without having
    // looked at anything.
    if (selected.isEmpty())
        faults.add(view, QStringLiteral("no row selected"));
    for (const QModelIndex& index : selected) {
        // selectedIndexes lists cells, so a row selected across several columns is checked once,
        // by its first cell.
        if (index.column() != 0)
            continue;
        // The row without the room of a focus mark along its inside.
        const int m = kFocusMarkWidth;
        // A row scrolled out of sight becomes empty here, gets a share of 0 and is reported; one
        // partly in sight is judged by the part that shows.
        const QRect row = view->visualRect(index).adjusted(m, m, -m, -m) & image.rect();
        // Text and icon cover some of the row, so half is enough: 700 highlighted pixels out of
        // 1600 give 44% and a fault. The text colour is looked for only once the highlight has
        // passed.
        const double share = shareOf(image, row, highlight);
        if (share < 0.5)
            faults.add(view, QStringLiteral("row %1: highlight behind %2% of the row")
                                 .arg(index.row())
                                 .arg(qRound(share * 100)));
        else if (countOf(image, row, text) < 5)
            faults.add(
                view,
                QStringLiteral("row %1: no text in the highlighted-text colour").arg(index.row()));
    }
}

void checkItemRows(QTreeView* view, Faults& faults) {
    const QAbstractItemModel* model = view->model();
    const QFontMetrics fm(view->font());
    // A line, room for a focus mark above and below it and a grid line.
    const int oneLine = qMax(fm.lineSpacing(), view->iconSize().height()) + 2 * kFocusMarkWidth + 1;
    // -1 means that no row has been measured yet; the first row sets the text position the others
    // must share. After the loop, `bottom` and `rowHeight` hold the last row's values, which the
    // grid checks use.
    int textLeft = -1;
    int bottom = -1;
    int rowHeight = 0;
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex index = model->index(row, 0);
        const QRect rect = view->visualRect(index);
        // Only a row that is too high is a fault. With a line of 17 pixels, an icon of 16 and a
        // mark of 4, the limit would be 17 + 8 + 1 = 26.
        if (rect.height() > oneLine)
            faults.add(view, QStringLiteral("row %1 is %2 px high, one line is at most %3")
                                 .arg(row)
                                 .arg(rect.height())
                                 .arg(oneLine));
        const QStyleOptionViewItem opt = drawnOption(view, index);
        // The style places the text from the option the delegate filled in, so a row that loses
        // its icon's slot shows up as a different left edge.
        const int left =
            view->style()->subElementRect(QStyle::SE_ItemViewItemText, &opt, view).left();
        if (textLeft < 0)
            textLeft = left;
        else if (left != textLeft)
            faults.add(view, QStringLiteral("row %1: text starts at x %2, the first row's at %3")
                                 .arg(row)
                                 .arg(left)
                                 .arg(textLeft));
        bottom = rect.bottom();
        rowHeight = rect.height();
    }
    // Without rows there is no pitch to follow, and a height of 0 would keep the loops below from
    // ever advancing.
    if (rowHeight <= 0)
        return;
    const QImage image = grabbed(view->viewport());
    QStyleOption opt;
    opt.initFrom(view);
    const QColor grid = QColor::fromRgba(
        QRgb(view->style()->styleHint(QStyle::SH_Table_GridLineColor, &opt, view)));
    // The column's last pixel: a column at 0 that is 200 wide has its edge at 199.
    const int edge = view->columnViewportPosition(0) + view->columnWidth(0) - 1;
    // Lines at every row's foot, continued at the same pitch down to the bottom of the list.
    int first = view->visualRect(model->index(0, 0)).bottom();
    // In a scrolled list the first row may end above the viewport. Whole rows are added until the
    // line is in sight: -30 with rows of 20 becomes -10, then 10. This relies on all rows being as
    // high as the last one.
    while (first < 0)
        first += rowHeight;
    for (int y = first; y < image.height(); y += rowHeight) {
        // The line is sampled from x 2 to edge - 2, clear of both ends, and a tenth of it may
        // differ.
        const double share = shareOf(image, QRect(2, y, edge - 3, 1), grid);
        if (share < 0.9)
            faults.add(view,
                       QStringLiteral("no grid line at y %1%2")
                           .arg(y)
                           .arg(y > bottom ? QStringLiteral(" (below the last row)") : QString()));
    }
    // The column's line is expected over the viewport's full height, also below the last row.
    if (shareOf(image, QRect(edge, 0, 1, image.height()), grid) < 0.9)
        faults.add(view, QStringLiteral("no grid line at the column edge, x %1").arg(edge));
}

void checkBaseBackground(QWidget* widget, Faults& faults) {
    // Only the widget's own background, without the pictures and labels on it.
    QImage image(widget->size(), QImage::Format_RGB32);
    // If the widget paints no background, the black stays and differs from any other base colour.
    image.fill(Qt::black);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    const QRgb sampled = image.pixel(image.width() / 2, image.height() / 2);
    const QColor base = widget->palette().color(QPalette::Base);
    // A tolerance of 0 asks for the exact base colour; even one step in one channel is a fault.
    if (!near(sampled, base, 0))
        faults.add(widget, QStringLiteral("background %1, the base colour is %2")
                               .arg(QColor(sampled).name(), base.name()));
}

namespace {

// The ratio gets two decimals and the limit one, as in "mark against the row at (10, 4): 2.41 : 1,
// needs 3.0 : 1".
QString contrastFault(const QString& what, QPoint at, double ratio, double least) {
    return QStringLiteral("%1 at (%2, %3): %4 : 1, needs %5 : 1")
        .arg(what)
        .arg(at.x())
        .arg(at.y())
        .arg(ratio, 0, 'f', 2)
        .arg(least, 0, 'f', 1);
}

} // namespace

// Walks the four sides of the mark and, at regular steps, compares the pixels on a short line
// running from outside the mark inward.
void checkFocusMark(QWidget* window, QWidget* control, const QRect& mark, Faults& faults) {
    // The whole window is grabbed, not just the control, since the mark's surroundings may belong
    // to a neighbour or the parent.
    const QPixmap pixmap = window->grab();
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_RGB32);
    const double ratio = pixmap.devicePixelRatio();
    // mapTo needs `window` to be an ancestor of `control`; from here on positions are in the
    // window's coordinates.
    const QRect r(control->mapTo(window, mark.topLeft()), mark.size());
    // The pixel `depth` device-independent pixels in from the mark's edge (-1: just outside), on
    // the line across the side from `edge` inward by `inward`.
    const auto pixelAt = [&](QPoint edge, QPoint inward, int depth) -> std::optional<QColor> {
        // Half a unit is added to hit the middle of a device-independent pixel before scaling to
        // the grab's own pixels: edge 10, depth 3 and ratio 2 give 13.5 * 2 = 27.
        const QPointF p = (QPointF(edge) + QPointF(inward) * depth + QPointF(0.5, 0.5)) * ratio;
        const QPoint px(int(p.x()), int(p.y()));
        if (!image.rect().contains(px))
            return std::nullopt;
        return QColor(image.pixel(px));
    };
    const int ring = kFocusRingWidth;
    int checked = 0;
    // Examines one crossing. Depth 0 lies in the outer ring, `ring` in the inner one and 2 * ring
    // in the row behind both: with rings 2 wide, depths 0, 2 and 4.
    const auto across = [&](QPoint edge, QPoint inward, bool withRow) {
        const auto outside = pixelAt(edge, inward, -1);
        const auto outer = pixelAt(edge, inward, 0);
        const auto inner = pixelAt(edge, inward, ring);
        const auto row = pixelAt(edge, inward, 2 * ring);
        // A crossing that leaves the grab is passed over uncounted; `checked` then tells whether
        // any could be judged at all.
        if (!outer || !inner || !row)
            return;
        ++checked;
        const double rings = contrastRatio(*inner, *outer);
        if (rings < 3)
            faults.add(control, contrastFault(QStringLiteral("inner ring against outer ring"), edge,
                                              rings, 3));
        if (withRow) {
            const double c = contrastRatio(*inner, *row);
            if (c < 3)
                faults.add(control,
                           contrastFault(QStringLiteral("mark against the row"), edge, c, 3));
        }
        if (outside) {
            // One ring standing out is enough, so the better ratio counts: 1.2 for the outer and 8
            // for the inner ring passes.
            const double c = qMax(contrastRatio(*outer, *outside), contrastRatio(*inner, *outside));
            if (c < 3)
                faults.add(control, contrastFault(QStringLiteral("mark against its surroundings"),
                                                  edge, c, 3));
        }
    };
    // Near a corner the line inward would run along the adjoining side's rings and not cross into
    // the row, so that much is left out at both ends.
    const int corner = 2 * ring;
    // The far coordinates are inclusive, as right() and bottom() of a QRect name its last pixel.
    // The upright sides are sampled at every second pixel, the others at every fourth.
    for (int y = r.top() + corner; y <= r.bottom() - corner; y += 2) {
        across(QPoint(r.left(), y), QPoint(1, 0), true);
        across(QPoint(r.right(), y), QPoint(-1, 0), true);
    }
    for (int x = r.left() + corner; x <= r.right() - corner; x += 4) {
        across(QPoint(x, r.top()), QPoint(0, 1), false);
        across(QPoint(x, r.bottom()), QPoint(0, -1), false);
    }
    // Also reached when the mark is too small to leave any point between its corners.
    if (checked == 0)
        faults.add(control, QStringLiteral("the focus mark is not in the window"));
}

void checkTextContrast(QWidget* widget, const QColor& chosen, const QRect& box, Faults& faults) {
    // The colour as painted, 8 bits a channel, whatever finer steps it was chosen in.
    const QColor colour(chosen.red(), chosen.green(), chosen.blue());
    // The widget must have a parent, since both pictures are grabs of it.
    QWidget* parent = widget->parentWidget();
    const QRect area(widget->mapToParent(box.topLeft()), box.size());
    // The parent is grabbed without and then with the widget, both cut to the same area, so equal
    // coordinates in `behind` and `drawn` are the same spot. The widget is left shown, whatever
    // its state was before.
    widget->hide();
    const QImage behind = grabbed(parent).copy(area);
    widget->show();
    const QImage drawn = grabbed(parent).copy(area);
    // Starts high so that lower ratios replace it; `where` ends at the worst pixel, in the
    // widget's coordinates.
    double least = 21;
    QPoint where;
    for (int y = 0; y < behind.height(); ++y)
        for (int x = 0; x < behind.width(); ++x)
            if (const double c = contrastRatio(colour, QColor(behind.pixel(x, y))); c < least) {
                least = c;
                where = QPoint(x, y) + box.topLeft();
            }
    if (least < 4.5)
        faults.add(widget, contrastFault(
                               QStringLiteral("text %1 against the background").arg(colour.name()),
                               where, least, 4.5));
    if (countOf(drawn, drawn.rect(), colour) < 5)
        faults.add(widget, QStringLiteral("no text drawn in %1").arg(colour.name()));
    // What the eye gets: antialiasing may leave no pixel of small type in the full colour, so
    // the text's most contrasting pixel is measured against what lies behind it.
    double most = 1;
    // Holds the pixel that differs most in contrast from what lies behind it, which for dark text
    // on white is a dark one. Pixels the widget left unchanged have no contrast with themselves
    // and do not count.
    QPoint brightest;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x)
            if (const double c =
                    contrastRatio(QColor(drawn.pixel(x, y)), QColor(behind.pixel(x, y)));
                c > most) {
                most = c;
                brightest = QPoint(x, y);
            }
    // If the widget drew nothing, `most` is still 1 and the fault names the first pixel of the
    // box.
    if (most < 4.5)
        faults.add(widget,
                   contrastFault(QStringLiteral("text's most contrasting pixel %1 against the "
                                                "background")
                                     .arg(QColor(drawn.pixel(brightest)).name()),
                                 brightest + box.topLeft(), most, 4.5));
}

// Comparing the fonts covers what was asked for, including weight and style; QFontInfo covers the
// family and size actually obtained. The message names only the latter, so a difference in weight
// alone shows the same values on both sides.
void checkMenuFont(QWidget* menu, QWidget* list, Faults& faults) {
    const QFontInfo shown(menu->font()), wanted(list->font());
    if (menu->font() != list->font() || shown.family() != wanted.family() ||
        shown.pixelSize() != wanted.pixelSize())
        faults.add(menu, QStringLiteral("font %1 %2 px, the list's is %3 %4 px")
                             .arg(shown.family())
                             .arg(shown.pixelSize())
                             .arg(wanted.family())
                             .arg(wanted.pixelSize()));
}

} // namespace qorlith::test

namespace qorlith::test {

void checkScreenImage(const QImage& image, int margin, const QString& what, Faults& faults) {
    if (image.isNull()) {
        faults.add(nullptr, what + QStringLiteral(": nothing drawn"));
        return;
    }
    // A margin of 40 in an 800 x 600 picture leaves x 40 to 759 and y 40 to 559 as the text area.
    const QRect area = image.rect().adjusted(margin, margin, -margin, -margin);
    const QImage pixels = image.convertToFormat(QImage::Format_RGB32);
    int outside = 0, inside = 0;
    QPoint first(-1, -1);
    for (int y = 0; y < pixels.height(); ++y) {
        // Reading a line as QRgb values relies on the conversion above to 32 bits a pixel.
        const auto* row = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            // The mask drops the top byte, which holds no colour. Only pure white counts as empty,
            // so even a faint antialiased pixel is something drawn.
            if ((row[x] & 0xFFFFFF) == 0xFFFFFF)
                continue;
            if (area.contains(x, y)) {
                ++inside;
            } else if (outside++ == 0) {
                // Pixels are visited line by line from the top, so this is the topmost stray
                // pixel, and the leftmost on its line.
                first = QPoint(x, y);
            }
        }
    }
    if (outside > 0)
        faults.add(nullptr,
                   QStringLiteral("%1: %2 pixels drawn outside the text area, the first at "
                                  "(%3, %4)")
                       .arg(what)
                       .arg(outside)
                       .arg(first.x())
                       .arg(first.y()));
    // Independent of the fault above: a picture drawn wholly in the margin gets both.
    if (inside == 0)
        faults.add(nullptr, what + QStringLiteral(": nothing drawn in the text area"));
}

} // namespace qorlith::test
