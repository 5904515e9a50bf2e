/*
 * Builds a font from an ordered family list, keeping the application's default size.
 */
#include "ui/uifont.h"

#include <QStringList>

namespace qorlith {

QFont uiFont() {
    QFont font;
    font.setFamilies(
        QStringList{QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    return font;
}

} // namespace qorlith
