#pragma once
// The mark a designer leaves beside the document it has open, so that a second designer, on this
// machine or on another one sharing the folder, knows the document is being edited: a small
// hidden file ".NAME.qorlith-lock" naming the user, the host, the process and the time it was
// opened. The designer holds the lock of processlock.h on that file while it runs, so a mark left
// by a designer that died on this host is known as such and taken over; a mark naming another host
// always counts as live. Where the folder refuses new files there is no mark.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

namespace qorlith {

// Who has a document open, as the mark names them.
struct AuthorLockOwner {
    QString user;
    QString host;
    qint64 pid = 0;
    QDateTime time;
};

// The mark's path for the document at `documentPath`: ".NAME.qorlith-lock" beside it, or beside
// the file a symbolic link leads to.
QString authorLockPath(const QString& documentPath);

// The user and host this process writes into its marks.
QString authorLockUser();
QString authorLockHost();

// The mark as this designer holds it: at most one document at a time.
class AuthorLock {
public:
    AuthorLock() = default;
    ~AuthorLock() { release(); }
    AuthorLock(AuthorLock&& other) noexcept;
    AuthorLock& operator=(AuthorLock&& other) noexcept;
    AuthorLock(const AuthorLock&) = delete;
    AuthorLock& operator=(const AuthorLock&) = delete;

    // Puts this process's mark beside `documentPath` and holds it, replacing whatever mark is there
    // (the caller has asked the user about a live one). False, with no mark, where the folder
    // refuses the file.
    bool acquire(const QString& documentPath);
    // Removes the mark, unless another designer has replaced it since, and stops holding it.
    void release();
    bool held() const { return fd_ >= 0; }
    // Whether the mark beside `documentPath` is this one.
    bool holds(const QString& documentPath) const;

private:
    int fd_ = -1;
    QString path_; // of the mark
};

// The designer other than `own` that has `documentPath` open: the owner its live mark names.
// None when there is no mark, when the mark is this designer's own, when it was left by a process
// that no longer runs on this host (it is then free to be taken over), or when it cannot be read.
std::optional<AuthorLockOwner> otherAuthor(const QString& documentPath, const AuthorLock& own);

// The mark's text and its reading back; none for a text that is not a mark.
QByteArray authorLockText(const AuthorLockOwner& owner);
std::optional<AuthorLockOwner> parseAuthorLock(const QByteArray& text);

} // namespace qorlith
