// The recovery journal's cost per edit step against writing and syncing the step's own bytes with
// write + fdatasync in the same folder: a text step (a section renamed) and a step adding a 10 MB
// picture. Both files are cut back to empty between rounds, outside the timing.
#include "bench/benchdoc.h"
#include "core/coreUnit.h"
#include "core/recoveryjournal.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

using namespace qorlith;

namespace {

constexpr int kRounds = 15;

bool writeSync(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.constData() + done, std::size_t(bytes.size() - done), off_t(done));
        if (n <= 0)
            return false;
        done += n;
    }
    return ::fdatasync(fd) == 0;
}

// The best time of each, over kRounds rounds run in turn; false when a write failed.
bool measure(const QString& folder, const DocumentModel& before, const DocumentModel& after,
             const QByteArray& own, double* plain, double* journalled) {
    const int fd = ::open(QFile::encodeName(folder + QStringLiteral("/plain")).constData(),
                          O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    RecoveryJournal journal;
    if (fd < 0 || !journal.start(JournalBase()))
        return false;
    *plain = *journalled = 1e9;
    bool ok = true;
    for (int round = 0; round < kRounds && ok; ++round) {
        ok = ::ftruncate(fd, 0) == 0 && ::fdatasync(fd) == 0;
        QElapsedTimer t;
        t.start();
        ok = ok && writeSync(fd, own);
        *plain = std::min(*plain, bench::seconds(t));
        ok = ok && journal.rebase(JournalBase());
        t.restart();
        ok = ok && journal.appendStep(before, after, {0, -1}, {0, -1});
        *journalled = std::min(*journalled, bench::seconds(t));
    }
    journal.remove();
    ::close(fd);
    return ok;
}

} // namespace

int main() {
    QTemporaryDir dir;
    qputenv("XDG_STATE_HOME", QFile::encodeName(dir.path()));
    DocumentModel before;
    for (int k = 0; k < 200; ++k) {
        before.SectionTitles.append("Section " + QByteArray::number(k));
        before.SectionItems.append(QList<DocumentItem>{{ikText, QByteArray(200, 'x'), 0}});
    }
    DocumentModel text = before;
    text.SectionTitles[100] = "Another title for section one hundred";
    QByteArray jpeg = bench::makePhoto(640, 480, 7, 90);
    jpeg.append(QByteArray(10 * 1024 * 1024 - jpeg.size(), '\0')); // 10 MB: the header is read
    DocumentModel picture = before;
    picture.Pictures.append(Picture::fromJpeg(jpeg));
    picture.PictureInUse.append(true);
    picture.SectionItems[100].append({ikPicture, "caption", 0});
    double plain = 0, journalled = 0;
    if (!measure(dir.path(), before, text, text.SectionTitles[100], &plain, &journalled))
        return 1;
    bench::ratio("journal a text step", journalled, plain, "write + fdatasync of its text", 1.5);
    std::printf("  per step: journal %.3f ms, plain %.3f ms\n", journalled * 1e3, plain * 1e3);
    if (!measure(dir.path(), before, picture, jpeg, &plain, &journalled))
        return 1;
    bench::ratio("journal a 10 MB picture step", journalled, plain, "write + fdatasync of its JPEG",
                 1.5);
    std::printf("  per step: journal %.3f ms, plain %.3f ms\n", journalled * 1e3, plain * 1e3);
    return 0;
}
