#pragma once
// libjpeg's error handling for data that may be anything: an error jumps back to the caller's
// setjmp, warnings are counted and never printed. libjpeg is C, so between that setjmp and the
// jump only objects without destructors may live, in the caller and in anything it calls.
#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE

#include <jpeglib.h>

#include <jerror.h>

namespace qorlith::pdf {

struct JpegErrors {
    jpeg_error_mgr mgr; // first, so that libjpeg's pointer to it leads back here
    std::jmp_buf jump;
    bool strayBytes; // bytes that are no marker segment were skipped
};

// Sets `errors` up; gives the manager for a libjpeg object's `err`.
inline jpeg_error_mgr* useJpegErrors(JpegErrors& errors) {
    jpeg_std_error(&errors.mgr);
    errors.mgr.error_exit = [](j_common_ptr cinfo) {
        std::longjmp(reinterpret_cast<JpegErrors*>(cinfo->err)->jump, 1);
    };
    errors.mgr.emit_message = [](j_common_ptr cinfo, int level) {
        if (level >= 0)
            return;
        ++cinfo->err->num_warnings;
        if (cinfo->err->msg_code == JWRN_EXTRANEOUS_DATA)
            reinterpret_cast<JpegErrors*>(cinfo->err)->strayBytes = true;
    };
    errors.strayBytes = false;
    return &errors.mgr;
}

} // namespace qorlith::pdf
