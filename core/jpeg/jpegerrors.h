#pragma once
// libjpeg's error handling for data that may be anything, shared by everything that reads JPEG
// data through the libjpeg API: an error jumps back to the caller's setjmp with libjpeg's message
// kept; warnings (corrupt or truncated data) are counted and never printed, and stray bytes
// skipped between marker segments are noted. libjpeg is C, so between that setjmp and the jump only
// objects without destructors may live, in the caller and in anything it calls.
#include <csetjmp>
#include <cstdio> // jpeglib.h uses FILE

#include <jpeglib.h>

namespace qorlith {

// Stops pathological pictures with thousands of progressive scans from decoding for minutes.
inline constexpr int kMaxJpegScans = 500;

struct JpegErrors {
    jpeg_error_mgr mgr; // first, so that libjpeg's pointer to it leads back here
    std::jmp_buf jump;
    bool strayBytes; // bytes that are no marker segment were skipped
    char message[JMSG_LENGTH_MAX];
    jpeg_progress_mgr scanLimit;
};

// Sets `errors` up; gives the manager for a libjpeg object's `err`.
jpeg_error_mgr* useJpegErrors(JpegErrors& errors);

// Forgets what an earlier use noted (the message, stray bytes, the warnings), for a reused
// decompressor.
void clearJpegErrors(JpegErrors& errors);

// Makes a decompressor that reports to `errors` (set up already), stops after kMaxJpegScans scans
// and holds its memory to kMaxCoefficientBytes. Call it after the setjmp: it can fail.
void createJpegDecompressor(jpeg_decompress_struct& cinfo, JpegErrors& errors);

} // namespace qorlith
