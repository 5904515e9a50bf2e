/*
 * Tells a picture's kind from its opening bytes, then hands the same bytes to the container walk
 * for that kind. The walk's verdict becomes two flags of the result, of which at most one is set;
 * PNG, BMP and GIF also get their claimed size, and JPEG its frame details. The result keeps no
 * reference to the data. The two lookups at the end turn a kind into its shown name and its
 * lossiness.
 */
#include "import/picturesniff.h"

#include "import/containerwalk.h"

#include <cstring>

namespace qorlith::importing {

namespace {

// The length is passed in because some signatures hold a zero byte, where strlen would stop short.
// The size is tested first, so memcmp never reads past the end.
bool startsWith(QByteArrayView data, const char* signature, qsizetype length, qsizetype at = 0) {
    return data.size() >= at + length && std::memcmp(data.data() + at, signature, length) == 0;
}

// A BMP's file header followed by an info header of a size some writer uses.
bool isBmp(QByteArrayView data) {
    // 18 bytes are the 14 of the file header and the 4 of the info header's size read below. "BM"
    // alone could begin ordinary text, so that size has to agree.
    if (!startsWith(data, "BM", 2) || data.size() < 18)
        return false;
    const Bytes b{data};
    const std::uint32_t info = b.u32le(14);
    return info == 12 || info == 16 || info == 40 || info == 52 || info == 56 || info == 64 ||
           info == 108 || info == 124;
}

PictureKind isoBrands(QByteArrayView data) {
    if (!startsWith(data, "ftyp", 4, 4))
        return PictureKind::Unknown;
    const Bytes b{data};
    const std::uint32_t box = b.u32be(0);
    // Size, type, major brand and minor version take 16 bytes; a smaller value cannot describe a
    // usable brand box.
    if (box < 16)
        return PictureKind::Unknown;
    PictureKind kind = PictureKind::Unknown;
    // Stops at the end of the box or of the data, whichever comes first, so a file cut inside its
    // brands can still be recognised. A box of 24 bytes is read at 8, 16 and 20.
    for (qsizetype at = 8; at + 4 <= qsizetype(box) && at + 4 <= data.size(); at += 4) {
        if (at == 12)
            continue; // the minor version
        const QByteArrayView brand = data.sliced(at, 4);
        // An AVIF brand decides at once, while a HEIF brand is only remembered: "mif1" followed by
        // "avif" gives Avif.
        if (brand == "avif" || brand == "avis")
            return PictureKind::Avif;
        if (brand == "heic" || brand == "heix" || brand == "heim" || brand == "heis" ||
            brand == "hevc" || brand == "hevx" || brand == "mif1" || brand == "msf1")
            kind = PictureKind::Heif;
    }
    return kind;
}

PictureKind kindOf(QByteArrayView data) {
    if (startsWith(data, "\xFF\xD8\xFF", 3))
        return PictureKind::Jpeg;
    if (startsWith(data, "\x89PNG\r\n\x1A\n", 8))
        return PictureKind::Png;
    // Bytes 4 to 7 hold the RIFF size, so they are passed over.
    if (startsWith(data, "RIFF", 4) && startsWith(data, "WEBP", 4, 8))
        return webpIsLossless(data) ? PictureKind::WebpLossless : PictureKind::WebpLossy;
    if (startsWith(data, "II*\0", 4) || startsWith(data, "MM\0*", 4))
        return PictureKind::Tiff;
    if (startsWith(data, "GIF87a", 6) || startsWith(data, "GIF89a", 6))
        return PictureKind::Gif;
    if (isBmp(data))
        return PictureKind::Bmp;
    return isoBrands(data);
}

} // namespace

Sniffed sniffPicture(QByteArrayView data) {
    Sniffed s;
    s.kind = kindOf(data);
    // An unknown kind is not walked and leaves both flags false, so the flags mean something only
    // together with the kind.
    Walk walk = Walk::Whole;
    switch (s.kind) {
    case PictureKind::Unknown:
        break;
    case PictureKind::Jpeg:
        walk = jpegCutShort(data);
        s.jpegFrame = jpegFrame(data, s.jpegPrecision);
        break;
    case PictureKind::Png:
        walk = pngCutShort(data);
        s.claimed = pngSize(data);
        break;
    case PictureKind::WebpLossy:
    case PictureKind::WebpLossless:
        walk = riffCutShort(data);
        break;
    case PictureKind::Tiff:
        walk = tiffCutShort(data);
        break;
    case PictureKind::Bmp:
        walk = bmpCutShort(data);
        s.claimed = bmpSize(data);
        break;
    case PictureKind::Gif:
        walk = gifCutShort(data);
        s.claimed = gifSize(data);
        break;
    case PictureKind::Heif:
    case PictureKind::Avif:
        walk = isoCutShort(data);
        break;
    }
    s.cutShort = walk == Walk::CutShort;
    s.broken = walk == Walk::Broken;
    return s;
}

const char* kindName(PictureKind kind) {
    switch (kind) {
    case PictureKind::Unknown:
        break;
    case PictureKind::Jpeg:
        return "JPEG";
    case PictureKind::Png:
        return "PNG";
    case PictureKind::WebpLossy:
    case PictureKind::WebpLossless:
        return "WebP";
    case PictureKind::Tiff:
        return "TIFF";
    case PictureKind::Bmp:
        return "BMP";
    case PictureKind::Gif:
        return "GIF";
    case PictureKind::Heif:
        return "HEIF";
    case PictureKind::Avif:
        return "AVIF";
    }
    return "";
}

// JPEG answers false although its coding is lossy: its bytes are kept as they are, so no chroma
// choice arises.
bool lossyKind(PictureKind kind) {
    return kind == PictureKind::WebpLossy || kind == PictureKind::Heif || kind == PictureKind::Avif;
}

} // namespace qorlith::importing
