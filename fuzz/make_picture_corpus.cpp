// Writes the picture fuzzer's seed corpus: small JPEGs of every kind the suite handles, made with
// the libjpeg API so the coding options the suite's encoder (core/jpeg/jpegencode.h) leaves out
// (restart markers, plain CMYK, arithmetic coding, extra markers, a scan per component) can be
// set.
#include <cstdio>
#include <jpeglib.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The two CMYK kinds are encoded alike and differ only in whether the Adobe marker is written.
enum class Colour { Rgb, Grey, CmykAdobe, CmykPlain };

// The table in main fills this by position, so a new field belongs at the end, with a default;
// anywhere else it would shift the values of the rows below.
struct Kind {
    const char* name;
    int width, height;
    Colour colour = Colour::Rgb;
    int hSamp = 2, vSamp = 2; // luma sampling factors; 2×2 is 4:2:0
    bool progressive = false;
    bool arithmetic = false;
    // Counted in rows of coded units (MCUs), not pixel rows; 0 writes no restart markers.
    unsigned restartRows = 0;
    bool exifOrientation = false;
    bool truncated = false;        // the last quarter cut off, inside the coded data
    bool scanPerComponent = false; // sequential, each component in a scan of its own
};

// An Exif block whose only tag is the orientation "rotate 90° clockwise" (6), little-endian.
const unsigned char kExif[] = {'E',  'x',  'i', 'f', 0, 0, 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0,
                               0x12, 0x01, 3,   0,   1, 0, 0,   0,   6,  0, 0, 0, 0, 0, 0, 0};

// Encodes a generated pattern as the kind asks. libjpeg's standard error handler prints a message
// and exits the process, so there is no failure for the caller to check.
std::vector<unsigned char> encode(const Kind& k) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    // Starting from null and 0, libjpeg allocates the output itself and enlarges it as needed; the
    // final address and size are set by jpeg_finish_compress.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(k.width);
    c.image_height = JDIMENSION(k.height);
    const bool cmyk = k.colour == Colour::CmykAdobe || k.colour == Colour::CmykPlain;
    c.input_components = k.colour == Colour::Grey ? 1 : cmyk ? 4 : 3;
    c.in_color_space = k.colour == Colour::Grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
    // Needs in_color_space to be set, and resets the coding options, so every choice below has to
    // come after it.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 75, TRUE);
    if (cmyk) {
        jpeg_set_colorspace(&c, JCS_CMYK);
        // Must follow jpeg_set_colorspace, which turns the marker on for CMYK.
        c.write_Adobe_marker = k.colour == Colour::CmykAdobe;
    }
    // Sampling factors count for colour pictures only; the grey and CMYK kinds ignore hSamp and
    // vSamp. Chroma stays at 1×1, so 2 and 1 for luma give 4:2:2.
    if (k.colour == Colour::Rgb) {
        c.comp_info[0].h_samp_factor = k.hSamp;
        c.comp_info[0].v_samp_factor = k.vSamp;
    }
    // The scan script is built from the components and colour space, so both must be settled by
    // now.
    if (k.progressive)
        jpeg_simple_progression(&c);
    // Declared outside the if because libjpeg keeps only a pointer to it, which must hold until
    // the compression is finished.
    jpeg_scan_info scans[4];
    if (k.scanPerComponent) {
        // One component a scan, with all coefficients 0 to 63 at full precision, which keeps the
        // file sequential. Four entries are enough for CMYK.
        for (int i = 0; i < c.num_components; ++i)
            scans[i] = {1, {i, 0, 0, 0}, 0, 63, 0, 0};
        c.scan_info = scans;
        c.num_scans = c.num_components;
    }
    c.arith_code = k.arithmetic;
    c.restart_in_rows = int(k.restartRows);
    jpeg_start_compress(&c, TRUE);
    // Extra markers can only be written between jpeg_start_compress and the first row.
    if (k.exifOrientation)
        jpeg_write_marker(&c, JPEG_APP0 + 1, kExif, sizeof kExif);
    std::vector<unsigned char> row(std::size_t(k.width) * std::size_t(c.input_components));
    // jpeg_write_scanlines advances next_scanline, which ends the loop and also shifts the pattern
    // by 13 a row.
    while (c.next_scanline < c.image_height) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>((i * 7 + c.next_scanline * 13) % 251);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<unsigned char> bytes(out, out + size);
    // The output buffer came from malloc and is the caller's: jpeg_destroy_compress does not
    // release it.
    std::free(out);
    jpeg_destroy_compress(&c);
    if (k.truncated)
        bytes.resize(bytes.size() * 3 / 4);
    return bytes;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    const Kind kinds[] = {
        {"baseline-420.jpg", 16, 12},
        {"baseline-422-odd.jpg", 17, 9, Colour::Rgb, 2, 1},
        {"baseline-444.jpg", 8, 8, Colour::Rgb, 1, 1},
        {"baseline-440-tall.jpg", 3, 40, Colour::Rgb, 1, 2},
        {"progressive.jpg", 9, 7, Colour::Rgb, 2, 2, true},
        {"greyscale.jpg", 8, 8, Colour::Grey},
        {"greyscale-progressive.jpg", 12, 5, Colour::Grey, 1, 1, true},
        {"cmyk-adobe.jpg", 8, 8, Colour::CmykAdobe},
        {"cmyk-plain.jpg", 8, 8, Colour::CmykPlain},
        {"cmyk-adobe-progressive.jpg", 10, 6, Colour::CmykAdobe, 1, 1, true},
        {"exif-oriented.jpg", 16, 8, Colour::Rgb, 2, 2, false, false, 0, true},
        {"restart-markers.jpg", 32, 32, Colour::Rgb, 2, 2, false, false, 1},
        {"restart-markers-progressive.jpg", 24, 16, Colour::Rgb, 2, 2, true, false, 1},
        {"arithmetic.jpg", 16, 16, Colour::Rgb, 2, 2, false, true},
        {"truncated-baseline.jpg", 32, 32, Colour::Rgb, 2, 2, false, false, 0, false, true},
        {"truncated-progressive.jpg", 32, 32, Colour::Rgb, 2, 2, true, false, 0, false, true},
        {"scan-per-component.jpg", 16, 8, Colour::Rgb, 1, 1, false, false, 0, false, false, true},
    };
    const std::string folder = argv[1];
    for (const Kind& k : kinds) {
        const std::vector<unsigned char> bytes = encode(k);
        const std::string path = folder + "/" + k.name;
        std::FILE* f = std::fopen(path.c_str(), "wb");
        // fclose is part of the check because buffered bytes may reach the disk only then, so a
        // full disk can show up this late.
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() ||
            std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
