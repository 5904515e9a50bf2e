/*
 * Turns key, mouse and wheel events into moves between a presentation's screens. keyPressEvent has
 * presentationKey sort each key into an action, then carries it out. Digits only collect in
 * typed_, which Enter turns into a jump. A left click follows the link under it or steps on, and
 * wheel turns add up in wheel_ until they are worth a step.
 */
#include "viewer/presentation/presentation.h"

#include "viewer/physicalkeys.h"

#include <QKeyEvent>

namespace qorlith {

namespace {

// The letters, by their key: N, P, B and "." (т, з, и, ю on the Russian layout), W (ц).
constexpr std::pair<PresentationKey, int> kLetterKeys[] = {
    {PresentationKey::Next, Qt::Key_N},  {PresentationKey::Previous, Qt::Key_P},
    {PresentationKey::Black, Qt::Key_B}, {PresentationKey::Black, Qt::Key_Period},
    {PresentationKey::White, Qt::Key_W},
};

} // namespace

PresentationKey presentationKey(const QKeyEvent& event) {
    switch (event.key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
    case Qt::Key_PageDown:
    case Qt::Key_Space:
        return PresentationKey::Next;
    case Qt::Key_Left:
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_Backspace:
        return PresentationKey::Previous;
    case Qt::Key_Home:
        return PresentationKey::First;
    case Qt::Key_End:
        return PresentationKey::Last;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return PresentationKey::Enter;
    case Qt::Key_Escape:
        return PresentationKey::Leave;
    default:
        break;
    }
    if (event.key() >= Qt::Key_0 && event.key() <= Qt::Key_9)
        return PresentationKey::Digit;
    // Shift is not in the mask, so Shift+N still counts as N, while Ctrl+P becomes None and goes
    // on to QWidget.
    if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return PresentationKey::None;
    for (const auto& [action, letter] : kLetterKeys) {
        if (isPhysicalKey(event, *physicalKey(letter)))
            return action;
    }
    return PresentationKey::None;
}

void Presentation::keyPressEvent(QKeyEvent* event) {
    const PresentationKey key = presentationKey(*event);
    // A typed number lasts only through an unbroken run of digits up to Enter; even a key with no
    // action here discards it.
    if (key != PresentationKey::Digit && key != PresentationKey::Enter)
        typed_.clear();
    switch (key) {
    case PresentationKey::Next:
        step(1);
        break;
    case PresentationKey::Previous:
        step(-1);
        break;
    case PresentationKey::First:
        goTo(0);
        break;
    case PresentationKey::Last:
        goTo(count() - 1);
        break;
    case PresentationKey::Black:
        setBlank(Blank::Black);
        break;
    case PresentationKey::White:
        setBlank(Blank::White);
        break;
    case PresentationKey::Digit:
        typed_ += QChar(u'0' + (event->key() - Qt::Key_0));
        break;
    case PresentationKey::Enter:
        if (typed_.isEmpty()) {
            step(1);
        } else {
            // Typed numbers count from 1, so "12" asks for 11. One too long for toLongLong reads
            // as 0 and asks for -1; a negative answer leaves the screen as it is.
            const int first = plan().firstScreen(typed_.toLongLong() - 1);
            typed_.clear();
            if (first >= 0)
                goTo(first);
        }
        break;
    case PresentationKey::Leave:
        leave();
        break;
    case PresentationKey::None:
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void Presentation::mousePressEvent(QMouseEvent* event) {
    pointerMoved();
    if (event->button() != Qt::LeftButton)
        return;
    if (blank_ == Blank::None && current_ < count()) {
        // Link areas are tested in image pixels: at ratio 2 a click at (100, 50) becomes (200,
        // 100).
        const QPoint at = (event->position() * shown_.image.devicePixelRatio()).toPoint();
        for (const auto& [area, section] : shown_.links) {
            if (area.contains(at)) {
                goTo(plan().firstScreen(section));
                return;
            }
        }
    }
    step(1);
}

void Presentation::mouseMoveEvent(QMouseEvent*) {
    pointerMoved();
}

void Presentation::pointerMoved() {
    if (pointerHidden())
        unsetCursor();
    // Starting a running timer restarts it, so the idle time counts from the last movement or
    // click.
    pointerTimer_.start(kPointerIdleMs);
}

void Presentation::wheelEvent(QWheelEvent* event) {
    wheel_ += event->angleDelta().y();
    // One step for each notch of a wheel, or each notch's worth of a touchpad's turn.
    while (qAbs(wheel_) >= 120) {
        // Turning up goes back: at 150, by is -1, wheel_ drops to 30, and that rest waits for
        // later events.
        const int by = wheel_ > 0 ? -1 : 1;
        wheel_ += by * 120;
        step(by);
    }
    event->accept();
}

} // namespace qorlith
