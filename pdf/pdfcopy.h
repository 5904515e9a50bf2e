#pragma once
// Copies objects of one drawn part (a PDF cairo wrote, read with PartReader) into the final file
// token by token, comments left out, numbered anew: everything an object refers to is copied once,
// right after it. An image that is a picture's placeholder (see pdfrender.h) is not copied: every
// reference to it becomes one to the picture's object, which the caller writes once for the whole
// file.
#include "pdf/partreader.h"
#include "pdf/pdfoutput.h"

#include <functional>
#include <initializer_list>
#include <vector>

namespace qorlith::pdf {

// The slot a placeholder's data names, or -1 when the data is no placeholder.
int placeholderSlot(QByteArrayView data);

class PartCopier {
public:
    // The object standing for picture `slot`, and whether it is new (the caller then writes it
    // through `pictureFn` when the copier reaches it).
    using PictureIdFn = std::function<std::pair<int, bool>(int slot)>;
    // Writes picture `slot` as object `id`; `keys` are the placeholder's dictionary entries but
    // its length and filter, copied.
    using PictureFn = std::function<void(int id, int slot, const QByteArray& keys)>;

    PartCopier(const PartReader& part, PdfOutput& out, PictureIdFn pictureId, PictureFn picture);
    // The value as it is written in the final file, the objects it refers to numbered there and
    // queued to be copied.
    QByteArray value(const PartValue& value);
    // A dictionary's entries but those named in `skip` and those that are null, each as
    // "/Key value ", ordered by key.
    QByteArray entries(const PartValue& dictionary, std::initializer_list<const char*> skip = {});
    // Copies every queued object and all they refer to.
    void copyQueued();

    // The number in the final file of the part's object `local`, queued to be copied.
    int number(int local);

private:
    // value() and entries(), added to the end of `text`.
    void appendValue(QByteArray& text, const PartValue& value);
    void appendEntries(QByteArray& text, const PartValue& dictionary,
                       std::initializer_list<const char*> skip);

    void copy(const PartObject& object, int id);

    const PartReader& part_;
    PdfOutput& out_;
    PictureIdFn pictureId_;
    PictureFn picture_;
    std::vector<int> ids_; // each of the part's objects: its number in the final file, 0 if none
    std::vector<std::pair<PartObject, int>> queued_; // as read, with its number in the final file
    struct QueuedPicture {
        int id, slot, placeholder;
    };
    std::vector<QueuedPicture> pictures_;
};

} // namespace qorlith::pdf
