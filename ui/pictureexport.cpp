/*
 * Proposes a file name, lets the user pick the target and writes the picture there. Each refusal
 * along the way ends the export with no path and nothing written.
 */
#include "ui/pictureexport.h"

#include "ui/interaction.h"
#include "ui/startfolders.h"

#include <QFileInfo>

namespace qorlith {

namespace {

// Whether the last four characters of a name, lower-cased, are ".jpg".
bool endsInJpg(const QString& name) {
    return name.right(4).toLower() == QStringLiteral(".jpg");
}

} // namespace

QString proposedPictureName(const QString& caption) {
    // The extension is added before the cleaning: "a/b" becomes "a/b.jpg" and then "a_b.jpg".
    QString name = endsInJpg(caption) ? caption : caption + QStringLiteral(".jpg");
    static const QString kReserved = QStringLiteral("/\\:*?\"<>|");
    for (QChar& c : name)
        if (c.unicode() < 0x20 || c == QChar(0x7F) || kReserved.contains(c))
            c = QLatin1Char('_');
    return name;
}

std::optional<QString> exportPicture(QWidget* parent, const Picture& picture,
                                     const QString& caption) {
    const std::optional<QString> chosen =
        interaction().saveFileDialog(parent, {.filter = QStringLiteral("JPEG|*.jpg"),
                                              .proposedName = proposedPictureName(caption),
                                              .picturePreview = true,
                                              .folder = startFolder(FileFolder::Pictures)});
    if (!chosen)
        return std::nullopt;
    // Remembered at once, even if the user then declines to replace a file.
    rememberFolderOf(FileFolder::Pictures, *chosen);
    const QString target = endsInJpg(*chosen) ? *chosen : *chosen + QStringLiteral(".jpg");
    // Checked on the completed name, since choosing "photo" may hit an existing "photo.jpg" that
    // the dialog never saw.
    if (QFileInfo::exists(target) && !confirmReplace(parent))
        return std::nullopt;
    if (picture.isEmpty())
        return std::nullopt;
    picture.saveToFile(target);
    return target;
}

} // namespace qorlith
