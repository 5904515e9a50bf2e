#pragma once
// JPEG data written row by row through libjpeg with a scan script of the caller's, for pictures in
// scans the suite's encoder (core/jpeg/jpegencode.h) cannot lay out. Header only and toolkit-free,
// so that the benchmarks, which are built without the tests, make their pictures with it too.
#include <algorithm>
#include <cstdio> // jpeglib.h uses FILE
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <jpeglib.h>

namespace qorlith::test {

// Scans a progressive picture of one component can come in at most: its DC coefficients in one,
// then each of the 63 AC coefficients in a first scan and a refinement for each bit of precision
// the encoder lets it leave out.
inline constexpr int kMostRefinements = 10;
inline constexpr int kMostProgressiveScans = 1 + 63 * (1 + kMostRefinements);

// The script of a progressive picture of one component in `scans` scans (1 to
// kMostProgressiveScans): the DC coefficients first, then the AC coefficients a band of one at a
// time, each band taking as many scans as its precision allows before the next begins.
inline std::vector<jpeg_scan_info> progressiveScript(int scans) {
    std::vector<jpeg_scan_info> script{{1, {0, 0, 0, 0}, 0, 0, 0, 0}};
    for (int band = 1; band <= 63 && int(script.size()) < scans; ++band) {
        const int inBand = std::min(1 + kMostRefinements, scans - int(script.size()));
        for (int k = 0; k < inBand; ++k) {
            const int al = inBand - 1 - k; // the first scan leaves `al` bits, each refinement one
            script.push_back({1, {0, 0, 0, 0}, band, band, k == 0 ? 0 : al + 1, al});
        }
    }
    return script;
}

// A w × h picture of `components` samples a pixel in `space`, at quality 90, in the scans of
// `script`; fill(row, y) writes the samples of row y. `setUp` may change the encoder's settings
// before it starts (chroma subsampling, say). Empty when the encoder refuses.
inline std::string writeScriptedJpeg(int w, int h, int components, J_COLOR_SPACE space,
                                     const std::vector<jpeg_scan_info>& script,
                                     const std::function<void(unsigned char*, int)>& fill,
                                     const std::function<void(jpeg_compress_struct&)>& setUp = {}) {
    if (w <= 0 || h <= 0 || script.empty())
        return {};
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err); // a script that breaks the rules ends the program, named
    jpeg_create_compress(&c);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    c.image_width = JDIMENSION(w);
    c.image_height = JDIMENSION(h);
    c.input_components = components;
    c.in_color_space = space;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 90, TRUE);
    if (setUp)
        setUp(c);
    c.scan_info = script.data();
    c.num_scans = int(script.size());
    jpeg_start_compress(&c, TRUE);
    std::vector<unsigned char> row(std::size_t(w) * std::size_t(components));
    while (c.next_scanline < c.image_height) {
        fill(row.data(), int(c.next_scanline));
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::string jpeg(reinterpret_cast<const char*>(out), size);
    std::free(out);
    jpeg_destroy_compress(&c);
    return jpeg;
}

} // namespace qorlith::test
