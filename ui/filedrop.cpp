#include "filedrop.h"

#include <QDir>
#include <QMimeData>
#include <QUrl>

namespace qorlith {

namespace {

// The native paths of the dropped URLs; empty when any of them is not a local file.
QStringList localFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls())
        return files;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            return {};
        files << QDir::toNativeSeparators(url.toLocalFile());
    }
    return files;
}

bool endsWithAny(const QString& name, std::initializer_list<QLatin1String> suffixes) {
    for (QLatin1String suffix : suffixes)
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

std::optional<QString> droppedDocument(const QMimeData* data) {
    const QStringList files = localFiles(data);
    if (files.size() != 1 || !endsWithAny(files.constFirst(), {QLatin1String(".qorlix")}))
        return std::nullopt;
    return files.constFirst();
}

QStringList droppedJpegFiles(const QMimeData* data) {
    const QStringList files = localFiles(data);
    for (const QString& file : files)
        if (!endsWithAny(file, {QLatin1String(".jpg"), QLatin1String(".jpeg")}))
            return {};
    return files;
}

} // namespace qorlith
