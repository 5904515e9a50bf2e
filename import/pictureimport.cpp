/*
 * Turns the bytes of a picture file into JPEG data plus the facts shown to the user. sniffPicture
 * names the kind first: a JPEG is checked and kept byte for byte, while other known kinds are
 * decoded and encoded anew. Failures come back as an ImportFailure in the result, and the text
 * functions at the end turn results into Russian wording for the interface.
 */
#include "import/pictureimport.h"

#include "core/picture.h"
#include "import/picturedecode.h"
#include "import/picturesniff.h"

#include <QFile>

namespace qorlith {

using namespace importing;

namespace {

ImportedPicture failed(ImportFailure failure, PictureKind kind) {
    ImportedPicture result;
    result.failure = failure;
    result.sourceFormat = QString::fromLatin1(kindName(kind));
    return result;
}

// A frame of a kind the decoder does not take (lossless, hierarchical) or of samples not 8 bits.
bool unsupportedFrame(const Sniffed& sniffed) {
    // Passes 0xC0 to 0xC2, 0xC9 and 0xCA with 8-bit samples; 0xC1 with 12-bit samples is
    // unsupported. A marker of 0 means no frame was found, so the precision says nothing and
    // keptJpeg reports NotPicture instead.
    const int f = sniffed.jpegFrame;
    return f == 0xC3 || (f >= 0xC5 && f <= 0xC7) || f >= 0xCB ||
           (f != 0 && sniffed.jpegPrecision != 8);
}

// A JPEG is kept as it is, where it can be shown: its header read, its decoding within the limits
// (at the smallest scale) and its work within the budget.
ImportedPicture keptJpeg(const QByteArray& bytes, const Sniffed& sniffed) {
    JpegFacts facts;
    if (!readJpegFacts(bytes, facts))
        return failed(sniffed.cutShort            ? ImportFailure::Truncated
                      : unsupportedFrame(sniffed) ? ImportFailure::Unsupported
                                                  : ImportFailure::NotPicture,
                      sniffed.kind);
    // Asks for the smallest target, 1 × 1, so 0 means that no scale will do. This comes before the
    // cut-short test, so a file with both faults is reported as too large.
    if (jpegScaleFor(facts, 1, 1) == 0)
        return failed(ImportFailure::TooLarge, sniffed.kind);
    if (sniffed.cutShort)
        return failed(ImportFailure::Truncated, sniffed.kind);
    ImportedPicture result;
    result.jpeg = bytes;
    result.sourceFormat = QStringLiteral("JPEG");
    // The bytes keep their stored orientation; only the reported size is that of the upright
    // picture.
    result.size = uprightSize(QSize(facts.width, facts.height), facts.orientation);
    return result;
}

ImportedPicture converted(const QByteArray& bytes, const Sniffed& sniffed) {
    const bool heif = sniffed.kind == PictureKind::Heif || sniffed.kind == PictureKind::Avif;
    if (sniffed.broken) // no decoder sees such bytes
        return failed(ImportFailure::NotPicture, sniffed.kind);
    // Refuses an oversized picture before any decoder runs. An empty claimed size proves nothing,
    // so such a file goes on to the decoder.
    if (!sniffed.claimed.isEmpty() && !withinDecodeLimits(sniffed.claimed))
        return failed(ImportFailure::TooLarge, sniffed.kind);
    Decoded d = heif ? decodeHeif(bytes) : decodeWithQt(bytes, sniffed.kind);
    if (d.failure != ImportFailure::None || d.image.isNull()) {
        const ImportFailure why =
            d.failure == ImportFailure::None ? ImportFailure::NotPicture : d.failure;
        // Missing data explains most decoder errors better than the error itself, so NotPicture or
        // Unsupported becomes Truncated here, but TooLarge stands.
        return failed(sniffed.cutShort && why != ImportFailure::TooLarge ? ImportFailure::Truncated
                                                                         : why,
                      sniffed.kind);
    }
    if (sniffed.cutShort) // decoders give what they could of such a file, without saying so
        return failed(ImportFailure::Truncated, sniffed.kind);
    const std::string jpeg = storedJpeg(d.image, lossyKind(sniffed.kind));
    // The encoder gives no reason for an empty result, so it is reported as a picture too large to
    // store.
    if (jpeg.empty())
        return failed(ImportFailure::TooLarge, sniffed.kind);
    ImportedPicture result;
    result.jpeg = QByteArray(jpeg.data(), qsizetype(jpeg.size()));
    result.sourceFormat = QString::fromLatin1(kindName(sniffed.kind));
    result.size = d.image.size();
    result.converted = true;
    return result;
}

} // namespace

ImportedPicture importPicture(const QByteArray& fileBytes) {
    const Sniffed sniffed = sniffPicture(fileBytes);
    switch (sniffed.kind) {
    case PictureKind::Unknown:
        return failed(ImportFailure::NotPicture, sniffed.kind);
    case PictureKind::Jpeg:
        return keptJpeg(fileBytes, sniffed);
    default:
        return converted(fileBytes, sniffed);
    }
}

ImportedPicture importPictureFile(const QString& path) {
    QFile file(path);
    // A file that cannot be opened is reported as NotPicture, with no source format since nothing
    // was read.
    if (!file.open(QIODevice::ReadOnly))
        return {ImportFailure::NotPicture, {}, {}, {}, false};
    return importPicture(file.readAll());
}

QString importFailureText(ImportFailure failure) {
    switch (failure) {
    case ImportFailure::None:
        return {};
    case ImportFailure::NotPicture:
        return QStringLiteral("файл не является рисунком");
    case ImportFailure::Truncated:
        return QStringLiteral("файл обрезан");
    case ImportFailure::TooLarge:
        return QStringLiteral("рисунок слишком велик");
    case ImportFailure::Unsupported:
        return QStringLiteral("формат не поддерживается");
    }
    // Reached only by a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new one lacks a text.
    return {};
}

QString importSummary(const ImportedPicture& picture) {
    if (!picture.ok())
        return {};
    // Counts 2^20 bytes to a megabyte, with a decimal comma: 1572864 bytes show as 1,5.
    const QString megabytes =
        QString::number(double(picture.jpeg.size()) / (1 << 20), 'f', 1).replace('.', ',');
    const QString size =
        QStringLiteral("%1 × %2").arg(picture.size.width()).arg(picture.size.height());
    if (picture.converted)
        return QStringLiteral("%1 %2 → JPEG, %3 МБ").arg(picture.sourceFormat, size, megabytes);
    return QStringLiteral("%1 %2, %3 МБ").arg(picture.sourceFormat, size, megabytes);
}

QStringList pictureFileFilters() {
    static const char* const kExtensions[] = {"jpg",  "jpeg", "jpe",  "jfif", "png",
                                              "webp", "tif",  "tiff", "bmp",  "dib",
                                              "gif",  "heic", "heif", "hif",  "avif"};
    QStringList patterns;
    for (const char* extension : kExtensions) {
        const QString e = QString::fromLatin1(extension);
        // Both cases are listed because file patterns can be case-sensitive; a mixed one such as
        // "Jpg" matches neither there.
        patterns << QStringLiteral("*.") + e << QStringLiteral("*.") + e.toUpper();
    }
    return {QStringLiteral("Рисунки (%1)").arg(patterns.join(' ')),
            QStringLiteral("JPEG (*.jpg *.jpeg)")};
}

} // namespace qorlith
