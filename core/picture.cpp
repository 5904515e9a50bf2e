#include "picture.h"

#include "jpegerrors.h"

#include <algorithm>

namespace qorlith {

namespace {

// A decompressor whose memory is capped at Picture::kMaxCoefficientBytes (see jpegerrors.h).
struct Decompressor {
    jpeg_decompress_struct info{};
    JpegErrors err{};
    bool created = false;

    Decompressor() {
        useJpegErrors(err);
        created = create(*this);
    }
    ~Decompressor() {
        if (created)
            jpeg_destroy_decompress(&info);
    }
    Decompressor(const Decompressor&) = delete;
    Decompressor& operator=(const Decompressor&) = delete;

    static bool create(Decompressor& d) {
        if (setjmp(d.err.jump))
            return false;
        createJpegDecompressor(d.info, d.err);
        return true;
    }
};

// One decompressor per thread, made on first use; nullptr when it cannot be made.
Decompressor* decompressor() {
    thread_local Decompressor d;
    return d.created ? &d : nullptr;
}

// Readies a thread's decompressor for the next picture, however its use ended.
struct ResetAfterUse {
    Decompressor& d;
    ~ResetAfterUse() { jpeg_abort_decompress(&d.info); }
};

bool knownColourSpace(J_COLOR_SPACE cs, JpegFacts::ColourSpace& out) {
    switch (cs) {
    case JCS_GRAYSCALE:
        out = JpegFacts::ColourSpace::Grey;
        return true;
    case JCS_RGB:
        out = JpegFacts::ColourSpace::Rgb;
        return true;
    case JCS_YCbCr:
        out = JpegFacts::ColourSpace::YCbCr;
        return true;
    case JCS_CMYK:
        out = JpegFacts::ColourSpace::Cmyk;
        return true;
    case JCS_YCCK:
        out = JpegFacts::ColourSpace::Ycck;
        return true;
    default:
        return false;
    }
}

qint64 roundUp(qint64 value, qint64 step) {
    return (value + step - 1) / step * step;
}

// Reads the header up to the first scan and takes its facts; the decompressor is then ready to
// decode. False with the decoder's message in d.err.message otherwise.
bool readHeader(Decompressor& d, QByteArrayView data, JpegFacts& f) {
    j_decompress_ptr c = &d.info;
    clearJpegErrors(d.err);
    if (setjmp(d.err.jump))
        return false;
    jpeg_mem_src(c, reinterpret_cast<const unsigned char*>(data.data()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(c, TRUE);
    if (!knownColourSpace(c->jpeg_color_space, f.colourSpace)) {
        std::snprintf(d.err.message, JMSG_LENGTH_MAX, "Could not determine colorspace");
        return false;
    }
    f.width = int(c->image_width);
    f.height = int(c->image_height);
    f.components = c->num_components;
    f.precision = c->data_precision;
    f.progressive = c->progressive_mode;
    f.arithmetic = c->arith_code;
    f.adobeMarker = c->saw_Adobe_marker;
    f.adobeTransform = c->Adobe_transform;
    f.multipleScans = jpeg_has_multiple_scans(c);
    f.strayBytes = d.err.strayBytes;
    for (jpeg_saved_marker_ptr m = c->marker_list; m; m = m->next) {
        const QByteArrayView app1(reinterpret_cast<const char*>(m->data),
                                  qsizetype(m->data_length));
        if (m->marker == JPEG_APP0 + 1 && app1.startsWith(QByteArrayView("Exif\0", 5))) {
            f.orientation = exifOrientation(app1);
            break;
        }
    }
    // As the decoder lays it out: each component's blocks, rounded up to whole MCUs.
    f.coefficientBytes = 0;
    for (int i = 0; i < c->num_components; ++i) {
        const jpeg_component_info& comp = c->comp_info[i];
        f.coefficientBytes += roundUp(comp.width_in_blocks, comp.h_samp_factor) *
                              roundUp(comp.height_in_blocks, comp.v_samp_factor) *
                              qint64(sizeof(JBLOCK));
    }
    return f.width > 0 && f.height > 0;
}

int scaledDim(int dim, int num) {
    return (dim * num + 7) / 8;
}

qint64 decodedBytes(const JpegFacts& f, int num) {
    return qint64(scaledDim(f.width, num)) * scaledDim(f.height, num) * 4;
}

// Whether a decode at num/8 stays within both limits.
bool safeToDecode(const JpegFacts& f, int num) {
    return decodedBytes(f, num) <= Picture::kMaxDecodedBytes &&
           (!f.multipleScans || f.coefficientBytes <= Picture::kMaxCoefficientBytes);
}

// Decodes the picture whose header was read at num/8 into rows `pitch` bytes apart, as 4 bytes a
// pixel in colour space `out`. A warning (corrupt or truncated data) still leaves the part that
// could be decoded; an error gives false.
bool decodeRows(Decompressor& d, int num, J_COLOR_SPACE out, QSize size, unsigned char* pixels,
                qsizetype pitch) {
    j_decompress_ptr c = &d.info;
    if (setjmp(d.err.jump))
        return false;
    c->scale_num = unsigned(num);
    c->scale_denom = 8;
    c->out_color_space = out;
    jpeg_calc_output_dimensions(c);
    if (int(c->output_width) != size.width() || int(c->output_height) != size.height() ||
        c->output_components != 4)
        return false;
    jpeg_start_decompress(c);
    constexpr JDIMENSION kRowsAtOnce = 16;
    JSAMPROW rows[kRowsAtOnce];
    while (c->output_scanline < c->output_height) {
        const JDIMENSION first = c->output_scanline;
        const JDIMENSION count = std::min(kRowsAtOnce, c->output_height - first);
        for (JDIMENSION i = 0; i < count; ++i)
            rows[i] = pixels + qsizetype(first + i) * pitch;
        if (jpeg_read_scanlines(c, rows, count) == 0)
            return false;
    }
    jpeg_finish_decompress(c);
    return true;
}

// The decoder cannot turn CMYK into RGB; this does, in place.
void cmykToRgb(unsigned char* pixels, qsizetype pitch, QSize size, bool adobe) {
    for (int y = 0; y < size.height(); ++y) {
        unsigned char* p = pixels + qsizetype(y) * pitch;
        auto* line = reinterpret_cast<quint32*>(p);
        for (int x = 0; x < size.width(); ++x, p += 4) {
            int c = p[0], m = p[1], yl = p[2], k = p[3];
            if (!adobe) { // plain CMYK; Adobe's files store the values inverted
                c = 255 - c, m = 255 - m, yl = 255 - yl, k = 255 - k;
            }
            line[x] = 0xFF000000u | quint32(c * k / 255) << 16 | quint32(m * k / 255) << 8 |
                      quint32(yl * k / 255);
        }
    }
}

} // namespace

bool readJpegFacts(QByteArrayView data, JpegFacts& facts, QString* why) {
    Decompressor* d = decompressor();
    if (!d) {
        if (why)
            *why = QStringLiteral("decoder unavailable");
        return false;
    }
    const ResetAfterUse reset{*d};
    JpegFacts f;
    if (!readHeader(*d, data, f)) {
        if (why)
            *why = QString::fromLocal8Bit(d->err.message);
        return false;
    }
    facts = f;
    return true;
}

bool decodeJpeg(QByteArrayView data, int num, unsigned char* pixels, qsizetype pitch) {
    Decompressor* d = decompressor();
    if (num < 1 || num > 8 || !d)
        return false;
    const ResetAfterUse reset{*d};
    JpegFacts f;
    if (!readHeader(*d, data, f) || !safeToDecode(f, num))
        return false;
    const QSize size(scaledDim(f.width, num), scaledDim(f.height, num));
    const bool cmyk = f.colourSpace == JpegFacts::ColourSpace::Cmyk ||
                      f.colourSpace == JpegFacts::ColourSpace::Ycck;
    if (!decodeRows(*d, num, cmyk ? JCS_CMYK : JCS_EXT_BGRX, size, pixels, pitch))
        return false;
    if (cmyk)
        cmykToRgb(pixels, pitch, size, f.adobeMarker);
    return true;
}

bool decodeJpegRegion(QByteArrayView data, QRect region, unsigned char* pixels, qsizetype pitch) {
    Decompressor* d = decompressor();
    if (!d || region.isEmpty() || region.x() < 0 || region.y() < 0 || region.x() % 32 != 0)
        return false;
    const ResetAfterUse reset{*d};
    JpegFacts f;
    if (!readHeader(*d, data, f) || region.right() >= f.width || region.bottom() >= f.height ||
        (region.right() + 1 != f.width && (region.right() + 1) % 32 != 0) ||
        qint64(region.width()) * region.height() * 4 > Picture::kMaxDecodedBytes ||
        (f.multipleScans && f.coefficientBytes > Picture::kMaxCoefficientBytes))
        return false;
    const bool cmyk = f.colourSpace == JpegFacts::ColourSpace::Cmyk ||
                      f.colourSpace == JpegFacts::ColourSpace::Ycck;
    j_decompress_ptr c = &d->info;
    if (setjmp(d->err.jump))
        return false;
    c->scale_num = 8;
    c->scale_denom = 8;
    c->out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(c);
    if (c->output_components != 4)
        return false;
    if (region.width() != f.width) {
        JDIMENSION left = JDIMENSION(region.x()), width = JDIMENSION(region.width());
        jpeg_crop_scanline(c, &left, &width);
        if (int(left) != region.x() || int(width) != region.width())
            return false;
    }
    if (region.y() > 0 && jpeg_skip_scanlines(c, JDIMENSION(region.y())) != JDIMENSION(region.y()))
        return false;
    for (int row = 0; row < region.height();) {
        JSAMPROW rows[16];
        const int n = std::min(16, region.height() - row);
        for (int i = 0; i < n; ++i)
            rows[i] = pixels + qsizetype(row + i) * pitch;
        const JDIMENSION got = jpeg_read_scanlines(c, rows, JDIMENSION(n));
        if (got == 0)
            return false;
        row += int(got);
    }
    if (cmyk)
        cmykToRgb(pixels, pitch, region.size(), f.adobeMarker);
    return true;
}

Picture Picture::fromJpeg(SharedBytes data) {
    Picture p;
    p.valid_ = true;
    if (!data.isEmpty()) {
        QString why;
        if (!readJpegFacts(data.view(), p.facts_, &why))
            throw CoreError(
                QStringLiteral("Ошибка данных JPEG: заголовок не читается (%1)").arg(why));
    }
    p.data_ = std::move(data);
    return p;
}

Picture Picture::fromFile(const QString& path) {
    QString why;
    auto buffer = readWholeFile(path, &why);
    if (!buffer)
        throw CoreError(QStringLiteral("Не удаётся открыть файл \"%1\". %2").arg(path, why));
    const std::size_t size = buffer->size();
    return fromJpeg(SharedBytes(std::move(buffer), 0, size));
}

QSize Picture::uprightSize() const {
    return qorlith::uprightSize(size(), facts_.orientation);
}

QSize Picture::scaledSize(int num) const {
    return {scaledDim(width(), num), scaledDim(height(), num)};
}

int Picture::scaleFor(QSize target) const {
    if (isEmpty() || target.width() <= 0 || target.height() <= 0)
        return 0;
    int num = 1;
    while (num < 8 &&
           (scaledDim(width(), num) < target.width() || scaledDim(height(), num) < target.height()))
        ++num;
    while (num > 1 && decodedBytes(facts_, num) > kMaxDecodedBytes)
        --num;
    return safeToDecode(facts_, num) ? num : 0;
}

void Picture::saveToFile(const QString& path) const {
    QString why;
    if (!writeFileAtomically(path, {data_.view()}, &why))
        throw CoreError(QStringLiteral("Не удаётся создать файл \"%1\". %2").arg(path, why));
}

} // namespace qorlith
