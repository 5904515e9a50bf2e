#pragma once
// What the benchmarks share: the large test document, plain file I/O to compare against, and the
// printing of a ratio.
#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

#include <functional>
#include <sys/wait.h>
#include <type_traits>
#include <unistd.h>

namespace bench {

double seconds(const QElapsedTimer& t);
// A photo-like picture: smooth colour fields with grain, so it compresses like a camera's.
QByteArray makePhoto(int w, int h, unsigned seed, int quality);
bool writeFile(const QString& path, const QByteArray& bytes);
// Fills the global document: thousands of sections and items, a few hundred camera-sized pictures
// sharing four distinct JPEG streams, about `target` bytes in all.
void makeDocument(qint64 target);
// The sections of that document, `count` of them, replacing the global document's sections; their
// picture items refer to `pictureCount` pictures in turn (to slot 0 when there are none).
void makeSections(int count, int pictureCount);
// Reads the file through a 128 KiB buffer, as cat does; gives the bytes read.
qint64 plainRead(const QString& path);
// Writes `bytes` bytes of `source` (repeated) to a new file and syncs it.
bool plainWriteSync(const QString& path, const QByteArray& source, qint64 bytes);
// A field of /proc/self/status in kB, or -1.
qint64 statusKb(const char* field);
// Makes Data/template.jpg in `folder` for the reader, fills the global document with about 512 MB
// and saves it there as big.qorlix. Gives its path (the model still holds it), or empty on failure.
QString prepareDocument(const QString& folder);
// Resets the peak resident memory to the present size (so that what follows has its own figure)
// and gives that size in bytes.
qint64 resetPeakMemory();
// How far the peak resident memory rose above `base` (from resetPeakMemory), in bytes.
qint64 peakMemoryRise(qint64 base);

// Runs `work` in a forked child, so that its memory figures are its own, and gives back what it
// returned; a value-initialised result when the child failed.
template <typename Result> Result inForkedChild(const std::function<Result()>& work) {
    static_assert(std::is_trivially_copyable_v<Result>);
    int fds[2];
    if (pipe(fds) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        ::close(fds[0]);
        const Result r = work();
        const bool sent = ::write(fds[1], &r, sizeof r) == ssize_t(sizeof r);
        _exit(sent ? 0 : 1);
    }
    ::close(fds[1]);
    Result r{};
    if (::read(fds[0], &r, sizeof r) != ssize_t(sizeof r))
        r = {};
    ::close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
}

// The best times of a plain piece of work and the measured one, run in turn.
struct BestTimes {
    bool ok = false; // false when a run failed
    double plain = 1e9;
    double measured = 1e9;
};
// Runs `plain` and then `measured`, `rounds` times, and keeps the best time of each: interference
// from other work only adds time.
BestTimes bestOfAlternating(int rounds, const std::function<bool()>& plain,
                            const std::function<bool()>& measured);

// Prints one timed figure against its plain counterpart with the ratio and its target.
void ratio(const char* what, double value, double plain, const char* plainWhat, double target);

} // namespace bench
