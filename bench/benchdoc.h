#pragma once
// What the benchmarks share: the large test document, plain file I/O to compare against, and the
// printing of a ratio.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

namespace bench {

double seconds(const QElapsedTimer& t);
// A photo-like picture: smooth colour fields with grain, so it compresses like a camera's.
QByteArray makePhoto(int w, int h, unsigned seed, int quality);
bool writeFile(const QString& path, const QByteArray& bytes);
// Fills the global document: thousands of sections and items, a few hundred camera-sized pictures
// sharing four distinct JPEG streams, about `target` bytes in all.
void makeDocument(qint64 target);
// Reads the file through a 128 KiB buffer, as cat does; gives the bytes read.
qint64 plainRead(const QString& path);
// Writes `bytes` bytes of `source` (repeated) to a new file and syncs it.
bool plainWriteSync(const QString& path, const QByteArray& source, qint64 bytes);
// A field of /proc/self/status in kB, or -1.
qint64 statusKb(const char* field);
// Prints one timed figure against its plain counterpart with the ratio and its target.
void ratio(const char* what, double value, double plain, const char* plainWhat, double target);

} // namespace bench
