#pragma once
// Windows-1251, the single-byte code page of document texts. Every byte 0..255 has exactly one
// character and back, so what a document holds survives being shown and typed again.
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

namespace qorlith {

QString fromCp1251(QByteArrayView bytes);
// Characters the code page cannot hold become '?'. Callers that must not lose anything check
// isCp1251(text) first; the input fields admit only such characters.
QByteArray toCp1251(QStringView text);
bool isCp1251(QChar c);
bool isCp1251(QStringView text);
// Drops every character the code page cannot hold.
QString keepCp1251(QStringView text);

} // namespace qorlith
