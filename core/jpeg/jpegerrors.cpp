/*
 * Routes libjpeg's callbacks into a JpegErrors, which each callback reaches through the object's
 * err pointer. Fatal errors and too many scans leave a message and jump, while warnings are only
 * noted and decoding goes on.
 */
#include "core/jpeg/jpegerrors.h"

#include "core/jpeg/jpegdecode.h"

#include <jerror.h>

namespace qorlith {

namespace {

JpegErrors& errorsOf(j_common_ptr cinfo) {
    return *reinterpret_cast<JpegErrors*>(cinfo->err);
}

// libjpeg does not expect error_exit to return; the message is formatted first, while the object
// still holds the error's code and parameters.
[[noreturn]] void onError(j_common_ptr cinfo) {
    cinfo->err->format_message(cinfo, errorsOf(cinfo).message);
    std::longjmp(errorsOf(cinfo).jump, 1);
}

void onMessage(j_common_ptr cinfo, int level) {
    if (level >= 0) // trace messages
        return;
    ++cinfo->err->num_warnings;
    if (cinfo->err->msg_code == JWRN_EXTRANEOUS_DATA)
        errorsOf(cinfo).strayBytes = true;
}

// Scan 500 passes and scan 501 jumps.
void onProgress(j_common_ptr cinfo) {
    if (cinfo->is_decompressor &&
        reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans) {
        std::snprintf(errorsOf(cinfo).message, JMSG_LENGTH_MAX, "JPEG image has more than %d scans",
                      kMaxJpegScans);
        std::longjmp(errorsOf(cinfo).jump, 1);
    }
}

} // namespace

jpeg_error_mgr* useJpegErrors(JpegErrors& errors) {
    jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = onError;
    errors.mgr.emit_message = onMessage;
    errors.scanLimit = jpeg_progress_mgr();
    errors.scanLimit.progress_monitor = onProgress;
    clearJpegErrors(errors);
    return &errors.mgr;
}

void clearJpegErrors(JpegErrors& errors) {
    errors.mgr.num_warnings = 0;
    errors.strayBytes = false;
    errors.message[0] = '\0';
}

// The error manager goes in before creation, which may report through it; creation clears the
// other fields and makes mem, so the progress hook and memory cap follow.
void createJpegDecompressor(jpeg_decompress_struct& cinfo, JpegErrors& errors) {
    cinfo.err = &errors.mgr;
    jpeg_create_decompress(&cinfo);
    cinfo.progress = &errors.scanLimit;
    cinfo.mem->max_memory_to_use = long(kMaxCoefficientBytes);
    // Kept for the Exif orientation; a segment holds at most 64 KiB.
    jpeg_save_markers(&cinfo, JPEG_APP0 + 1, 0xFFFF);
}

} // namespace qorlith
