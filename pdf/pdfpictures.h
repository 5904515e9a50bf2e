#pragma once
// The document's pictures in the final PDF: each written once, as one object holding its stored
// JPEG bytes, in place of all the placeholders that stand for it in the drawn parts.
#include "core/coreUnit.h"
#include "pdf/pdfoutput.h"

#include <map>
#include <utility>

namespace qorlith::pdf {

class Pictures {
public:
    Pictures(const DocumentModel& doc, PdfOutput& out) : doc_(doc), out_(out) {}
    std::pair<int, bool> number(int slot) {
        if (slot < 0 || slot >= doc_.Pictures.size())
            throw std::runtime_error("a picture placeholder names no picture");
        auto [found, isNew] = ids_.emplace(slot, 0);
        if (isNew)
            found->second = out_.reserve();
        return {found->second, isNew};
    }
    // Writes picture `slot` as object `id`; `keys` are the image dictionary's entries but its
    // length and filter (and decode array, which this sets where needed).
    void write(int id, int slot, const QByteArray& keys);

private:
    const DocumentModel& doc_;
    PdfOutput& out_;
    std::map<int, int> ids_;
};

} // namespace qorlith::pdf
