// Converting a 12-megapixel HEIC photograph (made here with libheif's HEVC encoder) into the JPEG
// a document stores, against the least any converter must do with the same file: libheif's decode
// into 8-bit RGB and libjpeg-turbo's TurboJPEG encode of those pixels at the same quality and
// subsampling. Both run in turn, best of several rounds, in one process.
#include "bench/benchdoc.h"
#include "import/pictureimport.h"
#include "tests/import/heiffixture.h"
#include "tests/import/importfixtures.h"

#include <QGuiApplication>
#include <cstdio>
#include <libheif/heif.h>
#include <turbojpeg.h>

namespace {

constexpr int kWidth = 4000, kHeight = 3000;

// libheif's decode of the primary picture into interleaved RGB, and TurboJPEG's encode of it at
// quality 92, 4:2:0, with the fast DCT the suite's encoder takes below quality 96.
bool plainConversion(const QByteArray& heic, unsigned long& jpegBytes) {
    heif_context* context = heif_context_alloc();
    heif_image_handle* handle = nullptr;
    heif_image* image = nullptr;
    bool ok = !heif_context_read_from_memory_without_copy(context, heic.constData(),
                                                          std::size_t(heic.size()), nullptr)
                   .code &&
              !heif_context_get_primary_image_handle(context, &handle).code &&
              !heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                                 nullptr)
                   .code;
    if (ok) {
        int stride = 0;
        const std::uint8_t* rgb =
            heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
        tjhandle tj = tjInitCompress();
        unsigned char* jpeg = nullptr;
        jpegBytes = 0;
        ok = tjCompress2(tj, rgb, heif_image_get_width(image, heif_channel_interleaved), stride,
                         heif_image_get_height(image, heif_channel_interleaved), TJPF_RGB, &jpeg,
                         &jpegBytes, TJSAMP_420, 92, TJFLAG_FASTDCT) == 0;
        tjFree(jpeg);
        tjDestroy(tj);
    }
    heif_image_release(image);
    heif_image_handle_release(handle);
    heif_context_free(context);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    std::printf("Making a %d x %d HEIC picture...\n", kWidth, kHeight);
    const QByteArray heic = qorlith::test::makeHeif(qorlith::test::testPattern(kWidth, kHeight),
                                                    qorlith::test::HeifCodec::Hevc, 90);
    if (heic.isEmpty()) {
        std::fprintf(stderr, "no HEVC encoder\n");
        return 1;
    }
    unsigned long plainBytes = 0;
    qsizetype storedBytes = 0;
    const bench::BestTimes t = bench::bestOfAlternating(
        5, [&] { return plainConversion(heic, plainBytes); },
        [&] {
            const qorlith::ImportedPicture picture = qorlith::importPicture(heic);
            storedBytes = picture.jpeg.size();
            return picture.ok();
        });
    if (!t.ok) {
        std::fprintf(stderr, "a conversion failed\n");
        return 1;
    }
    std::printf("HEIC %lld bytes; JPEG stored %lld bytes, plain %lu bytes\n",
                static_cast<long long>(heic.size()), static_cast<long long>(storedBytes),
                plainBytes);
    bench::ratio("12 MP HEIC imported as JPEG", t.measured, t.plain, "libheif + TurboJPEG", 1.3);
    return 0;
}
