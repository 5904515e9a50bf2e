#pragma once
// A new file written piece by piece (an export) that takes the target's place only once it is
// whole and on disk.
#include <QByteArrayView>
#include <QString>

#include <memory>

class QSaveFile;

namespace qorlith {

// For a new file made from data produced piece by piece (an export): open(), write() as often as
// needed, commit(). The data goes to a temporary file beside the target, which the commit syncs
// and renames over it. Until the commit succeeds the old file stays as it was; a failed step,
// cancel() or dropping the writer removes the temporary file. An existing file whose owner may not
// write it counts as a failure.
class AtomicFileWriter {
public:
    explicit AtomicFileWriter(const QString& path);
    ~AtomicFileWriter();
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    bool open();
    bool write(QByteArrayView bytes);
    // Flushes and syncs the data, then renames it over the target.
    bool commit();
    void cancel();
    // Why the last step failed.
    const QString& errorString() const { return error_; }

private:
    bool fail(const QString& why);
    QString path_;
    QString error_;
    std::unique_ptr<QSaveFile> file_;
    qint64 written_ = 0;
    qint64 writtenBehind_ = 0; // bytes handed to the disk's write-back so far
};

} // namespace qorlith
