#pragma once
// Copies objects of one drawn part (a PDF cairo wrote, opened with qpdf) into the final file as
// they are, numbered anew: everything an object refers to is copied once, right after it. An image
// that is a picture's placeholder (see pdfrender.h) is not copied: every reference to it becomes
// one to the picture's object, which the caller writes once for the whole file.
#include "pdf/pdfoutput.h"

#include <qpdf/QPDF.hh>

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

    PartCopier(PdfOutput& out, PictureIdFn pictureId, PictureFn picture);
    // The value as it is written in the final file, the objects it refers to numbered there and
    // queued to be copied.
    QByteArray value(QPDFObjectHandle handle);
    // A dictionary's entries, but those named in `skip`, each as "/Key value ".
    QByteArray entries(QPDFObjectHandle dictionary, std::initializer_list<const char*> skip = {});
    // Copies every queued object and all they refer to.
    void copyQueued();

    // The number in the final file of one of the part's objects, queued to be copied.
    int number(QPDFObjectHandle indirect);

private:
    // An object written out, not referred to.
    QByteArray body(QPDFObjectHandle handle);
    void copy(QPDFObjectHandle object, int id);

    PdfOutput& out_;
    PictureIdFn pictureId_;
    PictureFn picture_;
    std::vector<int> ids_; // each of the part's objects: its number in the final file, 0 if none
    std::vector<std::pair<QPDFObjectHandle, int>> queued_;
    struct QueuedPicture {
        int id, slot;
        QPDFObjectHandle placeholder;
    };
    std::vector<QueuedPicture> pictures_;
};

} // namespace qorlith::pdf
