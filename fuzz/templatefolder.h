#pragma once
// A data folder holding a real template.jpg, alive for a whole fuzzing run, so that documents
// with pictures get their headers read as a load would.
#include "core/coreUnit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <turbojpeg.h>

#include <cstdlib>
#include <vector>

namespace qorlith::fuzz {

inline QByteArray tinyJpeg() {
    std::vector<unsigned char> pixels(8 * 8 * 3, 128);
    tjhandle tj = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long size = 0;
    QByteArray jpeg;
    if (tjCompress2(tj, pixels.data(), 8, 0, 8, TJPF_RGB, &out, &size, TJSAMP_420, 90, 0) == 0)
        jpeg = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    tjFree(out);
    tjDestroy(tj);
    return jpeg;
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
