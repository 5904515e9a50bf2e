/*
 * Fills the control along the picture's longer side, then falls back to the other side if that
 * overflows.
 */
#include "ui/picturefit.h"

#include <QtGlobal>

namespace qorlith {

QRect fitEnlarging(QSize picture, QSize control) {
    const qint64 w = picture.width(), h = picture.height();
    const qint64 cw = control.width(), ch = control.height();
    if (w <= 0 || h <= 0 || cw <= 0 || ch <= 0)
        return {};
    qint64 fw, fh;
    if (w > h) {
        fw = cw;
        fh = cw * h / w;
        // 400x300 in 200x100: full width gives height 150, so height 100 gives width 133.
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

} // namespace qorlith
