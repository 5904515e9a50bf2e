#pragma once
// Saving a file's new content so that a failure, a kill or a power cut leaves the old content or
// the new one, never a mix: through a new file renamed over the old one, or, where that would
// change the file's identity, in place after a synced backup.
#include <QByteArrayView>
#include <QString>
#include <cstddef>
#include <sys/types.h>
#include <vector>

namespace qorlith {

// Writes the chunks, in order, to a new file in the target's folder, checks every write's byte
// count, flushes the file to disk and renames it over `path`, giving it the old file's owner, group
// and mode. Where that rename would change the file's identity (the folder refuses a new file, the
// new file cannot take the old owner and group, the file has other hard links) the old file is
// written over in place and cut to the new length instead, after copying it to a synced, locked
// backup, mode 0600, whose header records the old and the new content (core/fileio/savebackup.h):
// beside it, or where the folder refuses new files in the suite's folder of the user's cache folder
// ($XDG_CACHE_HOME, else ~/.cache). Without a backup nothing is written. A save first settles an
// interrupted save of the file (savesettle.h); while another save of it runs, or where its old
// content cannot be put back, nothing is written. A symbolic
// link is followed and its target written. The new file is locked while it is written (see
// processlock.h) and its name is synced into the folder after the rename; a save first removes the
// new files that saves into the same folder left behind when they were killed, and only those. On a
// failure the old file stays byte for byte as it was: the rename path never touches it, and a
// failed in-place write is undone from the backup, which is then removed, as it is after a
// successful save. Only where even that undoing fails the backup stays, and `keptBackup` gets its
// path (else it is cleared). `error` says why. An existing file whose owner may not write it counts
// as a failure, also for a user who could override that.
bool replaceFileContent(const QString& path, const std::vector<QByteArrayView>& chunks,
                        QString* error = nullptr, QString* keptBackup = nullptr);

// The system calls of replaceFileContent that tests watch or make fail. A member left null uses
// the real call; nullptr for the whole puts back every real one.
struct FileCallsForTesting {
    ssize_t (*write)(int fd, const void* data, std::size_t size) = nullptr;
    int (*fsync)(int fd) = nullptr; // of files and of folders
    int (*rename)(const char* from, const char* to) = nullptr;
    int (*unlink)(const char* path) = nullptr;
};
void setFileCallsForTesting(const FileCallsForTesting* calls);

} // namespace qorlith
