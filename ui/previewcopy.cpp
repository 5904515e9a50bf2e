#include "ui/previewcopy.h"

#include "core/coreUnit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qorlith {

namespace {

// The folder of the preview copy when the data folder cannot take it.
QString previewFallbackFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && QFileInfo(runtime).isDir())
        return QDir(runtime).filePath(QStringLiteral("qorlith"));
    const QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    const QString cacheHome =
        QDir::isAbsolutePath(cache) ? cache : QDir::homePath() + QLatin1String("/.cache");
    return QDir(cacheHome).filePath(QStringLiteral("qorlith"));
}

bool dataFolderTakesPreview() {
    // A missing data folder keeps the copy there, so that the save fails as it always did.
    const QFileInfo data(dataFolder());
    return !data.isDir() || data.isWritable();
}

} // namespace

QString previewCopyPath() {
    const QString folder = dataFolderTakesPreview() ? dataFolder() : previewFallbackFolder();
    return QDir::toNativeSeparators(
        QFileInfo(QDir(folder).filePath(QStringLiteral("tmp"))).absoluteFilePath());
}

QString makePreviewCopyPath() {
    if (!dataFolderTakesPreview()) {
        const QString folder = previewFallbackFolder();
        if (!QFileInfo(folder).isDir() && QDir().mkpath(folder))
            QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
    }
    return previewCopyPath();
}

bool isPreviewCopy(const QString& path) {
    const QFileInfo file(path), preview(previewCopyPath());
    if (file.absoluteFilePath() == preview.absoluteFilePath())
        return true;
    // The same file reached through a link or another spelling of the folder.
    const QString canonical = file.canonicalFilePath();
    return !canonical.isEmpty() && canonical == preview.canonicalFilePath();
}

} // namespace qorlith
