/*
 * Makes JPEG files with known content and takes them apart again for checks. Plain pictures go
 * from a filled pixel buffer through the project's encoder; arithmetic-coded ones and those with
 * scripted scans go through libjpeg. Other functions patch or insert header bytes in a finished
 * file, or walk its segments by their lengths. The orientation functions share kUprightCorners, so
 * the colours written into a stored picture are the ones later looked for in the shown image.
 */
#include "tests/support/jpegfixtures.h"

#include "core/jpeg/jpegencode.h"
#include "core/jpeg/jpegerrors.h"
#include "core/picture.h"
#include "tests/support/scriptedjpeg.h"

#include <QTest>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace qorlith::test {

namespace {

QByteArray encoded(const std::vector<unsigned char>& pixels, int w, int h, JpegPixels layout,
                   const JpegEncoding& encoding) {
    return QByteArray::fromStdString(encodeJpeg(pixels.data(), w, h, 0, layout, encoding));
}

} // namespace

QByteArray makeJpeg(int w, int h, QColor colour, JpegKind kind) {
    const int r = colour.red(), g = colour.green(), b = colour.blue();
    if (kind == JpegKind::Cmyk) {
        std::vector<unsigned char> px(std::size_t(w) * h * 4);
        // For the colour (200, 100, 50), k is 55 and kk is 200, and the stored values are 255,
        // 127, 63 and 200. For black kk is 0, which the conditions below keep out of the division.
        const int k = 255 - qMax(r, qMax(g, b));
        for (std::size_t i = 0; i < px.size(); i += 4) {
            // Values stored inverted, as Adobe's files hold them (the encoder marks them so).
            const int kk = 255 - k;
            px[i] = static_cast<unsigned char>(kk == 0 ? 0 : r * 255 / kk);
            px[i + 1] = static_cast<unsigned char>(kk == 0 ? 0 : g * 255 / kk);
            px[i + 2] = static_cast<unsigned char>(kk == 0 ? 0 : b * 255 / kk);
            px[i + 3] = static_cast<unsigned char>(kk);
        }
        return encoded(px, w, h, JpegPixels::Cmyk,
                       {.quality = 90, .sampling = JpegSampling::Chroma444});
    }
    // Greyscale and progressive pictures start from RGB samples too; only the encoding options
    // tell them apart.
    std::vector<unsigned char> px(std::size_t(w) * h * 3);
    for (std::size_t i = 0; i < px.size(); i += 3) {
        px[i] = static_cast<unsigned char>(r);
        px[i + 1] = static_cast<unsigned char>(g);
        px[i + 2] = static_cast<unsigned char>(b);
    }
    const JpegSampling sampling =
        kind == JpegKind::Greyscale ? JpegSampling::Greyscale : JpegSampling::Chroma420;
    return encoded(
        px, w, h, JpegPixels::Rgb,
        {.quality = 90, .sampling = sampling, .progressive = kind == JpegKind::Progressive});
}

QByteArray makeNoiseJpeg(int w, int h) {
    std::vector<unsigned char> pixels(std::size_t(w) * std::size_t(h) * 3);
    // A fixed seed gives the same bytes on each call. The multiplication wraps modulo 2^32, which
    // unsigned arithmetic allows, and the top byte is taken because the low bits of such a
    // generator repeat after short periods.
    quint32 x = 12345;
    for (unsigned char& p : pixels) {
        x = x * 1103515245u + 12345u;
        p = static_cast<unsigned char>(x >> 24);
    }
    return encoded(pixels, w, h, JpegPixels::Rgb,
                   {.quality = 95, .sampling = JpegSampling::Chroma444});
}

QByteArray makeSplitJpeg(int w, int h, QColor left, QColor right) {
    std::vector<unsigned char> px(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // With an odd width the right part is the wider one: for w = 5, columns 0 and 1 are
            // left and 2 to 4 right. Chroma is kept at full resolution below, so that subsampling
            // does not mix the two colours at the border.
            const QColor& c = x < w / 2 ? left : right;
            unsigned char* p = &px[(std::size_t(y) * w + x) * 3];
            p[0] = static_cast<unsigned char>(c.red());
            p[1] = static_cast<unsigned char>(c.green());
            p[2] = static_cast<unsigned char>(c.blue());
        }
    return encoded(px, w, h, JpegPixels::Rgb, {.quality = 90, .sampling = JpegSampling::Chroma444});
}

// The libjpeg API, for what the encoder leaves out: arithmetic coding, and decoding that shows the
// markers read. Errors are handled as everywhere in the project (jpegerrors.h).

namespace {

// The pixels are borrowed and must outlive the compression. Rows are packed without padding, each
// width * components bytes long.
struct ArithmeticSource {
    const unsigned char* pixels;
    int width, height, components;
    J_COLOR_SPACE space;
    ArithmeticKind kind;
};

// Compresses into `*out` (malloc'd, for the caller to free). False on an error.
bool compressArithmetic(const ArithmeticSource& source, unsigned char** out, unsigned long* size) {
    JpegErrors errors;
    jpeg_compress_struct cinfo{};
    cinfo.err = useJpegErrors(errors);
    // A libjpeg error jumps back to here, skipping the rest of the function. The struct was zeroed
    // above, so destroying it is valid even if creating it is what failed.
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_mem_dest(&cinfo, out, size);
    cinfo.image_width = JDIMENSION(source.width);
    cinfo.image_height = JDIMENSION(source.height);
    cinfo.input_components = source.components;
    cinfo.in_color_space = source.space;
    // Needs in_color_space, and resets the coding parameters, so the quality, arithmetic,
    // progression and marker settings must come after it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 90, TRUE);
    cinfo.arith_code = TRUE;
    if (source.kind == ArithmeticKind::Progressive)
        jpeg_simple_progression(&cinfo);
    // The defaults switch the Adobe marker on for CMYK. Without it the file does not announce
    // inverted values, which matches the plain ink values makeArithmeticJpeg supplies for this
    // kind.
    if (source.kind == ArithmeticKind::CmykPlain)
        cinfo.write_Adobe_marker = FALSE;
    // Extra markers can only be written between this call and the first scanline.
    jpeg_start_compress(&cinfo, TRUE);
    static const char comment[] = "made for a test";
    // The length leaves out the string's terminating zero.
    jpeg_write_marker(&cinfo, JPEG_COM, reinterpret_cast<const JOCTET*>(comment),
                      sizeof comment - 1);
    static const unsigned char app2[] = {'T', 'E', 'S', 'T', 0, 1, 2, 3};
    jpeg_write_marker(&cinfo, JPEG_APP0 + 2, app2, sizeof app2);
    const std::size_t stride = std::size_t(source.width) * std::size_t(source.components);
    while (cinfo.next_scanline < cinfo.image_height) {
        // libjpeg advances next_scanline itself, so it serves as loop counter and row index alike.
        // The cast only satisfies the API's type; the row is read, not written.
        auto* row = const_cast<JSAMPLE*>(source.pixels + cinfo.next_scanline * stride);
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

// Decodes into `*out`, whose samples are sized once the header is read.
bool decompress(const unsigned char* data, unsigned long size, DecodedJpeg* out) {
    JpegErrors errors;
    jpeg_decompress_struct cinfo{};
    cinfo.err = useJpegErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    // Must precede jpeg_read_header, which would otherwise skip these segments without keeping
    // them. The limit 0xFFFF is the largest length a segment can state, so none is cut.
    jpeg_save_markers(&cinfo, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m)
        jpeg_save_markers(&cinfo, JPEG_APP0 + m, 0xFFFF);
    jpeg_read_header(&cinfo, TRUE);
    jpeg_start_decompress(&cinfo);
    // The output size and component count are final only once decompression has started.
    out->width = int(cinfo.output_width);
    out->height = int(cinfo.output_height);
    out->components = cinfo.output_components;
    out->adobe = cinfo.saw_Adobe_marker;
    // Transform 0 is a valid value of the Adobe marker, so -1 stands for a file that has none.
    out->adobeTransform = cinfo.saw_Adobe_marker ? cinfo.Adobe_transform : -1;
    const std::size_t stride = std::size_t(out->width) * std::size_t(out->components);
    out->samples.resize(qsizetype(stride * std::size_t(out->height)));
    while (cinfo.output_scanline < cinfo.output_height) {
        auto* row =
            reinterpret_cast<JSAMPLE*>(out->samples.data()) + cinfo.output_scanline * stride;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    // Each entry is the marker byte followed by the payload without its length field: the comment
    // written above comes back as 0xFE and then "made for a test". The list belongs to cinfo, so
    // it is copied before the destroy call frees it.
    for (jpeg_saved_marker_ptr m = cinfo.marker_list; m; m = m->next)
        out->segments.append(
            QByteArray(1, char(m->marker)) +
            QByteArray(reinterpret_cast<const char*>(m->data), qsizetype(m->data_length)));
    jpeg_finish_decompress(&cinfo);
    out->warnings = int(errors.mgr.num_warnings);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Offset of the first frame header's marker (FF Cn), walking the segments; -1 when there is none.
qsizetype frameOffset(const QByteArray& jpeg) {
    // Starts behind the two-byte start-of-image marker, which has no length field.
    qsizetype i = 2;
    while (i + 4 <= jpeg.size() && static_cast<unsigned char>(jpeg[i]) == 0xFF) {
        const int m = static_cast<unsigned char>(jpeg[i + 1]);
        // C4, C8 and CC lie in the same range but are Huffman tables, a reserved code and
        // arithmetic conditioning, not frame headers.
        if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC)
            return i;
        // The stored length counts its own two bytes but not the marker's: a length of 16 moves on
        // by 18.
        i += 2 + (static_cast<unsigned char>(jpeg[i + 2]) << 8 |
                  static_cast<unsigned char>(jpeg[i + 3]));
    }
    return -1;
}

} // namespace

QByteArray makeArithmeticJpeg(int w, int h, ArithmeticKind kind) {
    const bool grey = kind == ArithmeticKind::Greyscale;
    const bool cmyk = kind == ArithmeticKind::CmykAdobe || kind == ArithmeticKind::CmykPlain;
    const int components = grey ? 1 : cmyk ? 4 : 3;
    std::vector<unsigned char> px(std::size_t(w) * std::size_t(h) * std::size_t(components));
    unsigned char* p = px.data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // r stays within 215 to 255 and g and b within 0 to 39, so r is always the largest.
            // That bounds k to 0 to 40, so 255 - k below is never zero, and grey samples lie
            // between 80 and 120.
            const int r = 215 + (x * 7 + y * 13) % 41, g = (x * 3 + y) % 40, b = (x + y * 3) % 40;
            if (grey) {
                *p++ = static_cast<unsigned char>(r - 135);
            } else if (cmyk) {
                const int k = 255 - qMax(r, qMax(g, b));
                // At x = 1, y = 0 the colour is (222, 3, 1) and k is 33, which gives the inks 0,
                // 251, 253 and 33; the Adobe kind stores 255, 4, 2 and 222.
                const int ink[4] = {(255 - r - k) * 255 / (255 - k),
                                    (255 - g - k) * 255 / (255 - k),
                                    (255 - b - k) * 255 / (255 - k), k};
                for (int v : ink) // Adobe's files store the values inverted
                    *p++ =
                        static_cast<unsigned char>(kind == ArithmeticKind::CmykAdobe ? 255 - v : v);
            } else {
                *p++ = static_cast<unsigned char>(r);
                *p++ = static_cast<unsigned char>(g);
                *p++ = static_cast<unsigned char>(b);
            }
        }
    const J_COLOR_SPACE space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // A null pointer with size 0 makes jpeg_mem_dest allocate the buffer with malloc, hence the
    // std::free below. When compression fails, the returned array stays empty.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    QByteArray jpeg;
    if (compressArithmetic({px.data(), w, h, components, space, kind}, &out, &size))
        jpeg = QByteArray(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return jpeg;
}

// Only the frame header is rewritten; the compressed data stays as it was, so the header can claim
// what the data does not hold. A file without a frame header comes back unchanged, and an empty
// size keeps the stored dimensions.
QByteArray withFrame(const QByteArray& jpeg, int frameMarker, int precision, QSize size) {
    QByteArray changed = jpeg;
    const qsizetype at = frameOffset(changed);
    if (at < 0)
        return changed;
    changed[at + 1] = char(frameMarker);
    // From the marker's FF on, bytes 2 and 3 are the segment length, 4 the precision, 5 and 6 the
    // height, 7 and 8 the width, high byte first. A height of 300 is stored as 01 2C.
    changed[at + 4] = char(precision);
    if (!size.isEmpty()) {
        changed[at + 5] = char(size.height() >> 8);
        changed[at + 6] = char(size.height());
        changed[at + 7] = char(size.width() >> 8);
        changed[at + 8] = char(size.width());
    }
    return changed;
}

DecodedJpeg decodeWithLibjpeg(const QByteArray& jpeg) {
    DecodedJpeg decoded;
    const qsizetype at = frameOffset(jpeg);
    // Read from the bytes rather than from libjpeg, so it is filled in even when decoding fails; 0
    // means that no frame header was found.
    decoded.frameMarker = at >= 0 ? static_cast<unsigned char>(jpeg[at + 1]) : 0;
    decoded.ok = !jpeg.isEmpty() && decompress(reinterpret_cast<const unsigned char*>(jpeg.data()),
                                               static_cast<unsigned long>(jpeg.size()), &decoded);
    return decoded;
}

QByteArray makeMultiScanJpeg(int w, int h, QColor colour) {
    // One full-spectrum sequential scan per component.
    std::vector<jpeg_scan_info> script(3);
    // Each entry names one component by its index, coefficients 0 to 63, and no successive
    // approximation.
    for (int i = 0; i < 3; ++i)
        script[std::size_t(i)] = {1, {i, 0, 0, 0}, 0, 63, 0, 0};
    const unsigned char rgb[3] = {static_cast<unsigned char>(colour.red()),
                                  static_cast<unsigned char>(colour.green()),
                                  static_cast<unsigned char>(colour.blue())};
    const std::string jpeg = writeScriptedJpeg(
        w, h, 3, JCS_RGB, script,
        [w, &rgb](unsigned char* row, int) {
            for (int x = 0; x < w; ++x)
                std::memcpy(row + 3 * x, rgb, 3);
        },
        [](jpeg_compress_struct& c) {
            // The default for this colour space gives luma twice the chroma resolution each way; a
            // factor of 1 makes all three components equal in size.
            c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 1;
        });
    return QByteArray(jpeg.data(), qsizetype(jpeg.size()));
}

QByteArray makeProgressiveJpeg(int w, int h, int scans) {
    if (scans < 1 || scans > kMostProgressiveScans)
        return {};
    // 0x80 is the middle of the sample range, which JPEG shifts to 0 before its transform, so all
    // coefficients are zero however many scans there are.
    const std::string jpeg =
        writeScriptedJpeg(w, h, 1, JCS_GRAYSCALE, progressiveScript(scans),
                          [w](unsigned char* row, int) { std::memset(row, 0x80, std::size_t(w)); });
    return QByteArray(jpeg.data(), qsizetype(jpeg.size()));
}

QByteArray withExifOrientation(const QByteArray& jpeg, int orientation, bool bigEndian) {
    // "Exif\0\0", a TIFF header, and IFD0 with the orientation as its only entry.
    QByteArray tiff;
    // Puts the high byte first for big-endian: 0x0112 is appended as 01 12, or as 12 01 for
    // little-endian.
    const auto put16 = [&](unsigned v) {
        tiff.append(char(bigEndian ? v >> 8 : v & 0xFF))
            .append(char(bigEndian ? v & 0xFF : v >> 8));
    };
    const auto put32 = [&](quint32 v) {
        // The halves are ordered here and the bytes within them by put16, so 8 becomes 00 00 00 08
        // or 08 00 00 00.
        put16(bigEndian ? v >> 16 : v & 0xFFFF);
        put16(bigEndian ? v & 0xFFFF : v >> 16);
    };
    tiff.append(bigEndian ? "MM" : "II");
    put16(42);
    // Offset of IFD0 from the start of the TIFF header: byte order, the number 42 and this field
    // take 8 bytes, so it follows directly.
    put32(8);
    put16(1);
    // The entry itself: tag 0x0112 (orientation), type 3 (a 16-bit number), count 1, then the
    // value.
    put16(0x0112);
    put16(3);
    put32(1);
    put16(unsigned(orientation));
    // The value field is four bytes wide and a 16-bit value stands in its first two, so two bytes
    // of padding follow in either byte order. The zero after that says that no further IFD comes.
    put16(0);
    put32(0);
    // The explicit length keeps the two zero bytes, at which a plain C string would end.
    const QByteArray data = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    // Counts the length field itself but not the marker: 6 + 26 bytes of data give 34, stored as
    // 00 22 whatever the TIFF byte order.
    const int length = int(data.size()) + 2;
    segment.append(char(length >> 8)).append(char(length & 0xFF)).append(data);
    // Goes in right after the start-of-image marker, ahead of the segments the file already has.
    return jpeg.left(2) + segment + jpeg.mid(2);
}

QByteArray makeOrientedJpeg(int orientation, QSize uprightSize) {
    // Values outside 1 to 8 are drawn as upright, yet the tag written at the end keeps the value
    // asked for.
    const int o = orientation >= 1 && orientation <= 8 ? orientation : 1;
    // For each orientation, which of kUprightCorners each quarter of the stored picture holds
    // (stored top left, top right, bottom left, bottom right), as the Exif tag defines it: where
    // the stored first row and first column stand once the picture is upright. Written out rather
    // than derived from the program's own orientation code, so that a fault there cannot hide.
    static const int kStoredQuarters[9][4] = {
        {},           {0, 1, 2, 3}, // 1: upright as stored
        {1, 0, 3, 2},               // 2: first column on the right
        {3, 2, 1, 0},               // 3: first row at the bottom, first column on the right
        {2, 3, 0, 1},               // 4: first row at the bottom
        {0, 2, 1, 3},               // 5: first row on the left, first column at the top
        {1, 3, 0, 2},               // 6: first row on the right, first column at the top
        {3, 1, 2, 0},               // 7: first row on the right, first column at the bottom
        {2, 0, 3, 1},               // 8: first row on the left, first column at the bottom
    };
    // Orientations 5 to 8 store the rows as columns.
    const bool turned = o >= 5;
    // An upright size of 40 by 20 is stored as 20 by 40 for orientation 6.
    const int w = turned ? uprightSize.height() : uprightSize.width();
    const int h = turned ? uprightSize.width() : uprightSize.height();
    std::vector<unsigned char> px(std::size_t(w) * h * 3);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Doubling the coordinate avoids a rounded half: with h = 5, rows 0 to 2 are the top.
            // For orientation 6 the stored top left quarter then takes corner 1, the upright
            // picture's top right.
            const int quarter = (2 * y < h ? 0 : 2) + (2 * x < w ? 0 : 1);
            const QColor c = kUprightCorners[kStoredQuarters[o][quarter]];
            unsigned char* p = &px[(std::size_t(y) * w + x) * 3];
            p[0] = static_cast<unsigned char>(c.red());
            p[1] = static_cast<unsigned char>(c.green());
            p[2] = static_cast<unsigned char>(c.blue());
        }
    return withExifOrientation(
        encoded(px, w, h, JpegPixels::Rgb, {.quality = 90, .sampling = JpegSampling::Chroma444}),
        orientation);
}

void addOrientationRows(QSize uprightSize) {
    QTest::addColumn<QByteArray>("jpeg");
    QTest::addColumn<int>("orientation");
    // 0 and 9 are no defined orientations; their pictures are stored upright and should be shown
    // as they are.
    for (int o : {1, 2, 3, 4, 5, 6, 7, 8, 0, 9})
        QTest::addRow("orientation %d", o) << makeOrientedJpeg(o, uprightSize) << o;
}

QString uprightCornersProblem(const QImage& shown, const QRectF& area) {
    static const char* const names[4] = {"top left", "top right", "bottom left", "bottom right"};
    QStringList problems;
    for (int corner = 0; corner < 4; ++corner) {
        // Samples the middle of each quarter, away from the borders where compression and scaling
        // mix colours. In an area of 100 by 60 at the origin, corner 2 is looked up at (25, 45).
        const QPointF at(area.x() + area.width() * (corner % 2 ? 0.75 : 0.25),
                         area.y() + area.height() * (corner / 2 ? 0.75 : 0.25));
        const QColor got = shown.pixelColor(at.toPoint());
        const QColor want = kUprightCorners[corner];
        // The differences of the three channels are added up: 30 in each makes 90 and still
        // passes, 91 in total does not.
        if (qAbs(got.red() - want.red()) + qAbs(got.green() - want.green()) +
                qAbs(got.blue() - want.blue()) >
            90)
            problems.append(QStringLiteral("%1 is %2, not %3")
                                .arg(QLatin1String(names[corner]), got.name(), want.name()));
    }
    // Empty when all four corners match.
    return problems.join(QStringLiteral("; "));
}

// The result lacks the start-of-image marker as well as the leading application and comment
// segments. It begins at the first other segment, so later ones of these kinds stay in.
QByteArray afterAppSegments(const QByteArray& jpeg) {
    qsizetype at = 2;
    while (at + 4 <= jpeg.size() && quint8(jpeg[at]) == 0xFF) {
        const unsigned marker = quint8(jpeg[at + 1]);
        if (!((marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE))
            break;
        at += 2 + ((quint8(jpeg[at + 2]) << 8) | quint8(jpeg[at + 3]));
    }
    return jpeg.mid(at);
}

} // namespace qorlith::test
