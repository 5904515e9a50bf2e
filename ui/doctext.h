#pragma once
// Document texts on screen: the document holds Windows-1251 bytes, the widgets show Unicode.
#include <QByteArray>
#include <QString>

namespace qorlith {

// Document text (Windows-1251 bytes) as shown, and typed text as stored.
QString docToUi(const QByteArray& text);
QByteArray uiToDoc(const QString& text);

} // namespace qorlith
