#include "viewer/pages/frmArticlesUnit.h"

#include "core/coreUnit.h"
#include "ui/app.h"
#include "ui/designsize.h"
#include "ui/doctext.h"
#include "ui/fittedpicture.h"
#include "ui/focusring.h"
#include "viewer/frmMainUnit.h"
#include "viewer/pages/frmPageUnit.h"
#include "viewer/picture/frmPictureViewUnit.h"

#include <QApplication>
#include <QFile>
#include <QScrollBar>

using qorlith::ImageControl;
using qorlith::TextLabel;

namespace {

qorlith::Picture resourcePicture(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return qorlith::Picture::fromJpeg(file.readAll());
}

// The mean colour of a picture: what a focus mark around it stands out from.
QColor meanColour(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb p = rgb.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    const double n = qMax(1.0, double(rgb.width()) * rgb.height());
    return QColor(qRound(r / n), qRound(g / n), qRound(b / n));
}

} // namespace

TfrmArticles::TfrmArticles(QMdiArea* area)
    : PageWindow(area, new qorlith::LabelList(nullptr, this)) {
    setWindowTitle(QStringLiteral("Содержание"));
    QWidget* page = client()->viewport();
    // The rows are the items of a list named as the page's tab is.
    page->setAccessibleName(QStringLiteral("Оглавление"));
    page->setFont(qorlith::pageFont());

    Image1 = new ImageControl(page, ImageControl::Natural);
    const qorlith::Picture row = resourcePicture(QStringLiteral(":/viewer/row.jpg"));
    Image1->setPicture(row, &rowDecode_);
    connect(&rowDecode_, &qorlith::PictureDecode::ready, this, &TfrmArticles::rowDecoded);
    rowDecode_.pixels(row, row.uprightSize());
    Image1->resize(row.uprightSize());
    Image1->hide();

    imgBack = new ImageControl(page, ImageControl::Stretch);
    imgBack->setPicture(resourcePicture(QStringLiteral(":/viewer/back.jpg")));

    connect(client(), &qorlith::ScrollClient::resized, this, [this] { FormResize(); });
    connect(client(), &qorlith::ScrollClient::scrolled, this, [this] { syncRows(); });
    connect(client(), &qorlith::ScrollClient::pressed, this,
            [this](QPoint pos, Qt::MouseButton button) {
                qorlith::runReported([&] { FormMouseDown(pos, button); });
            });
    showFilling();
}

void TfrmArticles::Fill() {
    rowCount_ = int(SectionTitles.size());
    FormResize();
}

QRect TfrmArticles::rowRect(int i) const {
    const int h = Image1->height();
    return {rowLeft(), qorlith::roundHalfEven(h * (i * 1.5)) + 10, Image1->width(), h};
}

int TfrmArticles::rowLeft() const {
    return qorlith::roundHalfEven(this->width() / 2.0 - Image1->width() / 2.0);
}

TfrmArticles::Row TfrmArticles::makeRow(int i) {
    QWidget* page = client()->viewport();
    auto* row = new ImageControl(page, ImageControl::Natural);
    row->setPicture(Image1->picture(), &rowDecode_);

    auto* label = new TextLabel(page);
    label->setText(qorlith::docToUi(SectionTitles.value(i)));
    label->setAutoSize(false);
    label->setWordWrap(true);
    // The row's text and its focus mark are drawn over the row picture, not the palette.
    label->setFontColor(QColor(0, 0, 255));
    setRowColour(label);
    label->setAlignment(Qt::AlignHCenter);
    label->setCursor(Qt::PointingHandCursor);
    label->setRole(QAccessible::ListItem);
    label->index = i;
    connect(label, &TextLabel::clicked, this,
            [this, label] { qorlith::runReported([&] { SectionLabelClick(label); }); });
    if (mark_.row == i)
        label->setMark(mark_.offset, mark_.length);
    const Row made{row, label};
    placeRow(made, i);
    row->show();
    label->show();
    return made;
}

// The row lies where its place in the content puts it, moved by the scrolling.
void TfrmArticles::placeRow(const Row& row, int i) const {
    row.picture->setGeometry(rowRect(i).translated(-client()->scrollPosition()));
    // The row's text lies on the row; the margin for its focus mark, around it.
    row.label->setGeometry(row.picture->geometry() + row.label->contentsMargins());
}

void TfrmArticles::syncRows() {
    const qorlith::RowSpan span = qorlith::rowSpanOf(client());
    const int h = Image1->height();
    const QWidget* focus = QApplication::focusWidget();
    for (auto it = rows_.begin(); it != rows_.end();) {
        const int i = it->first;
        const bool wanted = i < rowCount_ && (span.holds(rowRect(i).y(), h) ||
                                              it->second.label == focus || kept_.holds(i));
        if (wanted) {
            ++it;
            continue;
        }
        delete it->second.label;
        delete it->second.picture;
        it = rows_.erase(it);
    }
    // Rows i with 36 i + 10 in the span, from the tops' formula.
    const int first = qMax(0, int((span.top - 10 - h) / (1.5 * h)));
    bool made = false;
    for (int i = first; i < rowCount_ && rowRect(i).y() < span.bottom; ++i)
        if (span.holds(rowRect(i).y(), h) && !rows_.count(i)) {
            rows_.emplace(i, makeRow(i));
            made = true;
        }
    if (made) // the children in row order, each label over its row picture
        for (const auto& [i, row] : rows_) {
            row.picture->raise();
            row.label->raise();
        }
}

qorlith::TextLabel* TfrmArticles::rowLabel(int i) {
    if (i < 0 || i >= rowCount_)
        return nullptr;
    kept_.keep(i);
    if (!rows_.count(i))
        rows_.emplace(i, makeRow(i));
    syncRows();
    return rows_.at(i).label;
}

int TfrmArticles::rowIndex(const TextLabel* label) const {
    for (const auto& [i, row] : rows_)
        if (row.label == label)
            return i;
    return -1;
}

void TfrmArticles::rowDecoded() {
    if (rowDecode_.held().isNull())
        return;
    rowColour_ = meanColour(rowDecode_.held());
    for (const auto& [i, row] : rows_)
        setRowColour(row.label);
}

// What a row's text and focus mark lie on: the row picture's mean colour, measured once for all
// rows (the palette's until the picture is decoded).
void TfrmArticles::setRowColour(TextLabel* label) const {
    if (!rowColour_.isValid())
        return;
    QPalette palette = label->palette();
    palette.setColor(label->backgroundRole(), rowColour_);
    label->setPalette(palette);
}

void TfrmArticles::FormResize() {
    imgBack->setGeometry(QRect(QPoint(0, 0), client()->viewport()->size()));
    for (const auto& [i, row] : rows_)
        placeRow(row, i);
    // The last row's label, with the margin of its focus mark, is the content's extent.
    const QMargins margin(qorlith::kFocusMarkWidth, qorlith::kFocusMarkWidth,
                          qorlith::kFocusMarkWidth, qorlith::kFocusMarkWidth);
    const QRect last = rowRect(rowCount_ - 1) + margin;
    client()->setContentExtent(rowCount_ > 0 ? QSize(last.right() + 1, last.bottom() + 1)
                                             : QSize());
    client()->updateRange();
    syncRows();
}

void TfrmArticles::FormMouseDown(QPoint pos, Qt::MouseButton) {
    if (pos.x() < 50 && pos.y() > client()->viewport()->height() - 50)
        OpenPictureWindow(frmMain->imgPreved->picture(), QStringLiteral("Медвед"));
}

void TfrmArticles::SectionLabelClick(TextLabel* sender) {
    openSection(sender->index, sender->text());
}

void TfrmArticles::openSection(int s, const QString& title) {
    frmMain->showSectionPage(s, title);
    // The page takes the focus from the row, so a screen reader reads what the page shows.
    if (TfrmPage* page = frmMain->sectionPage(s))
        page->client()->setFocus(Qt::OtherFocusReason);
}

TextLabel* TfrmArticles::sectionLabel(int i) const {
    const auto it = rows_.find(i);
    return it == rows_.end() ? nullptr : it->second.label;
}

TextLabel* TfrmArticles::revealRow(int i) {
    if (i < 0 || i >= rowCount_)
        return nullptr;
    const QRect r = rowRect(i).translated(-client()->scrollPosition());
    QScrollBar* bar = client()->verticalScrollBar();
    if (r.top() < 0 || r.height() > client()->viewport()->height())
        bar->setValue(bar->value() + r.top());
    else if (r.bottom() >= client()->viewport()->height())
        bar->setValue(bar->value() + r.bottom() + 1 - client()->viewport()->height());
    syncRows();
    return sectionLabel(i);
}

void TfrmArticles::openSection(int s) {
    if (s >= 0 && s < rowCount_)
        openSection(s, qorlith::docToUi(SectionTitles[s]));
}

void TfrmArticles::markRow(int i, int offset, int length) {
    if (TextLabel* old = sectionLabel(mark_.row))
        old->setMark(0, 0);
    mark_ = length > 0 ? qorlith::RowMark{i, offset, length} : qorlith::RowMark{};
    if (TextLabel* label = sectionLabel(mark_.row))
        label->setMark(offset, length);
}
