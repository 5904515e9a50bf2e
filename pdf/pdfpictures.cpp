#include "pdf/pdfpictures.h"

#include "pdf/huffmanjpeg.h"

#include <stdexcept>

namespace qorlith::pdf {

namespace {

std::runtime_error unread() {
    return std::runtime_error("a picture could not be read from the document");
}

} // namespace

std::pair<int, bool> Pictures::number(int slot) {
    if (slot < 0 || slot >= doc_.Pictures.size())
        throw std::runtime_error("a picture placeholder names no picture");
    auto [found, isNew] = ids_.emplace(slot, 0);
    if (isNew)
        found->second = out_.reserve();
    return {found->second, isNew};
}

void Pictures::writeAhead(int slot) {
    const auto [id, isNew] = number(slot);
    if (isNew)
        write(id, slot, imageKeys(doc_.Pictures[slot].facts()));
}

// Cairo names the colours by the frame's components and smooths pictures when scaling them (the
// pages draw with its default filter).
QByteArray imageKeys(const JpegFacts& facts) {
    const char* colours = facts.components == 1   ? "/DeviceGray"
                          : facts.components == 4 ? "/DeviceCMYK"
                                                  : "/DeviceRGB";
    return "/Type /XObject /Subtype /Image /Width " + QByteArray::number(facts.width) +
           " /Height " + QByteArray::number(facts.height) + " /ColorSpace " + colours +
           " /Interpolate true /BitsPerComponent 8 ";
}

// The stored bytes, read from the document (where it reads them when needed) in pieces as they go
// out, or, for an arithmetic-coded picture, those bytes converted to Huffman coding, which PDF's
// JPEG filter covers; the conversion has been tried when the page was drawn. Adobe's CMYK JPEGs
// hold their values inverted; PDF readers show them right only with a decode array that inverts
// them back (the conversion keeps the Adobe segment, so this holds for converted data too).
void Pictures::write(int id, int slot, const QByteArray& keys) {
    const Picture& picture = doc_.Pictures[slot];
    const JpegFacts& facts = picture.facts();
    QByteArray dictionary = "<< " + keys + "/Filter /DCTDecode ";
    if (facts.components == 4 && facts.adobeMarker)
        dictionary += "/Decode " + realArray({1, 0, 1, 0, 1, 0, 1, 0}) + ' ';
    qint64 written = 0;
    const auto take = [&](QByteArrayView bytes) {
        out_.write(bytes);
        written += bytes.size();
    };
    int length = 0; // the object holding the length, when it is known only after the data
    if (!facts.arithmetic) {
        out_.begin(id);
        out_.write(dictionary + "/Length " + QByteArray::number(qulonglong(picture.byteCount())) +
                   " >>\nstream\n");
        if (!picture.writeBytes(take) || written != qint64(picture.byteCount()))
            throw unread();
    } else {
        const SharedBytes data = picture.bytes();
        if (data.size() != picture.byteCount())
            throw unread();
        length = out_.reserve();
        out_.begin(id);
        out_.write(dictionary + "/Length " + reference(length) + " >>\nstream\n");
        if (!convertToHuffman(data.view(), take))
            throw std::runtime_error("a picture could not be converted to Huffman coding");
    }
    out_.write("\nendstream");
    out_.end();
    if (length != 0)
        out_.object(length, QByteArray::number(written));
}

} // namespace qorlith::pdf
