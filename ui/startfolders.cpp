/*
 * Chooses the folder a file dialog opens in and records the folder of the file picked.
 * startFolder() tries the stored folder first and falls back to the desktop's;
 * chooseDocumentToOpen() joins both halves around the dialog. The stored values live in the
 * suite's settings file under one key per kind, and the recent documents switch governs reading
 * and writing alike.
 */
#include "ui/startfolders.h"

#include "ui/interaction.h"
#include "ui/previewcopy.h"
#include "ui/recentdocuments.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace qorlith {

namespace {

// These keys are in users' settings files, so renaming one loses the folder remembered under it.
QString settingsKey(FileFolder kind) {
    switch (kind) {
    case FileFolder::Documents:
        return QStringLiteral("Folders/Documents");
    case FileFolder::Pictures:
        return QStringLiteral("Folders/Pictures");
    case FileFolder::Pdf:
        break;
    }
    return QStringLiteral("Folders/Pdf");
}

// The plain comparison also works for folders that do not exist. Canonical paths then see through
// symbolic links, but are empty for a missing folder, so without the check two different missing
// folders would count as equal.
bool sameFolder(const QString& a, const QString& b) {
    const QFileInfo fa(a), fb(b);
    if (fa.absoluteFilePath() == fb.absoluteFilePath())
        return true;
    const QString canonical = fa.canonicalFilePath();
    return !canonical.isEmpty() && canonical == fb.canonicalFilePath();
}

} // namespace

QString standardFolder(FileFolder kind) {
    const QString folder = QStandardPaths::writableLocation(
        kind == FileFolder::Pictures ? QStandardPaths::PicturesLocation
                                     : QStandardPaths::DocumentsLocation);
    return !folder.isEmpty() && QFileInfo(folder).isDir()
               ? QDir::toNativeSeparators(folder)
               : QDir::toNativeSeparators(QDir::homePath());
}

QString rememberedFolder(FileFolder kind) {
    if (!recentRecordingOn())
        return {};
    const QString folder = suiteSettings().value(settingsKey(kind)).toString();
    // A relative path would depend on the current directory, so it is refused like a folder that
    // has vanished.
    return !folder.isEmpty() && QDir::isAbsolutePath(folder) && QFileInfo(folder).isDir()
               ? folder
               : QString();
}

QString startFolder(FileFolder kind) {
    const QString remembered = rememberedFolder(kind);
    return remembered.isEmpty() ? standardFolder(kind) : remembered;
}

void rememberFolderOf(FileFolder kind, const QString& chosenFile) {
    if (chosenFile.isEmpty() || !recentRecordingOn())
        return;
    const QString folder = QDir::toNativeSeparators(QFileInfo(chosenFile).absolutePath());
    if (isPreviewFolder(folder))
        return;
    QSettings settings = suiteSettings();
    // Choosing again from the same folder leaves the settings untouched.
    if (settings.value(settingsKey(kind)).toString() != folder)
        settings.setValue(settingsKey(kind), folder);
}

bool isPreviewFolder(const QString& folder) {
    return sameFolder(folder, QFileInfo(previewCopyPath()).absolutePath());
}

QString documentFilter() {
    return QStringLiteral("Qorlith files|*.qorlix");
}

std::optional<QString> chooseDocumentToOpen(QWidget* parent) {
    std::optional<QString> path = interaction().openFileDialog(
        parent, {.filter = documentFilter(), .folder = startFolder(FileFolder::Documents)});
    // A cancelled dialog keeps the folder remembered before.
    if (path)
        rememberFolderOf(FileFolder::Documents, *path);
    return path;
}

} // namespace qorlith
