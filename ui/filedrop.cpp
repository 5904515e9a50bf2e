/*
 * Decides what a drop carries by turning its URLs into native local paths and then testing only
 * the names; the files themselves are not opened. Both drop functions take the drop whole or not
 * at all.
 */
#include "ui/filedrop.h"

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
        // One remote URL rejects the whole drop, so a mixed drop is not taken in part.
        if (!url.isLocalFile() || url.toLocalFile().isEmpty())
            return {};
        files << QDir::toNativeSeparators(url.toLocalFile());
    }
    return files;
}

} // namespace

bool namedAsJpeg(const QString& path) {
    return path.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
           path.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
}

std::optional<QString> droppedDocument(const QMimeData* data) {
    const QStringList files = localFiles(data);
    // The count is tested first, since constFirst must not be called on an empty list.
    if (files.size() != 1 ||
        !files.constFirst().endsWith(QLatin1String(".qorlix"), Qt::CaseInsensitive))
        return std::nullopt;
    return files.constFirst();
}

QStringList droppedJpegFiles(const QMimeData* data) {
    const QStringList files = localFiles(data);
    for (const QString& file : files)
        if (!namedAsJpeg(file))
            return {};
    return files;
}

} // namespace qorlith
