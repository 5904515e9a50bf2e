/*
 * Builds and paints a warning strip whose colours are derived from the current palette. The
 * background mixes the window colour with the accent, and the label's text colour is then chosen
 * against that background, at construction and again after each palette or style change. A click
 * on the button is passed on as retryClicked; the bar itself reads nothing.
 */
#include "viewer/follow/reloadbar.h"

#include "ui/contrast.h"

#include <QAccessible>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyle>

namespace qorlith {

namespace {

// Moves each channel from a towards b by share: 0 gives a, 1 gives b, and 0.5 towards 0.9 with
// share 0.2 gives 0.58. Alpha is not carried over.
QColor mixed(const QColor& a, const QColor& b, qreal share) {
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * share),
                            float(a.greenF() + (b.greenF() - a.greenF()) * share),
                            float(a.blueF() + (b.blueF() - a.blueF()) * share));
}

constexpr int kRadius = 4;
constexpr int kFrame = 1;

} // namespace

ReloadBar::ReloadBar(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("reloadBar"));
    const QString text = QStringLiteral("Документ изменён на диске и не может быть прочитан.");
    setAccessibleName(text);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 6, 6);
    lblIcon = new QLabel(this);
    const int side = style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, this);
    lblIcon->setPixmap(style()
                           ->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this)
                           .pixmap(QSize(side, side), devicePixelRatioF()));
    lblIcon->setAccessibleName(QStringLiteral("Ошибка"));
    lblText = new QLabel(text, this);
    lblText->setWordWrap(true);
    lblText->setTextFormat(Qt::PlainText);
    lblText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cmdRetry = new QPushButton(QStringLiteral("Повторить"), this);
    // Focus on the button alone then also tells a screen reader why a retry is offered.
    cmdRetry->setAccessibleDescription(text);
    cmdRetry->setToolTip(QStringLiteral("Прочитать документ снова"));
    layout->addWidget(lblIcon, 0, Qt::AlignVCenter);
    layout->addWidget(lblText, 1);
    layout->addWidget(cmdRetry, 0, Qt::AlignVCenter);
    connect(cmdRetry, &QPushButton::clicked, this, &ReloadBar::retryClicked);
    followPalette();
}

void ReloadBar::showFailure() {
    // Taken before show(), so the alert goes out when the bar appears and is not repeated by a
    // further failure while it is still up.
    const bool wasHidden = isHidden();
    show();
    if (wasHidden) {
        QAccessibleEvent alert(this, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

QColor ReloadBar::accent() {
    return QColor(0xda, 0x44, 0x53);
}

QColor ReloadBar::background() const {
    return asDrawn(mixed(palette().color(QPalette::Window), accent(), 0.2));
}

void ReloadBar::followPalette() {
    // The colour goes into the label's palette, not the bar's: the bar's own palette stays the
    // untinted source, and setting it here does not bring changeEvent back to this method.
    QPalette p = lblText->palette();
    const QColor text = readableOn(palette().color(QPalette::WindowText), background());
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Text, text);
    lblText->setPalette(p);
}

void ReloadBar::changeEvent(QEvent* event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        followPalette();
}

void ReloadBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(accent(), kFrame));
    painter.setBrush(background());
    // With a pen 1 wide the outline's centre lies 2.5 inside the edge, so the stroke covers 2 to 3
    // and falls on whole units instead of blurring over two.
    const qreal half = kFrame / 2.0;
    painter.drawRoundedRect(QRectF(rect()).adjusted(half + 2, half + 2, -half - 2, -half - 2),
                            kRadius, kRadius);
}

} // namespace qorlith
