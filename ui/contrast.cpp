#include "ui/contrast.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <cmath>

namespace qorlith {

namespace {

constexpr int kSteps = 20;

// `from` moved `step` twentieths of the way to `tone`, as drawn; `from` itself at step 0.
QColor stepTowards(const QColor& from, const QColor& tone, int step) {
    if (step == 0)
        return from;
    const QColor a = from.toRgb();
    const double t = double(step) / kSteps;
    return asDrawn(QColor::fromRgbF(float(a.redF() + (tone.redF() - a.redF()) * t),
                                    float(a.greenF() + (tone.greenF() - a.greenF()) * t),
                                    float(a.blueF() + (tone.blueF() - a.blueF()) * t)));
}

// The first of `text` and its steps towards the tone that stands out from `behind` (keeping its
// hue) that `meets` accepts; the tone itself when none does.
template <typename Meets>
QColor firstMeeting(const QColor& text, const QColor& behind, Meets meets) {
    const QColor tone = standOutTone(behind);
    for (int step = 0; step <= kSteps; ++step)
        if (const QColor c = stepTowards(text, tone, step); meets(c))
            return c;
    return tone;
}

// The most contrasting pixel of `image` against `behind`.
double mostContrasting(const QImage& image, const QColor& behind) {
    double most = 1;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            most = qMax(most, contrastRatio(QColor(line[x]), behind));
    }
    return most;
}

// How far text in `colour` stands out from `behind` where it is painted most fully: the most
// contrasting pixel of a sample of full-height stems drawn in `font`, at the weakest of the
// quarter pixels glyphs are placed at across.
double drawnContrast(const QColor& colour, const QColor& behind, const QFont& font, qreal ratio) {
    static const QString sample = QStringLiteral("НПШнпшHIl");
    const QRectF bounds = QFontMetricsF(font).boundingRect(sample).adjusted(-2, -2, 3, 2);
    QImage image((bounds.size() * ratio).toSize(), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    double weakest = 21;
    for (int quarter = 0; quarter < 4; ++quarter) {
        image.fill(behind);
        QPainter painter(&image);
        painter.setFont(font);
        painter.setPen(colour);
        painter.drawText(QPointF(quarter / 4.0, 0) - bounds.topLeft(), sample);
        painter.end();
        weakest = qMin(weakest, mostContrasting(image, behind));
    }
    return weakest;
}

} // namespace

double relativeLuminance(const QColor& colour) {
    // Undoes the sRGB curve, as the weights below hold for linear light only: a channel of 0.5
    // counts as about 0.214.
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
    return firstMeeting(
        text, behind, [&](const QColor& c) { return contrastRatio(asDrawn(c), behind) >= least; });
}

QColor readableAsDrawn(const QColor& text, const QColor& background, const QFont& font,
                       qreal pixelRatio, double least) {
    static QHash<QString, QColor> chosen;
    const auto name = [](const QColor& c) {
        const QRgba64 v = c.rgba64();
        return QString::number(quint64(v), 16);
    };
    const QString key = QStringLiteral("%1 %2 %3 %4 %5")
                            .arg(name(text), name(background), font.key())
                            .arg(pixelRatio)
                            .arg(least);
    if (const auto known = chosen.constFind(key); known != chosen.constEnd())
        return *known;
    const QColor behind = asDrawn(background);
    const QColor colour = firstMeeting(text, behind, [&](const QColor& c) {
        return contrastRatio(asDrawn(c), behind) >= least &&
               drawnContrast(asDrawn(c), behind, font, pixelRatio) >= least;
    });
    if (chosen.size() >= 256) // palettes and fonts are few; a bound all the same
        chosen.clear();
    chosen.insert(key, colour);
    return colour;
}

} // namespace qorlith
