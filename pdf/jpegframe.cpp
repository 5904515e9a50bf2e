#include "jpegframe.h"

#include "huffmanjpeg.h"
#include "jpegerrors.h"

namespace qorlith::pdf {

namespace {

struct HeaderFacts {
    int width, height, components, precision;
    bool adobe, arithmetic;
};

// libjpeg's reading of the header; only objects without destructors live here (see jpegerrors.h).
bool readHeader(const unsigned char* data, unsigned long size, HeaderFacts* facts) {
    JpegErrors errors;
    jpeg_decompress_struct cinfo{}; // all zeros: destroying it is harmless at any point
    cinfo.err = useJpegErrors(errors);
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, size);
    const bool read = jpeg_read_header(&cinfo, TRUE) == JPEG_HEADER_OK && !errors.strayBytes;
    *facts = {int(cinfo.image_width), int(cinfo.image_height),         cinfo.num_components,
              cinfo.data_precision,   cinfo.saw_Adobe_marker != FALSE, cinfo.arith_code != FALSE};
    jpeg_destroy_decompress(&cinfo);
    return read;
}

} // namespace

bool readJpegHeader(QByteArrayView data, JpegFrame& frame) {
    frame = JpegFrame();
    // libjpeg refuses lossless and hierarchical frames, and sample sizes it was not built for.
    HeaderFacts facts{};
    if (data.isEmpty() || !readHeader(reinterpret_cast<const unsigned char*>(data.data()),
                                      static_cast<unsigned long>(data.size()), &facts))
        return false;
    frame = {facts.width, facts.height, facts.components, facts.adobe, facts.arithmetic};
    const bool components = facts.components == 1 || facts.components == 3 || facts.components == 4;
    return facts.precision == 8 && components && facts.width > 0 && facts.height > 0;
}

bool readJpegFrame(QByteArrayView data, JpegFrame& frame) {
    return readJpegHeader(data, frame) && (!frame.arithmetic || convertsToHuffman(data));
}

} // namespace qorlith::pdf
