#include "viewer/pages/frmArticlesUnit.h"

#include "core/coreUnit.h"
#include "ui/app.h"
#include "ui/designsize.h"
#include "ui/doctext.h"
#include "ui/fittedpicture.h"
#include "viewer/frmMainUnit.h"
#include "viewer/pages/frmPageUnit.h"
#include "viewer/picture/frmPictureViewUnit.h"

#include <QFile>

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

TfrmArticles::TfrmArticles(QMdiArea* area) : PageWindow(area, new qorlith::LabelList) {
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
    connect(client(), &qorlith::ScrollClient::pressed, this,
            [this](QPoint pos, Qt::MouseButton button) {
                qorlith::runReported([&] { FormMouseDown(pos, button); });
            });
    showFilling();
}

void TfrmArticles::Fill() {
    QWidget* page = client()->viewport();
    const int h = Image1->height();
    for (int i = 0; i < SectionTitles.size(); ++i) {
        auto* row = new ImageControl(page, ImageControl::Natural);
        row->setPicture(Image1->picture(), &rowDecode_);
        const int top = qorlith::roundHalfEven(h * (i * 1.5)) + 10;
        row->setGeometry(0, top, row->width(), h);
        row->show();

        auto* label = new TextLabel(page);
        label->setText(qorlith::docToUi(SectionTitles[i]));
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
        label->setGeometry(row->geometry() + label->contentsMargins());
        label->show();
    }
    FormResize();
}

void TfrmArticles::rowDecoded() {
    if (rowDecode_.held().isNull())
        return;
    rowColour_ = meanColour(rowDecode_.held());
    for (QWidget* control : client()->controls())
        if (auto* label = qobject_cast<TextLabel*>(control))
            setRowColour(label);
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
    const QList<QWidget*> controls = client()->controls();
    imgBack->setGeometry(QRect(QPoint(0, 0), client()->viewport()->size()));
    for (qsizetype i = 2; i < controls.size(); ++i) {
        QWidget* control = controls[i];
        if (qobject_cast<ImageControl*>(control)) {
            const int width = Image1->width();
            const int left = qorlith::roundHalfEven(this->width() / 2.0 - width / 2.0);
            control->setGeometry(left, control->y(), width, control->height());
        } else {
            // The row's text lies on the row; the margin for its focus mark, around it.
            control->setGeometry(controls[i - 1]->geometry() + control->contentsMargins());
        }
    }
    client()->updateRange();
}

void TfrmArticles::FormMouseDown(QPoint pos, Qt::MouseButton) {
    if (pos.x() < 50 && pos.y() > client()->viewport()->height() - 50)
        OpenPictureWindow(frmMain->imgPreved->picture(), QStringLiteral("Медвед"));
}

void TfrmArticles::SectionLabelClick(TextLabel* sender) {
    frmMain->showSectionPage(sender->index, sender->text());
    // The page takes the focus from the row, so a screen reader reads what the page shows.
    if (TfrmPage* page = frmMain->sectionPage(sender->index))
        page->client()->setFocus(Qt::OtherFocusReason);
}

TextLabel* TfrmArticles::sectionLabel(int i) const {
    for (QWidget* control : client()->controls())
        if (auto* label = qobject_cast<TextLabel*>(control); label && label->index == i)
            return label;
    return nullptr;
}

void TfrmArticles::openSection(int s) {
    if (TextLabel* label = sectionLabel(s))
        SectionLabelClick(label);
}
