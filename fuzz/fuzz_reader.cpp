// Feeds arbitrary bytes to the document reader. Pictures get their headers read against a real
// template, so the whole load path runs; a raised CoreError is an expected outcome of bad data.
#include "coreUnit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <turbojpeg.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

QByteArray tinyJpeg() {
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

// A data folder holding the template, alive for the whole run.
struct DataFolder {
    QTemporaryDir dir;
    DataFolder() {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("template.jpg")));
        if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(tinyJpeg()) <= 0)
            std::abort();
        qorlith::setDataFolderForTesting(dir.path());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static DataFolder folder;
    auto buffer = qorlith::ByteBuffer::allocate(size);
    if (size > 0)
        std::memcpy(buffer->data(), data, size);
    DocumentModel doc;
    try {
        qorlith::parseDocument(buffer, doc);
    } catch (const qorlith::CoreError&) {
        // undecodable picture header: rejected, as a load would be
    }
    // Whatever was accepted must keep the model's invariants.
    if (doc.SectionItems.size() != doc.SectionTitles.size() ||
        doc.PictureInUse.size() != doc.Pictures.size())
        std::abort();
    qsizetype pictureBytes = 0;
    for (const qorlith::Picture& picture : doc.Pictures)
        pictureBytes += qsizetype(picture.jpegData().size());
    if (std::size_t(pictureBytes) > size)
        std::abort();
    for (const auto& items : doc.SectionItems)
        for (const DocumentItem& item : items)
            if (item.kind == ikPicture &&
                (item.pictureRef < 0 || item.pictureRef >= doc.Pictures.size()))
                std::abort();
    return 0;
}
