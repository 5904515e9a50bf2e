/*
 * Removes the "&" marks by walking the text with drawnAt, or doubles them so that they draw.
 */
#include "core/mnemonics.h"

namespace qorlith {

QString withoutMnemonics(QStringView text) {
    QString out;
    out.reserve(text.size());
    // "a&&b&" gives "a&b": the last mark moves `i` to the size, which ends the loop.
    for (qsizetype i = 0; (i = drawnAt(text, i)) < text.size(); ++i)
        out.append(text[i]);
    return out;
}

QString escapeMnemonics(QString text) {
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

} // namespace qorlith
