#include "ui/picturetransfer.h"

#include "ui/fittedpicture.h"
#include "ui/pictureexport.h"

#include <QDir>
#include <QMimeData>
#include <QTemporaryDir>
#include <memory>

namespace qorlith {

QSize largestUprightSize(const Picture& picture) {
    const int num = picture.scaleFor(picture.size());
    if (num == 0)
        return {};
    return uprightSize(picture.scaledSize(num), picture.orientation());
}

QMimeData* pictureMimeData(const Picture& picture, const QImage& upright) {
    auto* data = new QMimeData;
    if (!upright.isNull())
        data->setImageData(upright);
    if (!picture.isEmpty())
        data->setData(QStringLiteral("image/jpeg"), picture.bytes().view().toByteArray());
    return data;
}

QString pictureDragFile(const Picture& picture, const QString& caption) {
    // One folder for the process, removed with everything in it when the process ends.
    static std::unique_ptr<QTemporaryDir> folder;
    if (!folder)
        folder = std::make_unique<QTemporaryDir>();
    if (!folder->isValid() || picture.isEmpty())
        return {};
    // A folder of its own for each drag, so that equal captions do not meet.
    static int drags = 0;
    const QString sub = QString::number(++drags);
    if (!QDir(folder->path()).mkdir(sub))
        return {};
    const QString path = folder->filePath(sub + u'/' + proposedPictureName(caption));
    try {
        picture.saveToFile(path);
    } catch (const CoreError&) {
        return {};
    }
    return path;
}

} // namespace qorlith
