/*
 * Decodes the primary picture of a HEIF or AVIF file with libheif into a QImage that takes over
 * libheif's pixel buffer. decodeHeif opens a context on the caller's bytes, gets the primary
 * handle and checks its size; decodeHandle then decodes it, checks the size again and attaches the
 * colour space. The context and handle are freed on return, while the decoded image lives as long
 * as the QImage data. libheif errors pass through heifFailure; a colour profile that cannot be
 * read only leaves the colour space unset.
 */
#include "import/picturedecode.h"

#include <QColorSpace>
#include <libheif/heif.h>
#include <memory>
#include <mutex>

namespace qorlith::importing {

namespace {

// The subcode for data that ends early is tested first, because it is more exact than the general
// code it comes with. Whatever matches no test, even a success code that came without a handle or
// image, ends as NotPicture.
ImportFailure heifFailure(const heif_error& e) {
    if (e.subcode == heif_suberror_End_of_data)
        return ImportFailure::Truncated;
    // A primary item of a type libheif does not know (a codec it has no decoder for) is no
    // picture to it: the reference to it counts as broken.
    if (e.code == heif_error_Unsupported_filetype || e.code == heif_error_Unsupported_feature ||
        e.subcode == heif_suberror_Nonexisting_item_referenced ||
        e.subcode == heif_suberror_No_or_invalid_primary_item)
        return ImportFailure::Unsupported;
    if (e.subcode == heif_suberror_Security_limit_exceeded)
        return ImportFailure::TooLarge;
    return ImportFailure::NotPicture;
}

// This and the next two are deleters for unique_ptr, so that early returns free the libheif
// objects too.
struct ContextFree {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleRelease {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct OptionsFree {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// The colour space an nclx box names, unset for sRGB or what decoders show as sRGB.
QColorSpace nclxColourSpace(const heif_color_profile_nclx& n) {
    const bool srgbPrimaries = n.color_primaries == heif_color_primaries_ITU_R_BT_709_5 ||
                               n.color_primaries == heif_color_primaries_unspecified;
    // The sRGB curve stands in for every transfer not named below, the HDR curves included, so
    // with sRGB primaries those files come out with no colour space set.
    QColorSpace::TransferFunction transfer = QColorSpace::TransferFunction::SRgb;
    float gamma = 0;
    if (n.transfer_characteristics == heif_transfer_characteristic_linear) {
        transfer = QColorSpace::TransferFunction::Linear;
    } else if (n.transfer_characteristics == heif_transfer_characteristic_ITU_R_BT_470_6_System_M) {
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.2f;
    } else if (n.transfer_characteristics ==
               heif_transfer_characteristic_ITU_R_BT_470_6_System_B_G) {
        transfer = QColorSpace::TransferFunction::Gamma;
        gamma = 2.8f;
    }
    if (srgbPrimaries && transfer == QColorSpace::TransferFunction::SRgb)
        return {};
    return QColorSpace(QPointF(n.color_primary_white_x, n.color_primary_white_y),
                       QPointF(n.color_primary_red_x, n.color_primary_red_y),
                       QPointF(n.color_primary_green_x, n.color_primary_green_y),
                       QPointF(n.color_primary_blue_x, n.color_primary_blue_y), transfer, gamma);
}

QColorSpace colourSpaceOf(const heif_image_handle* handle) {
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    // Both types hold an ICC profile, which is used instead of any nclx values. If it is empty or
    // cannot be read, the invalid space returned makes storedJpeg take the pixels as sRGB.
    if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
        QByteArray icc(qsizetype(heif_image_handle_get_raw_color_profile_size(handle)), '\0');
        if (icc.isEmpty() || heif_image_handle_get_raw_color_profile(handle, icc.data()).code)
            return {};
        return QColorSpace::fromIccProfile(icc);
    }
    heif_color_profile_nclx* nclx = nullptr;
    const heif_error e = heif_image_handle_get_nclx_color_profile(handle, &nclx);
    // libheif can fail on primaries it does not know after it made the profile: freed either way.
    const QColorSpace space = !e.code && nclx ? nclxColourSpace(*nclx) : QColorSpace();
    heif_nclx_color_profile_free(nclx);
    return space;
}

// Has the signature QImage wants for its cleanup function, which Qt calls once the last copy
// sharing the buffer is gone.
void releaseImage(void* image) {
    heif_image_release(static_cast<heif_image*>(image));
}

// The handle's picture decoded into 8-bit RGB (with alpha when it has some), its transformations
// applied; the QImage holds libheif's buffer.
Decoded decodeHandle(const heif_image_handle* handle) {
    Decoded d;
    const bool alpha = heif_image_handle_has_alpha_channel(handle);
    std::unique_ptr<heif_decoding_options, OptionsFree> options(heif_decoding_options_alloc());
    // libheif does the turning and mirroring, so the result must not be turned again;
    // containerOrientation answers upright for these kinds.
    options->ignore_transformations = 0;
    // Deeper pictures are brought down to 8 bits, which the QImage formats chosen below rely on.
    options->convert_hdr_to_8bit = 1;
    heif_image* image = nullptr;
    const heif_error e = heif_decode_image(
        handle, &image, heif_colorspace_RGB,
        alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, options.get());
    if (e.code || !image) {
        d.failure = heifFailure(e);
        return d;
    }
    int stride = 0;
    const std::uint8_t* plane =
        heif_image_get_plane_readonly(image, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(image, heif_channel_interleaved);
    const int h = heif_image_get_height(image, heif_channel_interleaved);
    // The decoded size is checked itself, not taken from the handle. No QImage owns the image yet,
    // so this path has to release it by hand.
    if (!plane || !withinDecodeLimits(QSize(w, h))) {
        heif_image_release(image);
        d.failure = plane ? ImportFailure::TooLarge : ImportFailure::NotPicture;
        return d;
    }
    const QImage::Format format = !alpha ? QImage::Format_RGB888
                                  : heif_image_handle_is_premultiplied_alpha(handle)
                                      ? QImage::Format_RGBA8888_Premultiplied
                                      : QImage::Format_RGBA8888;
    d.image = QImage(plane, w, h, stride, format, releaseImage, image);
    d.image.setColorSpace(colourSpaceOf(handle));
    return d;
}

} // namespace

Decoded decodeHeif(QByteArrayView data) {
    static std::once_flag once;
    std::call_once(once, [] { heif_init(nullptr); });
    Decoded d;
    std::unique_ptr<heif_context, ContextFree> context(heif_context_alloc());
    // The context reads from `data` in place, so those bytes must stay alive and unchanged until
    // decodeHeif returns.
    heif_error e = heif_context_read_from_memory_without_copy(context.get(), data.data(),
                                                              std::size_t(data.size()), nullptr);
    heif_image_handle* raw = nullptr;
    if (!e.code)
        e = heif_context_get_primary_image_handle(context.get(), &raw);
    if (e.code || !raw) {
        d.failure = heifFailure(e);
        return d;
    }
    // Declared after the context, so the handle is released before it.
    const std::unique_ptr<heif_image_handle, HandleRelease> handle(raw);
    // Checked before decoding, so an oversized picture is refused before its pixels are unpacked.
    if (!withinDecodeLimits(
            QSize(heif_image_handle_get_width(raw), heif_image_handle_get_height(raw)))) {
        d.failure = ImportFailure::TooLarge;
        return d;
    }
    return decodeHandle(raw);
}

} // namespace qorlith::importing
