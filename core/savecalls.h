#pragma once
// The system calls of a save, through the replacements tests set (setFileCallsForTesting), and the
// checked writes built on them; shared by the units of the save and AtomicFileWriter.
#include <QByteArrayView>
#include <QString>

#include <cstddef>
#include <sys/types.h>
#include <vector>

namespace qorlith::saving {

// One large write to a nearly full disk may come back short without an error; data is written in
// pieces of this size and every count is checked.
inline constexpr qsizetype kWritePiece = qsizetype(64) << 20;

ssize_t writeCall(int fd, const void* data, std::size_t size);
int fsyncCall(int fd);
int renameCall(const char* from, const char* to);
int unlinkCall(const char* path);

// The system's text for errno `code`; 0 stands for a write that came back short.
QString errnoText(int code);

// Writes every chunk, in order, from the current position, in pieces of kWritePiece. 0 on success,
// else the errno (EIO for a write that wrote nothing and gave no error).
int writeChunks(int fd, const std::vector<QByteArrayView>& chunks);

// The file a path stands for: a symbolic link is followed to its target, which is what a save
// writes, so the link stays a link.
QString resolveLinks(const QString& path);

// Closes `fd`: 0, or the errno of a close that reports a failed write.
int closeChecked(int fd);

// Makes a new name in `folder` last through a crash; where the folder cannot be synced, the file's
// own sync is all there is.
void syncFolder(const QString& folder);

} // namespace qorlith::saving
