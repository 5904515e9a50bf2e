#include "ui/contrast.h"

#include <cmath>

namespace qorlith {

double relativeLuminance(const QColor& colour) {
    const auto linear = [](double c) {
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
           0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor standOutTone(const QColor& background) {
    const QColor black(Qt::black), white(Qt::white);
    return contrastRatio(black, background) >= contrastRatio(white, background) ? black : white;
}

QColor asDrawn(const QColor& colour) {
    return QColor::fromRgba(colour.rgba());
}

QColor readableOn(const QColor& text, const QColor& background, double least) {
    // Measured as painted: a colour held in finer steps is drawn rounded to 8 bits a channel,
    // which may take it under the ratio it met.
    const QColor behind = asDrawn(background);
    if (contrastRatio(asDrawn(text), behind) >= least)
        return text;
    // Towards the tone that stands out, keeping the hue: a mix of `text` and that tone.
    const QColor tone = standOutTone(behind);
    const QColor from = text.toRgb();
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        const QColor mixed =
            asDrawn(QColor::fromRgbF(float(from.redF() + (tone.redF() - from.redF()) * t),
                                     float(from.greenF() + (tone.greenF() - from.greenF()) * t),
                                     float(from.blueF() + (tone.blueF() - from.blueF()) * t)));
        if (contrastRatio(mixed, behind) >= least)
            return mixed;
    }
    return tone;
}

} // namespace qorlith
