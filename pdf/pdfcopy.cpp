/*
 * Gives the part's objects their final numbers on demand. Writing a value calls number() for each
 * reference in it, which assigns a number at the first meeting and queues the object. copyQueued()
 * then empties the queues, and each copy may fill them again. ids_ is shared by all of this and
 * makes repeated or circular references end. A caller that has used value(), entries() or number()
 * must call copyQueued() afterwards, or the numbers handed out name objects that were not written.
 */
#include "pdf/pdfcopy.h"

#include "pdf/pdfrender.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qorlith::pdf {

namespace {

// The slot an object names when it is a placeholder image, else -1.
int slotOf(const PartReader& part, const PartObject& object) {
    if (!object.stream || !part.get(object.value, "/Subtype").isName("/Image"))
        return -1;
    return placeholderSlot(object.data);
}

} // namespace

int placeholderSlot(QByteArrayView data) {
    // SOI, then the comment segment: FF FE, its length, the text.
    if (data.size() < 6 || !data.startsWith("\xFF\xD8\xFF\xFE"))
        return -1;
    // High byte first, and the length counts its own two bytes: 00 10 is 16, so 14 bytes of text
    // start at offset 6.
    const int length =
        (static_cast<unsigned char>(data[4]) << 8) | static_cast<unsigned char>(data[5]);
    if (length < 2 || 4 + length > data.size())
        return -1;
    const QByteArrayView comment = data.sliced(6, length - 2);
    const QByteArrayView prefix(kPlaceholderComment);
    if (!comment.startsWith(prefix))
        return -1;
    bool ok = false;
    // The whole rest must be a number; an empty rest leaves `ok` false and gives -1.
    const int slot = comment.sliced(prefix.size()).toInt(&ok);
    return ok ? slot : -1;
}

// The table of numbers grows as objects are met: the part's table is not walked at once.
PartCopier::PartCopier(const PartReader& part, PdfOutput& out, PictureIdFn pictureId,
                       PictureFn picture)
    : part_(part), out_(out), pictureId_(std::move(pictureId)), picture_(std::move(picture)) {}

int PartCopier::number(int local) {
    // Checked before `local` sizes and indexes ids_.
    if (!part_.has(local))
        throw std::runtime_error("a drawn part refers to an object it lacks");
    if (std::size_t(local) >= ids_.size())
        ids_.resize(std::size_t(local) + 1, 0);
    // This reference dangles if ids_ is resized, so pictureId_ must not call back into number().
    int& id = ids_[std::size_t(local)];
    if (id != 0)
        return id;
    PartObject object = part_.read(local);
    const int slot = slotOf(part_, object);
    if (slot >= 0) {
        const auto [picture, isNew] = pictureId_(slot);
        // Queued only when new, so a picture shown by several placeholders is written once, with
        // the first one's keys.
        if (isNew)
            pictures_.push_back({picture, slot, local});
        return id = picture;
    }
    // Stored before the object is copied, so that a reference back to it finds this number instead
    // of queueing it again.
    id = out_.reserve();
    queued_.emplace_back(object, id);
    return id;
}

// The text is built in one buffer: the many small values of a part's pages would otherwise each
// take an allocation of their own.
QByteArray PartCopier::value(const PartValue& value) {
    QByteArray text;
    appendValue(text, value);
    return text;
}

QByteArray PartCopier::entries(const PartValue& dictionary,
                               std::initializer_list<const char*> skip) {
    QByteArray text;
    appendEntries(text, dictionary, skip);
    return text;
}

void PartCopier::appendValue(QByteArray& text, const PartValue& value) {
    switch (value.kind) {
    // Only the number is written here; the object waits in the queue, so recursion goes as deep as
    // direct nesting, not along chains of references.
    case PartValue::Reference:
        appendReference(text, number(part_.target(value)));
        return;
    case PartValue::Array: {
        text += '[';
        bool first = true;
        for (const PartValue& item : part_.items(value)) {
            if (!first)
                text += ' ';
            first = false;
            appendValue(text, item);
        }
        text += ']';
        return;
    }
    case PartValue::Dictionary:
        text += "<< ";
        appendEntries(text, value, {});
        text += ">>";
        return;
    default:
        text += value.text;
    }
}

void PartCopier::appendEntries(QByteArray& text, const PartValue& dictionary,
                               std::initializer_list<const char*> skip) {
    for (const auto& [key, item] : part_.entries(dictionary)) {
        const PartValue name{PartValue::Name, key};
        // Skipped before appendValue(), so what a skipped entry refers to is not queued on its
        // account: leaving out a page's /Parent keeps the drawn page tree out.
        if (std::any_of(skip.begin(), skip.end(), [&](const char* s) { return name.isName(s); }) ||
            part_.isNull(item))
            continue;
        text += key;
        text += ' ';
        appendValue(text, item);
        text += ' ';
    }
}

// A stream's data goes as it was drawn (compressed as cairo compressed it), its length given
// directly.
void PartCopier::copy(const PartObject& object, int id) {
    if (!object.stream) {
        out_.object(id, value(object.value));
        return;
    }
    out_.begin(id);
    out_.write("<< " + entries(object.value, {"/Length"}) + "/Length " +
               QByteArray::number(object.data.size()) + " >>\nstream\n");
    out_.write(object.data);
    out_.write("\nendstream");
    out_.end();
}

void PartCopier::copyQueued() {
    while (!queued_.empty() || !pictures_.empty()) {
        if (!pictures_.empty()) {
            // Taken out before entries() runs, which may add to both queues.
            QueuedPicture picture = pictures_.back();
            pictures_.pop_back();
            // The length and filter left out describe the placeholder's data, not the picture's.
            const QByteArray keys = entries(part_.object(picture.placeholder),
                                            {"/Length", "/Filter", "/DecodeParms", "/Decode"});
            picture_(picture.id, picture.slot, keys);
            continue;
        }
        const auto [object, id] = queued_.back();
        queued_.pop_back();
        copy(object, id);
    }
}

} // namespace qorlith::pdf
