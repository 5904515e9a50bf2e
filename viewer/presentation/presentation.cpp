#include "viewer/presentation/presentation.h"

#include "ui/contrast.h"
#include "ui/picturedecode.h"

#include <QAccessible>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QWindow>

namespace qorlith {

namespace {

// The end screen's text and the hint shown for a while after the start.
const char* const kEndText = "Конец показа. Нажмите Esc, чтобы выйти.";
const char* const kHintText = "Далее: → или Пробел · Назад: ← · Выход: Esc";
// The screen's number among all: "3 из 12".
const char* const kNumberText = "%1 из %2";
const QColor kNumberGrey(0x60, 0x60, 0x60);

} // namespace

Presentation::Presentation(const DocumentModel& doc, const QString& title, QScreen* screen,
                           qsizetype section)
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setWindowTitle(title);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 800, 600);
    const qreal ratio = screen ? screen->devicePixelRatio() : 1.0;
    setGeometry(area);
    if (screen)
        setScreen(screen);
    screens_ = std::make_unique<ScreenPrefetcher>(doc, title, area.size(), ratio);
    connect(screens_.get(), &ScreenPrefetcher::updated, this, &Presentation::screenUpdated);
    const QSize pixels = (QSizeF(area.size()) * ratio).toSize();
    margin_ = int(layout::screenStyle(pixels.width(), pixels.height()).margin / ratio);
    current_ = qMax(0, plan().firstScreen(section));
    hintTimer_.setSingleShot(true);
    connect(&hintTimer_, &QTimer::timeout, this, [this] {
        hintShown_ = false;
        update();
    });
    hintTimer_.start(kHintMs);
    pointerTimer_.setSingleShot(true);
    connect(&pointerTimer_, &QTimer::timeout, this, [this] { setCursor(Qt::BlankCursor); });
    pointerTimer_.start(kPointerIdleMs);
    numberTimer_.setSingleShot(true);
    numberTimer_.setInterval(kNumberMs);
    connect(&numberTimer_, &QTimer::timeout, this, [this] {
        numberShown_ = false;
        update(numberArea());
    });
    showScreen();
}

Presentation::~Presentation() = default;

bool Presentation::numberShown() const {
    // Not over the black of a screen that could not be drawn.
    const bool failed = shown_.number >= 0 && shown_.image.isNull();
    return numberShown_ && blank_ == Blank::None && current_ < count() && !failed;
}

QString Presentation::numberText() const {
    return QString::fromUtf8(kNumberText).arg(current_ + 1).arg(count());
}

QRect Presentation::numberArea() const {
    // In the bottom margin, under anything the screen shows, ending half a margin from the right.
    return QRect(width() * 3 / 4, height() - margin_, width() / 4 - margin_ / 2, margin_);
}

bool Presentation::pointerHidden() const {
    return testAttribute(Qt::WA_SetCursor) && cursor().shape() == Qt::BlankCursor;
}

QStringList Presentation::texts() const {
    if (current_ >= count())
        return {QString::fromUtf8(kEndText)};
    return shown_.texts;
}

QList<std::pair<QRect, qsizetype>> Presentation::links() const {
    QList<std::pair<QRect, qsizetype>> shown;
    const qreal ratio = shown_.image.devicePixelRatio();
    for (const auto& [area, section] : shown_.links)
        shown.append({QRectF(QPointF(area.topLeft()) / ratio, QSizeF(area.size()) / ratio).toRect(),
                      section});
    return shown;
}

void Presentation::goTo(int number) {
    typed_.clear();
    // Any step brings a blanked screen back, the one that was blanked: the audience sees again
    // what it saw before going on.
    if (blank_ != Blank::None) {
        blank_ = Blank::None;
        showNumber();
        return;
    }
    const int target = qBound(0, number, count());
    if (target == current_)
        return;
    current_ = target;
    showScreen();
}

void Presentation::step(int by) {
    goTo(current_ + by);
}

void Presentation::showScreen() {
    if (current_ < count()) {
        if (!shown_.image.isNull())
            before_ = shown_.image;
        shown_ = screens_->show(current_);
        lastSection_ = plan().source(current_).section;
    } else {
        before_ = QImage();
        shown_ = PreparedScreen();
        // The end screen comes after the last section.
        lastSection_ = plan().sections() - 1;
    }
    setAccessibleName(current_ < count()
                          ? QStringLiteral("Экран %1 из %2").arg(current_ + 1).arg(count())
                          : QString::fromUtf8(kEndText));
    QAccessibleEvent named(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
    describe();
    showNumber();
    if (shown_.complete)
        prepareNeighbours();
}

// A screen not made when it was stepped to comes in two stages: its texts with its pictures'
// places left white, then its pictures. What comes for another screen waits for the cache.
void Presentation::screenUpdated(int number) {
    if (number != current_ || current_ >= count())
        return;
    const bool described = shown_.number >= 0;
    shown_ = screens_->screen(current_);
    if (shown_.number < 0)
        return;
    before_ = QImage();
    if (!described)
        describe();
    update();
    if (shown_.complete)
        prepareNeighbours();
}

// The neighbours are made once the screen shown is whole, so that they never hold up its
// pictures, and after its painting.
void Presentation::prepareNeighbours() {
    if (isVisible()) {
        if (neighbours_ == Neighbours::Asked)
            neighbours_ = Neighbours::AfterPaint;
    } else {
        screens_->prepareAround(current_);
    }
}

// Made known to screen readers: the description of the focused object changes.
void Presentation::describe() {
    setAccessibleDescription(texts().join(QLatin1Char('\n')));
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}

const QImage& Presentation::painted() const {
    return shown_.number >= 0 ? shown_.image : before_;
}

bool Presentation::waitForScreen(int timeoutMs) {
    return handleEventsUntil([this] { return isComplete(); }, timeoutMs);
}

bool Presentation::waitForWorker(int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    const auto left = [&] { return int(qMax<qint64>(0, timeoutMs - timer.elapsed())); };
    // What the worker hands over may ask for the neighbours, which wait for a paint.
    for (;;) {
        if (!screens_->waitForWorker(left()))
            return false;
        if (neighbours_ == Neighbours::Asked)
            return true;
        if (!handleEventsUntil([this] { return neighbours_ == Neighbours::Asked; }, left()))
            return false;
    }
}

void Presentation::showNumber() {
    numberShown_ = true;
    numberTimer_.start();
    update();
}

void Presentation::setBlank(Blank blank) {
    blank_ = blank_ == Blank::None ? blank : Blank::None;
    if (blank_ == Blank::None)
        showNumber();
    else
        update();
}

void Presentation::leave() {
    if (left_)
        return;
    left_ = true;
    emit finished(lastSection_);
    close();
}

void Presentation::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (blank_ != Blank::None) {
        painter.fillRect(rect(), blank_ == Blank::Black ? Qt::black : Qt::white);
    } else if (current_ >= count()) {
        painter.fillRect(rect(), Qt::black);
        QFont font = painter.font();
        font.setPixelSize(qMax(8, height() / 30));
        painter.setFont(font);
        painter.setPen(QColor(200, 200, 200));
        painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, QString::fromUtf8(kEndText));
    } else if (!painted().isNull()) {
        painter.drawImage(QPoint(0, 0), painted());
    } else {
        // White, the page's own background, until its texts are drawn; black when it could not
        // be drawn.
        painter.fillRect(rect(), shown_.number < 0 ? Qt::white : Qt::black);
    }
    if (numberShown())
        paintNumber(painter);
    if (hintShown_)
        paintHint(painter);
    if (neighbours_ == Neighbours::AfterPaint) {
        neighbours_ = Neighbours::Queued;
        QMetaObject::invokeMethod(
            this,
            [this] {
                // Stepped meanwhile to a screen not yet whole: its own completion asks again.
                neighbours_ = Neighbours::Asked;
                if (isComplete())
                    screens_->prepareAround(current_);
            },
            Qt::QueuedConnection);
    }
}

void Presentation::paintHint(QPainter& painter) {
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(qMax(8, height() / 40));
    painter.setFont(font);
    const QString hint = QString::fromUtf8(kHintText);
    const QFontMetrics metrics(font);
    const int pad = metrics.height() / 2;
    QRect box(QPoint(0, 0), QSize(qMin(width(), metrics.horizontalAdvance(hint) + 2 * pad),
                                  metrics.height() + pad));
    box.moveCenter(QPoint(width() / 2, height() - box.height()));
    // Above the screen's number where it would cover it: the number stays on the screen's own
    // background.
    if (box.intersects(numberArea()))
        box.moveBottom(numberArea().top() - 1);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 150));
    painter.drawRoundedRect(box, pad / 2.0, pad / 2.0);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, hint);
    painter.restore();
}

void Presentation::paintNumber(QPainter& painter) {
    const QRect area = numberArea();
    const QImage& image = painted();
    const qreal ratio = image.devicePixelRatio();
    const QPoint under = (QPointF(area.center()) * ratio).toPoint();
    const QColor background =
        image.rect().contains(under) ? image.pixelColor(under) : QColor(Qt::white);
    // Measured as it is painted, in 8 bits a channel.
    QColor colour(readableOn(kNumberGrey, background).rgb());
    if (contrastRatio(colour, background) < 4.5)
        colour = standOutTone(background);
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(qMax(8, margin_ * 2 / 5));
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(area, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine, numberText());
    painter.restore();
}

void Presentation::closeEvent(QCloseEvent* event) {
    if (!left_) {
        left_ = true;
        emit finished(lastSection_);
    }
    QWidget::closeEvent(event);
}

} // namespace qorlith
