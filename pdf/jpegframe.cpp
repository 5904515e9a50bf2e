#include "jpegframe.h"

namespace qorlith::pdf {

namespace {

int byteAt(QByteArrayView d, qsizetype i) {
    return static_cast<unsigned char>(d[i]);
}

int word(QByteArrayView d, qsizetype i) {
    return byteAt(d, i) << 8 | byteAt(d, i + 1);
}

bool isFrameMarker(int m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

bool isStandalone(int m) {
    return m == 0x01 || (m >= 0xD0 && m <= 0xD8);
}

} // namespace

bool readJpegFrame(QByteArrayView d, JpegFrame& frame) {
    frame = JpegFrame();
    if (d.size() < 4 || byteAt(d, 0) != 0xFF || byteAt(d, 1) != 0xD8)
        return false;
    qsizetype i = 2;
    while (i + 1 < d.size()) {
        if (byteAt(d, i) != 0xFF)
            return false;
        const int m = byteAt(d, i + 1);
        if (m == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (isStandalone(m)) {
            i += 2;
            continue;
        }
        if (m == 0xDA || m == 0xD9 || i + 4 > d.size())
            return false; // a scan or the end before any frame
        const int length = word(d, i + 2);
        if (isFrameMarker(m)) {
            if (length < 8 || i + 2 + 8 > d.size())
                return false;
            frame.height = word(d, i + 5);
            frame.width = word(d, i + 7);
            frame.components = byteAt(d, i + 9);
            const bool eightBit = byteAt(d, i + 4) == 8;
            const bool components =
                frame.components == 1 || frame.components == 3 || frame.components == 4;
            return eightBit && components && frame.width > 0 && frame.height > 0;
        }
        if (length < 2)
            return false;
        if (m == 0xEE && length >= 7 && d.sliced(i + 4).startsWith("Adobe"))
            frame.adobe = true;
        i += 2 + length;
    }
    return false;
}

} // namespace qorlith::pdf
