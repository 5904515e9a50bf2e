/*
 * Assembles a document's bytes from 32-bit little-endian words, the larger helpers built from the
 * smaller, up to documentFile, which appends signature, counts, sections and pictures in that
 * order.
 */
#include "tests/support/documentbytes.h"

#include <QtEndian>

namespace qorlith::test {

QByteArray word(qint32 value) {
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray sized(qint32 value) {
    // sized(7) gives 04 00 00 00 07 00 00 00.
    return word(4) + word(value);
}

QByteArray coded(const QByteArray& text) {
    QByteArray bytes = word(qint32(text.size()));
    // "ab" becomes the words 2, 0x61 and 0x62, twelve bytes in all.
    for (char c : text)
        bytes += QByteArray(1, c) + QByteArray(3, '\0');
    return bytes;
}

QByteArray signature() {
    return coded("qorlithShow");
}

QByteArray documentFile(const QList<QByteArray>& titles, const QList<QList<DocumentItem>>& items,
                        const QList<QByteArray>& pictures) {
    QByteArray bytes = signature() + sized(qint32(titles.size())) + sized(qint32(pictures.size()));
    for (qsizetype i = 0; i < titles.size(); ++i) {
        // value() yields an empty list past the end, so a title without items is written with
        // count 0.
        const QList<DocumentItem> section = items.value(i);
        bytes += coded(titles[i]) + sized(qint32(section.size()));
        for (const DocumentItem& item : section) {
            bytes += sized(item.kind) + coded(item.caption);
            if (item.kind == ikPicture)
                bytes += sized(item.pictureRef);
        }
    }
    for (const QByteArray& jpeg : pictures)
        bytes += word(qint32(jpeg.size())) + jpeg;
    return bytes;
}

} // namespace qorlith::test
