// qorlith-thumbnailer -s SIZE INPUT OUTPUT: writes the document's thumbnail as a PNG to OUTPUT, as
// file managers run thumbnailers. Exits with 1, writing nothing, when the document has no picture
// to show or cannot be read; with 2 on a wrong command line. Needs no display.
#include "thumbnailer/pngfile.h"
#include "thumbnailer/thumbnail.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int usage(const char* program) {
    std::fprintf(stderr, "usage: %s -s SIZE INPUT OUTPUT\n", program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 5 || std::strcmp(argv[1], "-s") != 0)
        return usage(argv[0]);
    char* end = nullptr;
    errno = 0;
    const long size = std::strtol(argv[2], &end, 10);
    if (errno != 0 || end == argv[2] || *end != '\0' || size <= 0 || size > 4096)
        return usage(argv[0]);
    const char* input = argv[3];
    const char* output = argv[4];

    std::string why;
    const qorlith::Thumbnail thumbnail = qorlith::documentThumbnail(input, int(size), &why);
    if (thumbnail.isNull()) {
        std::fprintf(stderr, "%s: %s\n", input, why.c_str());
        return 1;
    }
    if (!qorlith::writePngAtomically(thumbnail, output, &why)) {
        std::fprintf(stderr, "%s: %s\n", output, why.c_str());
        return 1;
    }
    return 0;
}
