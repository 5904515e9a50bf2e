#pragma once
// Document files built field by field as the format lays them out, so that tests compare what the
// writer wrote with bytes that do not come from the writer.
#include "core/coreUnit.h"

#include <QByteArray>
#include <QList>

namespace qorlith::test {

// A 32-bit little-endian word.
QByteArray word(qint32 value);
// A size field holding 4, then the value.
QByteArray sized(qint32 value);
// The character count, then one word per character holding its byte.
QByteArray coded(const QByteArray& text);
// The signature that opens every document: the coded "qorlithShow".
QByteArray signature();

// A whole file: the signature, the counts, each section with its items (a picture item's reference
// taken as its stored number), then each picture's length and JPEG data.
QByteArray documentFile(const QList<QByteArray>& titles, const QList<QList<DocumentItem>>& items,
                        const QList<QByteArray>& pictures);

} // namespace qorlith::test
