#pragma once
// The keys of a presentation: what each key of a keyboard or a presentation clicker does.
class QKeyEvent;

namespace qorlith {

enum class PresentationKey { None, Next, Previous, First, Last, Black, White, Digit, Enter, Leave };

// What a key does in a presentation. Letters and "." go by the physical key, so they work whatever
// the keyboard layout: by the key's X11 code where the platform gives it, and by the character
// either the Latin or the Russian layout gives for that key.
PresentationKey presentationKey(const QKeyEvent& event);

} // namespace qorlith
