#include "viewer/pages/frmPageUnit.h"

#include "core/coreUnit.h"
#include "ui/app.h"
#include "ui/doctext.h"
#include "ui/focusring.h"
#include "viewer/pages/accessibility.h"
#include "viewer/picture/frmPictureViewUnit.h"

#include <QApplication>
#include <QScrollBar>
#include <algorithm>

using qorlith::TextLabel;

namespace {

constexpr int kMargin = 10;
constexpr int kGap = 5;

const QList<DocumentItem>& itemsOf(int s) {
    static const QList<DocumentItem> none;
    return s >= 0 && s < SectionItems.size() ? SectionItems.at(s) : none;
}

// The fonts a label of each kind ends with, from the page's font.
QFont kindFont(int kind) {
    QFont font = qorlith::pageFont();
    if (kind == ikHeader) {
        font.setBold(true);
        font.setPointSize(14);
    } else if (kind == ikText) {
        font.setPointSize(10);
    }
    font.setFamily(QStringLiteral("Arial"));
    return font;
}

// The size a picture caption's label takes at its making, as each step measures it again: a
// new label with no caption one blank wide (`blank`), the caption wrapped within that width and
// widened to its longest word, the font changed (`arial`), then the room for the focus mark and
// its padding added. A step given the width the one before was given measures the same.
QSize pictureCaptionSize(const QString& caption, const QFont& page, const QFont& arial,
                         QSize blank) {
    QSize before = TextLabel::textBounds(caption, page, true, blank.width());
    QSize s = TextLabel::textBounds(caption, arial, true, before.width());
    for (int step = 0; step < 2 && s.width() != before.width(); ++step) {
        before = s;
        s = TextLabel::textBounds(caption, arial, true, s.width());
    }
    const int room = qorlith::kFocusMarkWidth + 1;
    return s.grownBy(QMargins(room, room, room, room));
}

} // namespace

TfrmPage::TfrmPage(QMdiArea* area)
    : PageWindow(area, new qorlith::LabelList(nullptr, this, false)) {
    client()->viewport()->setFont(qorlith::pageFont());
    connect(client(), &qorlith::ScrollClient::resized, this, [this] { FormResize(); });
    connect(client(), &qorlith::ScrollClient::scrolled, this, [this] { syncRows(); });
    showFilling();
}

void TfrmPage::Build() {
    measureRows();
    FormResize();
    // What a screen reader reads when the page takes the focus: its title, then what it shows.
    QStringList texts;
    qsizetype length = 0;
    for (std::size_t i = 0; i < rows_.size() && length <= qorlith::kPageReadingLength; ++i) {
        texts.append(qorlith::spokenText(captionOf(int(i))));
        length += texts.last().size() + 1;
    }
    client()->setAccessibleName(qorlith::docToUi(SectionTitles.value(SectionIndex)));
    client()->setAccessibleDescription(qorlith::pageReading(texts));
}

void TfrmPage::measureRows() {
    rows_.clear();
    measuredAt_ = -1;
    const QList<DocumentItem>& items = itemsOf(SectionIndex);
    for (qsizetype j = 0; j < items.size(); ++j) {
        const DocumentItem& item = items[j];
        if (item.kind != ikHeader && item.kind != ikText && item.kind != ikPicture)
            continue;
        rows_.push_back({int(j), item.kind, 0, QSize()});
    }
    qorlith::inParts(rows_.size(), [this](std::size_t begin, std::size_t end) {
        const QFont page = qorlith::pageFont();
        const QFont arial = kindFont(ikPicture);
        const QSize blank = TextLabel::textBounds(
            QString(), page, true, TextLabel::textBounds(QString(), page, false, 100).width());
        for (std::size_t i = begin; i < end; ++i)
            if (rows_[i].kind == ikPicture)
                rows_[i].size = pictureCaptionSize(captionOf(int(i)), page, arial, blank);
    });
}

QString TfrmPage::captionOf(int i) const {
    return qorlith::docToUi(itemsOf(SectionIndex).at(rows_[std::size_t(i)].item).caption);
}

void TfrmPage::Rebuild(int s) {
    for (const auto& [i, label] : made_)
        delete label;
    made_.clear();
    rows_.clear(); // nothing is made again while the view goes back to the top
    mark_ = {};
    kept_.clear();
    client()->horizontalScrollBar()->setValue(0);
    client()->verticalScrollBar()->setValue(0);
    SectionIndex = s;
    Build();
}

// Each label starts 5 pixels below the one before, the first at the content's top; a header or
// text spans the client width less the margins, its height measured at that width.
void TfrmPage::stackRows(int width) {
    if (width != measuredAt_)
        qorlith::inParts(rows_.size(), [this, width](std::size_t begin, std::size_t end) {
            const QFont fonts[] = {kindFont(ikHeader), kindFont(ikText)};
            for (std::size_t i = begin; i < end; ++i)
                if (ItemRow& row = rows_[i]; row.kind != ikPicture)
                    row.size = {width, TextLabel::textBounds(captionOf(int(i)),
                                                             fonts[row.kind == ikHeader ? 0 : 1],
                                                             true, width)
                                           .height()};
        });
    measuredAt_ = width;
    int y = -kGap;
    for (ItemRow& row : rows_) {
        y += kGap;
        row.top = y;
        y += row.size.height();
    }
}

int TfrmPage::comingClientWidth() const {
    const int cw = client()->viewport()->width();
    QScrollBar* bar = client()->verticalScrollBar();
    if (bar->isVisible() || client()->verticalScrollBarPolicy() != Qt::ScrollBarAsNeeded)
        return cw;
    // Measured at the present width only until they pass the view's bottom.
    const QFont fonts[] = {kindFont(ikHeader), kindFont(ikText)};
    const int view = client()->viewport()->height();
    int y = -kGap;
    for (std::size_t i = 0; i < rows_.size() && y <= view; ++i) {
        const ItemRow& row = rows_[i];
        y += kGap +
             (row.kind == ikPicture
                  ? row.size.height()
                  : TextLabel::textBounds(captionOf(int(i)), fonts[row.kind == ikHeader ? 0 : 1],
                                          true, cw - 2 * kMargin)
                        .height());
    }
    return y > view ? cw - bar->sizeHint().width() : cw;
}

QRect TfrmPage::rowRect(int i) const {
    const ItemRow& row = rows_[std::size_t(i)];
    const int cw = client()->viewport()->width();
    const int left = row.kind == ikPicture ? cw - row.size.width() - kMargin : kMargin;
    return {left, row.top, row.size.width(), row.size.height()};
}

void TfrmPage::FormResize() {
    if (rows_.empty()) {
        client()->setContentExtent(QSize());
        client()->updateRange();
        return;
    }
    // Measured at the width the rows will have once the scroll bar they need is shown; the
    // resize the bar brings measures again only when that width was not foreseen.
    stackRows(comingClientWidth() - 2 * kMargin);
    for (const auto& [i, label] : made_)
        placeLabel(label, i);
    const ItemRow& last = rows_.back();
    client()->setContentExtent(
        QSize(client()->viewport()->width() - kMargin, last.top + last.size.height()));
    client()->updateRange();
    syncRows();
}

// The label lies where its row does, moved by the scrolling.
void TfrmPage::placeLabel(TextLabel* label, int i) const {
    const QRect r = rowRect(i).translated(0, -client()->verticalScrollBar()->value());
    if (label->kind == ikPicture) {
        label->setAlignment(Qt::AlignRight);
        label->move(r.topLeft());
    } else {
        label->setAlignment(label->kind == ikHeader ? Qt::AlignHCenter : Qt::AlignLeft);
        label->setAutoSize(false);
        label->setGeometry(r);
    }
}

TextLabel* TfrmPage::makeLabel(int i) {
    const ItemRow& row = rows_[std::size_t(i)];
    // The label measures itself at each step, as a self-sizing label does; a picture caption
    // keeps the line breaks these steps give it.
    auto* label = new TextLabel(client()->viewport());
    label->setWordWrap(true);
    label->setText(captionOf(i));
    QFont font = label->font();
    switch (row.kind) {
    case ikHeader:
        font.setBold(true);
        label->setFont(font);
        font.setPointSize(14);
        label->setFont(font);
        font.setFamily(QStringLiteral("Arial"));
        label->setFont(font);
        break;
    case ikText:
        font.setPointSize(10);
        label->setFont(font);
        font.setFamily(QStringLiteral("Arial"));
        label->setFont(font);
        break;
    default:
        label->setForegroundRole(QPalette::Link);
        font.setFamily(QStringLiteral("Arial"));
        label->setFont(font);
        break;
    }
    label->setRole(row.kind == ikHeader ? QAccessible::Heading
                   : row.kind == ikText ? QAccessible::StaticText
                                        : QAccessible::Link);
    label->kind = row.kind;
    label->hint = QStringLiteral("%1:%2").arg(SectionIndex).arg(row.item);
    if (row.kind == ikPicture) {
        label->setPadding(1);
        label->setCursor(Qt::PointingHandCursor);
        connect(label, &TextLabel::clicked, this,
                [this, label] { qorlith::runReported([&] { PictureLabelClick(label); }); });
    }
    if (mark_.row == i)
        label->setMark(mark_.offset, mark_.length);
    placeLabel(label, i);
    label->show();
    return label;
}

// Makes the labels of the rows in and near the view and drops the others, except a focused or
// kept one.
void TfrmPage::syncRows() {
    const qorlith::RowSpan span = qorlith::rowSpanOf(client());
    const QWidget* focus = QApplication::focusWidget();
    for (auto it = made_.begin(); it != made_.end();) {
        const int i = it->first;
        const ItemRow& row = rows_[std::size_t(i)];
        if (span.holds(row.top, row.size.height()) || it->second == focus || kept_.holds(i)) {
            ++it;
            continue;
        }
        delete it->second;
        it = made_.erase(it);
    }
    auto from = std::partition_point(rows_.begin(), rows_.end(), [&](const ItemRow& row) {
        return row.top + row.size.height() <= span.top;
    });
    bool made = false;
    for (auto it = from; it != rows_.end() && it->top < span.bottom; ++it) {
        const int i = int(it - rows_.begin());
        if (!made_.count(i)) {
            made_.emplace(i, makeLabel(i));
            made = true;
        }
    }
    if (made) // the children in row order
        for (const auto& [i, label] : made_)
            label->raise();
}

int TfrmPage::rowOfItem(int j) const {
    const auto it = std::lower_bound(rows_.begin(), rows_.end(), j,
                                     [](const ItemRow& row, int item) { return row.item < item; });
    return it != rows_.end() && it->item == j ? int(it - rows_.begin()) : -1;
}

TextLabel* TfrmPage::itemLabel(int j) const {
    const auto it = made_.find(rowOfItem(j));
    return it == made_.end() ? nullptr : it->second;
}

TextLabel* TfrmPage::revealItem(int j) {
    const int i = rowOfItem(j);
    if (i < 0)
        return nullptr;
    const QRect r = rowRect(i).translated(0, -client()->verticalScrollBar()->value());
    QScrollBar* bar = client()->verticalScrollBar();
    const int view = client()->viewport()->height();
    if (r.top() < 0 || r.height() > view)
        bar->setValue(bar->value() + r.top());
    else if (r.bottom() >= view)
        bar->setValue(bar->value() + r.bottom() + 1 - view);
    syncRows();
    return itemLabel(j);
}

void TfrmPage::markItem(int j, int offset, int length) {
    if (const auto it = made_.find(mark_.row); it != made_.end())
        it->second->setMark(0, 0);
    const int i = rowOfItem(j);
    mark_ = length > 0 && i >= 0 ? qorlith::RowMark{i, offset, length} : qorlith::RowMark{};
    if (const auto it = made_.find(mark_.row); it != made_.end())
        it->second->setMark(offset, length);
}

TextLabel* TfrmPage::rowLabel(int i) {
    if (i < 0 || i >= rows())
        return nullptr;
    kept_.keep(i);
    if (!made_.count(i))
        made_.emplace(i, makeLabel(i));
    syncRows();
    return made_.at(i);
}

int TfrmPage::rowIndex(const TextLabel* label) const {
    for (const auto& [i, made] : made_)
        if (made == label)
            return i;
    return -1;
}

bool TfrmPage::rowTakesFocus(int i) const {
    return rows_[std::size_t(i)].kind == ikPicture;
}

void TfrmPage::PictureLabelClick(TextLabel* sender) {
    const qsizetype colon = sender->hint.indexOf(QLatin1Char(':'));
    bool okS = false, okJ = false;
    const int s = sender->hint.left(colon).toInt(&okS);
    const int j = sender->hint.mid(colon + 1).toInt(&okJ);
    // A reference that names no slot holding a picture opens nothing.
    if (colon < 0 || !okS || !okJ || s < 0 || s >= SectionItems.size() || j < 0 ||
        j >= SectionItems[s].size())
        return;
    const int p = SectionItems[s][j].pictureRef;
    if (p < 0 || p >= Pictures.size() || p >= PictureInUse.size() || !PictureInUse[p])
        return;
    OpenPictureWindow(Pictures[p], sender->text());
}
