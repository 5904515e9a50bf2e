#pragma once
// A data folder holding a real template.jpg, alive for a whole fuzzing run, so that documents
// with pictures get their headers read as a load would.
#include "core/coreUnit.h"
#include "core/jpeg/jpegencode.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>
#include <vector>

namespace qorlith::fuzz {

// An 8 × 8 grey picture.
inline QByteArray tinyJpeg() {
    const std::vector<unsigned char> pixels(8 * 8 * 3, 128);
    return QByteArray::fromStdString(
        encodeJpeg(pixels.data(), 8, 8, 0, JpegPixels::Rgb,
                   {.quality = 90, .sampling = JpegSampling::Chroma420}));
}

struct TemplateFolder {
    QTemporaryDir dir;
    TemplateFolder() {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("template.jpg")));
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(tinyJpeg()) <= 0)
            std::abort();
        qorlith::setDataFolderForTesting(dir.path());
    }
};

} // namespace qorlith::fuzz
