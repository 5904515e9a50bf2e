/*
 * Recognises keyboard keys by their place, so that a shortcut works under both the Latin and the
 * Russian layout. One fixed table ties each key's X11 code to the two characters it gives.
 * physicalKey finds a table entry from either character, and isPhysicalKey then tests key events
 * against that entry.
 */
#include "viewer/physicalkeys.h"

#include <QGuiApplication>
#include <QKeyEvent>

namespace qorlith {

namespace {

// The three rows of letters, left to right, and the keys beside them that carry Russian letters.
constexpr PhysicalKey kKeys[] = {
    {24, Qt::Key_Q, 0x0419},           {25, Qt::Key_W, 0x0426},
    {26, Qt::Key_E, 0x0423},           {27, Qt::Key_R, 0x041A},
    {28, Qt::Key_T, 0x0415},           {29, Qt::Key_Y, 0x041D},
    {30, Qt::Key_U, 0x0413},           {31, Qt::Key_I, 0x0428},
    {32, Qt::Key_O, 0x0429},           {33, Qt::Key_P, 0x0417},
    {34, Qt::Key_BracketLeft, 0x0425}, {35, Qt::Key_BracketRight, 0x042A},
    {38, Qt::Key_A, 0x0424},           {39, Qt::Key_S, 0x042B},
    {40, Qt::Key_D, 0x0412},           {41, Qt::Key_F, 0x0410},
    {42, Qt::Key_G, 0x041F},           {43, Qt::Key_H, 0x0420},
    {44, Qt::Key_J, 0x041E},           {45, Qt::Key_K, 0x041B},
    {46, Qt::Key_L, 0x0414},           {47, Qt::Key_Semicolon, 0x0416},
    {48, Qt::Key_Apostrophe, 0x042D},  {49, Qt::Key_QuoteLeft, 0x0401},
    {52, Qt::Key_Z, 0x042F},           {53, Qt::Key_X, 0x0427},
    {54, Qt::Key_C, 0x0421},           {55, Qt::Key_V, 0x041C},
    {56, Qt::Key_B, 0x0418},           {57, Qt::Key_N, 0x0422},
    {58, Qt::Key_M, 0x042C},           {59, Qt::Key_Comma, 0x0411},
    {60, Qt::Key_Period, 0x042E},
};

// Scan codes are compared under xcb alone, as the table's codes are X11 numbers.
bool x11Codes() {
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

} // namespace

const PhysicalKey* physicalKey(int key) {
    // The pointer returned leads into the constant table, so it stays valid and nobody frees it:
    // 0x0424 and Qt::Key_A both give the entry with code 38.
    for (const PhysicalKey& k : kKeys)
        if (k.latin == key || k.russian == key)
            return &k;
    return nullptr;
}

bool isPhysicalKey(const QKeyEvent& event, const PhysicalKey& key) {
    if (x11Codes() && event.nativeScanCode() == key.x11Code)
        return true;
    // Upper case, because the table holds capitals: a typed "ф" becomes 0x0424.
    const QString text = event.text().toUpper();
    // Empty text or several characters give 0, which no entry holds, so the key code alone
    // decides.
    const int character = text.size() == 1 ? text[0].unicode() : 0;
    return event.key() == key.latin || event.key() == key.russian || character == key.latin ||
           character == key.russian;
}

} // namespace qorlith
