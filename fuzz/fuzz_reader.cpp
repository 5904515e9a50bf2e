// Feeds arbitrary bytes to the document reader. Pictures get their headers read against a real
// template, so the whole load path runs; a raised CoreError is an expected outcome of bad data.
#include "fuzz/templatefolder.h"

#include <cstdint>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static qorlith::fuzz::TemplateFolder folder;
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
