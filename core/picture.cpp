#include "core/picture.h"
#include "core/savefile.h"

namespace qorlith {

namespace {

const unsigned char* bytesOf(QByteArrayView data) {
    return reinterpret_cast<const unsigned char*>(data.data());
}

} // namespace

bool readJpegFacts(QByteArrayView data, JpegFacts& facts, QString* why) {
    std::string message;
    if (readJpegFacts(bytesOf(data), std::size_t(data.size()), facts, &message))
        return true;
    if (why)
        *why = QString::fromLocal8Bit(message);
    return false;
}

bool decodeJpeg(QByteArrayView data, int num, unsigned char* pixels, qsizetype pitch) {
    return decodeJpeg(bytesOf(data), std::size_t(data.size()), num, pixels, pitch);
}

bool decodeJpegRegion(QByteArrayView data, QRect region, unsigned char* pixels, qsizetype pitch) {
    return !region.isEmpty() &&
           decodeJpegRegion(bytesOf(data), std::size_t(data.size()), region.x(), region.y(),
                            region.width(), region.height(), pixels, pitch);
}

Picture Picture::fromJpeg(SharedBytes data) {
    Picture p;
    p.valid_ = true;
    if (!data.isEmpty()) {
        QString why;
        if (!readJpegFacts(data.view(), p.facts_, &why))
            throw CoreError(
                QStringLiteral("Ошибка данных JPEG: заголовок не читается (%1)").arg(why));
    }
    p.data_ = std::move(data);
    return p;
}

Picture Picture::fromFile(const QString& path) {
    QString why;
    auto buffer = readWholeFile(path, &why);
    if (!buffer)
        throw CoreError(QStringLiteral("Не удаётся открыть файл \"%1\". %2").arg(path, why));
    const std::size_t size = buffer->size();
    return fromJpeg(SharedBytes(std::move(buffer), 0, size));
}

QSize Picture::uprightSize() const {
    return qorlith::uprightSize(size(), facts_.orientation);
}

QSize Picture::scaledSize(int num) const {
    return {jpegScaledDim(width(), num), jpegScaledDim(height(), num)};
}

int Picture::scaleFor(QSize target) const {
    return isEmpty() ? 0 : jpegScaleFor(facts_, target.width(), target.height());
}

void Picture::saveToFile(const QString& path) const {
    QString why;
    if (!replaceFileContent(path, {data_.view()}, &why))
        throw CoreError(QStringLiteral("Не удаётся создать файл \"%1\". %2").arg(path, why));
}

QByteArray jpegWithOrientation(QByteArrayView jpeg, int orientation) {
    std::string out;
    if (!jpegWithOrientation(bytesOf(jpeg), std::size_t(jpeg.size()), orientation, out))
        return {};
    return QByteArray(out.data(), qsizetype(out.size()));
}

} // namespace qorlith
