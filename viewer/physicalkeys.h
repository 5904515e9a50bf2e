#pragma once
// The letter keys of the keyboard by their place, so that a key works whatever the layout: each
// with its X11 code and what the Latin (QWERTY) and the Russian (ЙЦУКЕН) layouts give on it.
#include <QtGlobal>

class QKeyEvent;

namespace qorlith {

struct PhysicalKey {
    quint32 x11Code; // the key's code on X11 (evdev + 8)
    int latin;       // Qt key the Latin layout gives
    int russian;     // Qt key the Russian layout gives on the same key
};

// The key giving `key` (a Qt key or an upper-case letter) in either layout, or null.
const PhysicalKey* physicalKey(int key);

// Whether `event` comes from `key`: by its X11 code where the platform gives it, or by the key or
// the character either layout gives on it.
bool isPhysicalKey(const QKeyEvent& event, const PhysicalKey& key);

} // namespace qorlith
