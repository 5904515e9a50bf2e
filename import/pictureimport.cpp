#include "import/pictureimport.h"

#include "core/picture.h"

#include <QFile>

namespace qorlith {

ImportedPicture importPicture(const QByteArray& fileBytes) {
    ImportedPicture result;
    JpegFacts facts;
    if (readJpegFacts(fileBytes, facts)) {
        result.jpeg = fileBytes;
        result.sourceFormat = QStringLiteral("JPEG");
        result.size = uprightSize(QSize(facts.width, facts.height), facts.orientation);
        return result;
    }
    result.failure = fileBytes.isEmpty() ? ImportFailure::NotPicture : ImportFailure::Unsupported;
    return result;
}

ImportedPicture importPictureFile(const QString& path) {
    QFile file(path);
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
    return {};
}

QString importSummary(const ImportedPicture&) {
    return {};
}

QStringList pictureFileFilters() {
    return {QStringLiteral("JPEG (*.jpg *.jpeg)")};
}

} // namespace qorlith
