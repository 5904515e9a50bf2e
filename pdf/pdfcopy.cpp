#include "pdf/pdfcopy.h"

#include "pdf/pdfrender.h"

#include <qpdf/Buffer.hh>

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qorlith::pdf {

int placeholderSlot(QByteArrayView data) {
    // SOI, then the comment segment: FF FE, its length, the text.
    if (data.size() < 6 || !data.startsWith("\xFF\xD8\xFF\xFE"))
        return -1;
    const int length =
        (static_cast<unsigned char>(data[4]) << 8) | static_cast<unsigned char>(data[5]);
    if (length < 2 || 4 + length > data.size())
        return -1;
    const QByteArrayView comment = data.sliced(6, length - 2);
    const QByteArrayView prefix(kPlaceholderComment);
    if (!comment.startsWith(prefix))
        return -1;
    bool ok = false;
    const int slot = comment.sliced(prefix.size()).toInt(&ok);
    return ok ? slot : -1;
}

namespace {

// The slot an image's data names when it is a placeholder, else -1.
int slotOf(QPDFObjectHandle& object) {
    if (!object.isStream() || !object.getDict().getKey("/Subtype").isNameAndEquals("/Image"))
        return -1;
    const std::shared_ptr<Buffer> raw = object.getRawStreamData();
    return placeholderSlot(
        QByteArrayView(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize())));
}

} // namespace

// The table of numbers grows as objects are met: asking qpdf how many objects the part holds would
// have it read every one of them at once.
PartCopier::PartCopier(PdfOutput& out, PictureIdFn pictureId, PictureFn picture)
    : out_(out), pictureId_(std::move(pictureId)), picture_(std::move(picture)) {}

int PartCopier::number(QPDFObjectHandle indirect) {
    const int local = indirect.getObjectID();
    if (local <= 0)
        throw std::runtime_error("a drawn part refers to an object it lacks");
    if (std::size_t(local) >= ids_.size())
        ids_.resize(std::size_t(local) + 1, 0);
    int& id = ids_[std::size_t(local)];
    if (id != 0)
        return id;
    const int slot = slotOf(indirect);
    if (slot >= 0) {
        const auto [picture, isNew] = pictureId_(slot);
        if (isNew)
            pictures_.push_back({picture, slot, indirect});
        return id = picture;
    }
    id = out_.reserve();
    queued_.emplace_back(indirect, id);
    return id;
}

QByteArray PartCopier::value(QPDFObjectHandle handle) {
    return handle.isIndirect() ? reference(number(handle)) : body(handle);
}

QByteArray PartCopier::body(QPDFObjectHandle handle) {
    if (handle.isArray()) {
        QByteArray text = "[";
        for (QPDFObjectHandle item : handle.aitems())
            text += value(item) + ' ';
        if (text.size() > 1)
            text.chop(1);
        return text + ']';
    }
    if (handle.isDictionary())
        return "<< " + entries(handle) + ">>";
    if (handle.isStream())
        throw std::runtime_error("a drawn part holds a direct stream");
    return QByteArray::fromStdString(handle.unparse());
}

QByteArray PartCopier::entries(QPDFObjectHandle dictionary,
                               std::initializer_list<const char*> skip) {
    QByteArray text;
    for (auto [name, item] : dictionary.ditems()) {
        const std::string& key = name;
        if (item.isNull() ||
            std::any_of(skip.begin(), skip.end(), [&key](const char* s) { return key == s; }))
            continue;
        text += QByteArray::fromStdString(QPDFObjectHandle::newName(key).unparse()) + ' ' +
                value(item) + ' ';
    }
    return text;
}

// A stream's data goes as it was drawn (compressed as cairo compressed it), its length given
// directly.
void PartCopier::copy(QPDFObjectHandle object, int id) {
    if (!object.isStream()) {
        out_.object(id, body(object));
        return;
    }
    const std::shared_ptr<Buffer> raw = object.getRawStreamData();
    out_.begin(id);
    out_.write("<< " + entries(object.getDict(), {"/Length"}) + "/Length " +
               QByteArray::number(qulonglong(raw->getSize())) + " >>\nstream\n");
    out_.write(
        QByteArrayView(reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize())));
    out_.write("\nendstream");
    out_.end();
}

void PartCopier::copyQueued() {
    while (!queued_.empty() || !pictures_.empty()) {
        if (!pictures_.empty()) {
            QueuedPicture picture = pictures_.back();
            pictures_.pop_back();
            const QByteArray keys = entries(picture.placeholder.getDict(),
                                            {"/Length", "/Filter", "/DecodeParms", "/Decode"});
            picture_(picture.id, picture.slot, keys);
            continue;
        }
        auto [object, id] = queued_.back();
        queued_.pop_back();
        copy(object, id);
    }
}

} // namespace qorlith::pdf
