// Writes the fuzzer's seed corpus: small real documents saved by the document writer, holding the
// kinds of content a reader meets (texts of every byte, line breaks, odd kinds, released slots,
// empty and non-empty pictures of each JPEG flavour).
#include "core/coreUnit.h"
#include "core/jpeg/jpegencode.h"

#include <QDir>

#include <cstdio>
#include <vector>

namespace {

using qorlith::JpegSampling;

// A w × h picture of a repeating ramp at quality 75.
QByteArray jpeg(int w, int h, JpegSampling sampling, bool progressive = false) {
    std::vector<unsigned char> pixels(std::size_t(w) * std::size_t(h) * 3);
    // The ramp runs over bytes, not pixels: the first pixel is 0, 7, 14, the next 21, 28, 35, and
    // byte 36 wraps round to 1.
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = static_cast<unsigned char>(i * 7 % 251);
    return QByteArray::fromStdString(
        qorlith::encodeJpeg(pixels.data(), w, h, 0, qorlith::JpegPixels::Rgb,
                            {.quality = 75, .sampling = sampling, .progressive = progressive}));
}

qorlith::Picture picture(const QByteArray& bytes) {
    return qorlith::Picture::fromJpeg(bytes);
}

// Saves the global document, then puts Document back to a new DocumentModel whether or not the
// write worked, so that one seed's content is not carried into the next.
bool save(const QDir& dir, const char* name) {
    const bool ok = SaveDocument(dir.filePath(QString::fromLatin1(name)));
    if (!ok)
        std::fprintf(stderr, "cannot write %s\n", name);
    Document = DocumentModel();
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    bool ok = save(dir, "empty.qorlix");

    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // The space before the 1 ends the hex escape; without it the digit would be read as part of
    // \xe0.
    SectionTitles = {"\xc3\xeb\xe0\xe2\xe0 1", "", all};
    // One list of items per title, in the same order; the middle section has none.
    SectionItems = {{DocumentItem{ikHeader, "\xc7\xe0\xe3\xee\xeb\xee\xe2\xee\xea", 0},
                     DocumentItem{ikText, "line 1\r\nline 2\r\n", 0}},
                    {},
                    {DocumentItem{-7, "odd kind", 0}, DocumentItem{2147483647, "", 0}}};
    // save stands to the left of && so that it still runs after an earlier seed has failed.
    ok = save(dir, "texts.qorlix") && ok;

    SectionTitles = {"pictures", "more"};
    Pictures = {picture(jpeg(16, 12, JpegSampling::Chroma420)),
                picture(jpeg(9, 7, JpegSampling::Chroma444, true)),
                picture(jpeg(8, 8, JpegSampling::Greyscale)), picture(QByteArray())};
    PictureInUse = {true, true, true, true};
    // The last number is an index into Pictures; picture 0 is used from both sections.
    SectionItems = {{DocumentItem{ikHeader, "h", 0}, DocumentItem{ikPicture, "baseline", 0},
                     DocumentItem{ikPicture, "progressive", 1}},
                    {DocumentItem{ikPicture, "grey", 2}, DocumentItem{ikPicture, "empty", 3},
                     DocumentItem{ikPicture, "again", 0}}};
    ok = save(dir, "pictures.qorlix") && ok;

    SectionTitles = {"released"};
    // The released slot stays in the list as an empty picture, so the picture behind it keeps
    // index 1, which the item below refers to.
    Pictures = {qorlith::Picture(), picture(jpeg(8, 16, JpegSampling::Chroma422))};
    PictureInUse = {false, true};
    SectionItems = {{DocumentItem{ikPicture, "slot 1", 1}, DocumentItem{ikText, "t", 0}}};
    ok = save(dir, "released.qorlix") && ok;
    return ok ? 0 : 1;
}
