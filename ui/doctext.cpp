/*
 * Converts document text to and from Unicode by handing it to the Windows-1251 routines.
 */
#include "ui/doctext.h"

#include "core/cp1251.h"

namespace qorlith {

QString docToUi(const QByteArray& text) {
    return fromCp1251(text);
}
QByteArray uiToDoc(const QString& text) {
    return toCp1251(text);
}

} // namespace qorlith
