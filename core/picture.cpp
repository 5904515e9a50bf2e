/*
 * Ties the Qt side to the plain decoder: byte views go in as pointer and size, and failures come
 * back as false, an empty result or a CoreError. A Picture either holds its bytes in data_, or has
 * file_ set with an offset and length; bytes(), writeBytes() and withBytes() choose by file_
 * alone. The facts are taken once when the picture is made, so sizes and scales never need the
 * bytes again.
 */
#include "core/picture.h"

#include "core/picturefile.h"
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
    // Empty data skips the header and keeps the default facts, so the picture is valid but empty.
    if (!data.isEmpty()) {
        QString why;
        if (!readJpegFacts(data.view(), p.facts_, &why))
            throw CoreError(
                QStringLiteral("Ошибка данных JPEG: заголовок не читается (%1)").arg(why));
    }
    // Moved only after the header was read from it.
    p.data_ = std::move(data);
    return p;
}

Picture Picture::fromFile(const QString& path) {
    QString why;
    auto buffer = readWholeFile(path, &why);
    if (!buffer)
        throw CoreError(QStringLiteral("Не удаётся открыть файл \"%1\". %2").arg(path, why));
    // Taken before the call below: arguments are evaluated in no fixed order, so `buffer` could
    // already be moved from.
    const std::size_t size = buffer->size();
    return fromJpeg(SharedBytes(std::move(buffer), 0, size));
}

Picture Picture::inFile(std::shared_ptr<const DocumentFile> file, std::int64_t offset,
                        std::int64_t length, const JpegFacts& facts) {
    Picture p;
    p.valid_ = true;
    // A length of 0 drops the file and the facts, giving the same valid empty picture as fromJpeg
    // does for empty data.
    p.facts_ = length > 0 ? facts : JpegFacts{};
    if (length > 0) {
        p.file_ = std::move(file);
        p.offset_ = offset;
        p.length_ = length;
    }
    return p;
}

SharedBytes Picture::bytes() const {
    if (!file_)
        return data_;
    auto read = file_->read(offset_, length_);
    // A picture with a file has a length above 0, so empty bytes mean a failed read.
    if (!read)
        return {};
    const std::size_t size = read->size();
    return SharedBytes(std::move(read), 0, size);
}

bool Picture::writeBytes(const std::function<void(QByteArrayView)>& write) const {
    if (!file_) {
        // An empty picture still calls `write` once, with an empty view.
        write(data_.view());
        return true;
    }
    return file_->readInPieces(offset_, length_, write);
}

Picture Picture::withBytes() const {
    if (!file_)
        return *this;
    SharedBytes held = bytes();
    if (held.isEmpty())
        return *this;
    Picture p = *this;
    p.data_ = std::move(held);
    p.file_.reset();
    // Cleared along with the file, as sameAs compares them and byteCount() must now count the held
    // bytes.
    p.offset_ = p.length_ = 0;
    return p;
}

// Compares where the bytes are, not what they say: two separate reads of the same file differ. The
// orientation is the only fact compared, and valid_ tells a null picture from an empty one.
bool Picture::sameAs(const Picture& other) const {
    return valid_ == other.valid_ && data_.sharesWith(other.data_) && file_ == other.file_ &&
           offset_ == other.offset_ && length_ == other.length_ &&
           facts_.orientation == other.facts_.orientation;
}

QSize Picture::uprightSize() const {
    // Qualified, because the member of the same name hides the free function.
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
    const SharedBytes data = bytes();
    // A failed read gives no bytes while byteCount() still tells the length in the file, so the
    // sizes differ. Raising here, before replaceFileContent, leaves the target file alone.
    if (data.size() != byteCount()) {
        why = QStringLiteral("Файл изменился во время чтения");
        throw CoreError(QStringLiteral("Не удаётся создать файл \"%1\". %2").arg(path, why));
    }
    if (!replaceFileContent(path, {data.view()}, &why))
        throw CoreError(QStringLiteral("Не удаётся создать файл \"%1\". %2").arg(path, why));
}

QByteArray jpegWithOrientation(QByteArrayView jpeg, int orientation) {
    std::string out;
    if (!jpegWithOrientation(bytesOf(jpeg), std::size_t(jpeg.size()), orientation, out))
        return {};
    return QByteArray(out.data(), qsizetype(out.size()));
}

QByteArray turnedJpeg(const Picture& picture, bool clockwise) {
    return jpegWithOrientation(picture.jpegData().view(),
                               turnedOrientation(picture.orientation(), clockwise));
}

} // namespace qorlith
