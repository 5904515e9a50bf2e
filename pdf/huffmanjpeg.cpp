#include "pdf/huffmanjpeg.h"

#include "core/jpeg/jpegerrors.h"

#include <jerror.h>

#include <cstdlib>
#include <memory>

namespace qorlith::pdf {

namespace {

// Where the converted data goes: a growing block of malloc'd memory that the caller frees (libjpeg
// may jump over this code), or, when the conversion is only tried, a scratch area that is reused.
struct Output {
    jpeg_destination_mgr mgr; // first, so that libjpeg's pointer to it leads back here
    bool keep;
    unsigned char* data; // kept: the bytes so far
    std::size_t size;    // kept: bytes written; tried: bytes before the scratch area's current fill
    std::size_t capacity;
    unsigned char scratch[4096];
};

Output* outputOf(j_compress_ptr cinfo) {
    return reinterpret_cast<Output*>(cinfo->dest);
}

void pointAtFreeSpace(Output* out) {
    if (out->keep) {
        out->mgr.next_output_byte = out->data + out->size;
        out->mgr.free_in_buffer = out->capacity - out->size;
    } else {
        out->mgr.next_output_byte = out->scratch;
        out->mgr.free_in_buffer = sizeof out->scratch;
    }
}

// The kept block's size at first.
constexpr std::size_t kFirstBlock = std::size_t(64) << 10;

// Makes the kept block larger: twice its size, kFirstBlock at first.
void grow(j_compress_ptr cinfo, Output* out) {
    const std::size_t capacity = out->capacity ? 2 * out->capacity : kFirstBlock;
    auto* grown = static_cast<unsigned char*>(std::realloc(out->data, capacity));
    if (!grown)
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    out->data = grown;
    out->capacity = capacity;
}

void startOutput(j_compress_ptr cinfo) {
    Output* out = outputOf(cinfo);
    out->size = 0;
    if (out->keep && out->capacity == 0)
        grow(cinfo, out);
    pointAtFreeSpace(out);
}

// Called when the space given is full.
boolean moreOutput(j_compress_ptr cinfo) {
    Output* out = outputOf(cinfo);
    if (out->keep) {
        out->size = out->capacity;
        grow(cinfo, out);
    } else {
        out->size += sizeof out->scratch;
    }
    pointAtFreeSpace(out);
    return TRUE;
}

void endOutput(j_compress_ptr cinfo) {
    Output* out = outputOf(cinfo);
    out->size =
        (out->keep ? out->capacity : out->size + sizeof out->scratch) - out->mgr.free_in_buffer;
}

// The conversion itself; only objects without destructors live here (see jpegerrors.h).
bool convert(const unsigned char* data, unsigned long size, Output* out) {
    JpegErrors errors;
    out->mgr.init_destination = startOutput;
    out->mgr.empty_output_buffer = moreOutput;
    out->mgr.term_destination = endOutput;
    jpeg_decompress_struct src{}; // all zeros: destroying them is harmless at any point
    jpeg_compress_struct dst{};
    src.err = useJpegErrors(errors);
    dst.err = src.err;
    if (setjmp(errors.jump)) {
        jpeg_destroy_compress(&dst);
        jpeg_destroy_decompress(&src);
        return false;
    }
    // All of a picture's coefficients are held at once; beyond the decompressor's memory cap,
    // libjpeg fails for want of a backing store.
    createJpegDecompressor(src, errors);
    jpeg_mem_src(&src, data, size);
    jpeg_save_markers(&src, JPEG_COM, 0xFFFF);
    for (int m = 0; m < 16; ++m)
        jpeg_save_markers(&src, JPEG_APP0 + m, 0xFFFF);
    jpeg_read_header(&src, TRUE);
    jvirt_barray_ptr* coefficients = jpeg_read_coefficients(&src);

    jpeg_create_compress(&dst);
    jpeg_copy_critical_parameters(&src, &dst);
    // The source's own segments follow, copied; none of libjpeg's making (it would add an Adobe
    // segment to every CMYK picture, inverting the colours of one stored without it).
    dst.write_JFIF_header = FALSE;
    dst.write_Adobe_marker = FALSE;
    dst.arith_code = FALSE;
    dst.optimize_coding = TRUE;
    dst.dest = &out->mgr;
    jpeg_write_coefficients(&dst, coefficients);
    for (jpeg_saved_marker_ptr m = src.marker_list; m; m = m->next)
        jpeg_write_marker(&dst, m->marker, m->data, m->data_length);
    jpeg_finish_compress(&dst);
    jpeg_destroy_compress(&dst);
    jpeg_finish_decompress(&src);
    jpeg_destroy_decompress(&src);
    return true;
}

struct FreeDeleter {
    void operator()(unsigned char* p) const { std::free(p); }
};

bool run(QByteArrayView jpeg, Output& out) {
    out.data = nullptr;
    out.size = out.capacity = 0;
    return !jpeg.isEmpty() && convert(reinterpret_cast<const unsigned char*>(jpeg.data()),
                                      static_cast<unsigned long>(jpeg.size()), &out);
}

} // namespace

bool convertToHuffman(QByteArrayView jpeg, const std::function<void(QByteArrayView)>& take) {
    auto out = std::make_unique<Output>();
    out->keep = true;
    const bool converted = run(jpeg, *out);
    const std::unique_ptr<unsigned char, FreeDeleter> data(out->data);
    if (converted)
        take(QByteArrayView(reinterpret_cast<const char*>(data.get()), qsizetype(out->size)));
    return converted;
}

bool convertsToHuffman(QByteArrayView jpeg) {
    auto out = std::make_unique<Output>();
    out->keep = false;
    return run(jpeg, *out);
}

} // namespace qorlith::pdf
