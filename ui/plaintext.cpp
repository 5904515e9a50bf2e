/*
 * Escapes tooltips and window titles that Qt would otherwise interpret.
 */
#include "ui/plaintext.h"

#include <QTextDocument>

namespace qorlith {

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    // The style keeps line breaks and repeated spaces, which rich text would collapse.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QString plainTitle(const QString& text) {
    QString out = text;
    out.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return out;
}

} // namespace qorlith
