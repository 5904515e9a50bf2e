// Feeds arbitrary bytes to the picture import as a file a user picked: recognised by content,
// checked, decoded by Qt's readers or libheif and written as JPEG, or refused with a reason. What
// it stores must be JPEG data the suite reads within its decoding limits: the file's bytes
// themselves for a JPEG, a picture of the size it reports, upright, for anything else. The
// stored JPEG is then turned by its orientation tag, which must keep its image data and be read
// back as set. Bytes that are no JPEG at all go through the tag's rewriting too, which must
// refuse them or give data the decoder reads.
#include "core/picture.h"
#include "import/pictureimport.h"

#include <QCoreApplication>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

using namespace qorlith;

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "fuzz_import: %s\n", what);
        std::abort();
    }
}

// Where the segments a turn may touch (SOI, APPn, COM) end.
qsizetype imageDataOffset(const QByteArray& jpeg) {
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xFF) {
        const unsigned marker = quint8(jpeg[at + 1]);
        if (!((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE))
            break;
        at += 2 + ((quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]));
    }
    return at;
}

void checkTurn(const QByteArray& jpeg, int orientation, bool wellFormed) {
    const int turned = turnedOrientation(orientation, true);
    check(turnedOrientation(turned, false) == orientation, "a turn and back changes the tag");
    const QByteArray out = jpegWithOrientation(jpeg, turned);
    check(!out.isEmpty(), "a JPEG that was read cannot be turned");
    JpegFacts facts;
    check(readJpegFacts(out, facts), "a turned JPEG cannot be read");
    check(facts.orientation == turned, "a turned JPEG reads another orientation");
    if (wellFormed)
        check(out.mid(imageDataOffset(out)) == jpeg.mid(imageDataOffset(jpeg)),
              "a turn changed the image data");
}

void checkStored(const QByteArray& input, const ImportedPicture& picture) {
    JpegFacts facts;
    check(readJpegFacts(picture.jpeg, facts), "the stored JPEG cannot be read");
    check(jpegScaleFor(facts, 1, 1) > 0, "the stored JPEG is beyond the decoding limits");
    check(uprightSize(QSize(facts.width, facts.height), facts.orientation) == picture.size,
          "the stored JPEG is not of the size reported");
    check(!importSummary(picture).isEmpty(), "no summary for a stored picture");
    if (!picture.converted) {
        check(picture.jpeg == input, "a JPEG was not stored byte for byte");
        return;
    }
    check(facts.orientation == 1, "a converted picture is not upright");
    check(picture.size.width() * qint64(picture.size.height()) * 4 <= kMaxDecodedBytes,
          "a converted picture is beyond the pixel limit");
    checkTurn(picture.jpeg, facts.orientation, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_import";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* app =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)app;
    const QByteArray input =
        QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const ImportedPicture picture = importPicture(input);
    check(picture.ok() == !picture.jpeg.isEmpty(), "stored bytes and failure disagree");
    if (picture.ok())
        checkStored(input, picture);
    else
        check(!importFailureText(picture.failure).isEmpty(), "a failure without a reason");
    JpegFacts facts;
    if (readJpegFacts(input, facts))
        checkTurn(input, facts.orientation, false);
    return 0;
}
