#include "viewer/pages/frmPageUnit.h"

#include "core/coreUnit.h"
#include "ui/app.h"
#include "ui/doctext.h"
#include "viewer/pages/accessibility.h"
#include "viewer/picture/frmPictureViewUnit.h"

#include <QScrollBar>

using qorlith::TextLabel;

namespace {

constexpr int kMargin = 10;
constexpr int kGap = 5;

} // namespace

TfrmPage::TfrmPage(QMdiArea* area) : PageWindow(area) {
    client()->viewport()->setFont(qorlith::pageFont());
    connect(client(), &qorlith::ScrollClient::resized, this, [this] { FormResize(); });
    showFilling();
}

void TfrmPage::Build() {
    QWidget* page = client()->viewport();
    const QList<DocumentItem> items = SectionIndex >= 0 && SectionIndex < SectionItems.size()
                                          ? SectionItems[SectionIndex]
                                          : QList<DocumentItem>();
    for (qsizetype j = 0; j < items.size(); ++j) {
        const DocumentItem& item = items[j];
        if (item.kind != ikHeader && item.kind != ikText && item.kind != ikPicture)
            continue;
        // The label measures itself at each step, as a self-sizing label does; a picture caption
        // keeps the line breaks these steps give it.
        auto* label = new TextLabel(page);
        label->setWordWrap(true);
        label->setText(qorlith::docToUi(item.caption));
        QFont font = label->font();
        switch (item.kind) {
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
        label->setRole(item.kind == ikHeader ? QAccessible::Heading
                       : item.kind == ikText ? QAccessible::StaticText
                                             : QAccessible::Link);
        label->kind = item.kind;
        label->hint = QStringLiteral("%1:%2").arg(SectionIndex).arg(j);
        if (item.kind == ikPicture) {
            label->setPadding(1);
            label->setCursor(Qt::PointingHandCursor);
            connect(label, &TextLabel::clicked, this,
                    [this, label] { qorlith::runReported([&] { PictureLabelClick(label); }); });
        }
        label->show();
    }
    FormResize();
    FormResize();
    // What a screen reader reads when the page takes the focus: its title, then what it shows.
    QList<TextLabel*> labels;
    for (QWidget* control : client()->controls())
        labels.append(static_cast<TextLabel*>(control));
    client()->setAccessibleName(qorlith::docToUi(SectionTitles.value(SectionIndex)));
    client()->setAccessibleDescription(qorlith::pageReading(labels));
}

void TfrmPage::Rebuild(int s) {
    qDeleteAll(client()->controls());
    client()->horizontalScrollBar()->setValue(0);
    client()->verticalScrollBar()->setValue(0);
    SectionIndex = s;
    Build();
}

TextLabel* TfrmPage::itemLabel(int j) const {
    const QString hint = QStringLiteral("%1:%2").arg(SectionIndex).arg(j);
    for (QWidget* control : client()->controls())
        if (auto* label = qobject_cast<TextLabel*>(control); label && label->hint == hint)
            return label;
    return nullptr;
}

void TfrmPage::FormResize() {
    const QList<QWidget*> controls = client()->controls();
    if (controls.isEmpty())
        return;
    const int cw = client()->viewport()->width();
    int y = controls.first()->y() - kGap;
    for (QWidget* control : controls) {
        auto* label = static_cast<TextLabel*>(control);
        if (label->kind == ikHeader || label->kind == ikText) {
            label->setAlignment(label->kind == ikHeader ? Qt::AlignHCenter : Qt::AlignLeft);
            label->setGeometry(kMargin, label->y(), cw - 2 * kMargin, label->height());
            label->setAutoSize(true);
            label->setAutoSize(false);
            label->resize(cw - 2 * kMargin, label->height());
        } else {
            label->setAlignment(Qt::AlignRight);
            label->move(cw - label->width() - kMargin, label->y());
        }
        y += kGap;
        label->move(label->x(), y);
        y += label->height();
    }
    client()->updateRange();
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
