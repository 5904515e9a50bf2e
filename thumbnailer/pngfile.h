#pragma once
// Writing a thumbnail as a PNG file.
#include "thumbnailer/thumbnail.h"

namespace qorlith {

// Writes the thumbnail as a PNG to a temporary file beside `path` and renames it over `path`, so
// a reader never sees half a PNG; nothing is left behind on failure. The file is readable by its
// owner only, as thumbnail caches keep them. False, with the reason in `why`, when it cannot.
bool writePngAtomically(const Thumbnail& image, const char* path, std::string* why = nullptr);

} // namespace qorlith
