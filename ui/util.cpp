/*
 * Helpers without state that convert paths, texts and sizes for display.
 */
#include "ui/util.h"

#include "core/cp1251.h"

#include <QTextDocument>

namespace qorlith {

QString fileNamePart(const QString& path) {
#ifdef Q_OS_WIN
    const qsizetype cut =
        qMax(qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':'))),
             path.lastIndexOf(QLatin1Char('/')));
#else
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
#endif
    // Without a separator cut is -1, so mid(0) returns the whole path.
    return path.mid(cut + 1);
}

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text))
        return text;
    // Escaping keeps the markup visible as text, and the pre style keeps its spaces and line
    // breaks.
    return QStringLiteral("<p style='white-space:pre'>") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

QRect fitPicture(QSize picture, QSize control) {
    // The products below are taken in 64 bits so that large sides cannot overflow.
    const qint64 w = picture.width(), h = picture.height();
    const qint64 cw = control.width(), ch = control.height();
    if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0)
        return {};
    qint64 fw, fh;
    // Fills the control along the picture's longer side, then refits by the other side if that
    // overflows. A 400 by 300 picture in a 200 by 100 control first gets 200 by 150, then 133 by
    // 100, placed at x 33.
    if (w > h) {
        fw = cw;
        fh = cw * h / w;
        if (fh > ch) {
            fh = ch;
            fw = ch * w / h;
        }
    } else {
        fh = ch;
        fw = ch * w / h;
        if (fw > cw) {
            fw = cw;
            fh = cw * h / w;
        }
    }
    return QRect(int((cw - fw) / 2), int((ch - fh) / 2), int(fw), int(fh));
}

QString plainTitle(const QString& text) {
    QString out = text;
    // Qt shows a doubled placeholder as one literal "[*]".
    out.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]"));
    return out;
}

QFont uiFont() {
    QFont font;
    font.setFamilies(
        QStringList{QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans")});
    return font;
}

QString docToUi(const QByteArray& text) {
    return fromCp1251(text);
}
QByteArray uiToDoc(const QString& text) {
    return toCp1251(text);
}

} // namespace qorlith
