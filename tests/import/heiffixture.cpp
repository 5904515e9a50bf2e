/*
 * Encodes a picture to HEIF or AVIF bytes in memory through libheif. The pixels are copied into a
 * libheif image, encoded into a context, and the context then writes the file through a callback
 * that appends to the returned array. That array stays empty when no encoder is found or when
 * encoding fails.
 */
#include "tests/import/heiffixture.h"

#include <cstring>
#include <libheif/heif.h>

namespace qorlith::test {

namespace {

// The user data is the array whose address is handed to heif_context_write. Appending keeps the
// result whole if the data arrives in several pieces.
heif_error appendBytes(heif_context*, const void* data, size_t size, void* userdata) {
    static_cast<QByteArray*>(userdata)->append(static_cast<const char*>(data), qsizetype(size));
    return {heif_error_Ok, heif_suberror_Unspecified, ""};
}

// The picture in a libheif image of interleaved 8-bit RGB or RGBA.
heif_image* heifImageOf(const QImage& picture) {
    const bool alpha = picture.hasAlphaChannel();
    const QImage rgb =
        picture.convertToFormat(alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    heif_image* image = nullptr;
    heif_image_create(rgb.width(), rgb.height(), heif_colorspace_RGB,
                      alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &image);
    heif_image_add_plane(image, heif_channel_interleaved, rgb.width(), rgb.height(), 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    const qsizetype rowBytes = qsizetype(rgb.width()) * (alpha ? 4 : 3);
    // Rows are copied one at a time because the two sides may pad them differently: five RGB
    // pixels take 15 bytes, while QImage's scan line takes 16.
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(plane + qsizetype(y) * stride, rgb.constScanLine(y), rowBytes);
    return image;
}

} // namespace

QByteArray makeHeif(const QImage& picture, HeifCodec codec, int quality, int orientation) {
    heif_context* context = heif_context_alloc();
    heif_encoder* encoder = nullptr;
    QByteArray out;
    if (heif_context_get_encoder_for_format(
            context, codec == HeifCodec::Hevc ? heif_compression_HEVC : heif_compression_AV1,
            &encoder)
            .code) {
        // No encoder was obtained, so the context is all there is to release.
        heif_context_free(context);
        return out;
    }
    heif_encoder_set_lossy_quality(encoder, quality);
    heif_image* image = heifImageOf(picture);
    heif_encoding_options* options = heif_encoding_options_alloc();
    options->image_orientation = heif_orientation(orientation);
    heif_writer writer{1, appendBytes};
    if (!heif_context_encode_image(context, image, encoder, options, nullptr).code)
        heif_context_write(context, &writer, &out);
    heif_encoding_options_free(options);
    heif_image_release(image);
    heif_encoder_release(encoder);
    heif_context_free(context);
    return out;
}

} // namespace qorlith::test
