#include "core/atomicfilewriter.h"

#include "core/savecalls.h"

#include <QFileInfo>
#include <QSaveFile>

#ifdef __linux__
#include <fcntl.h>
#endif

namespace qorlith {

AtomicFileWriter::AtomicFileWriter(const QString& path) : path_(path) {}

AtomicFileWriter::~AtomicFileWriter() {
    cancel();
}

bool AtomicFileWriter::fail(const QString& why) {
    error_ = why.isEmpty() ? QStringLiteral("short write") : why;
    cancel();
    return false;
}

bool AtomicFileWriter::open() {
    const QFileInfo target(path_);
    if (target.exists() && !(target.permissions() & QFileDevice::WriteOwner))
        return fail(QStringLiteral("the file is read-only"));
    file_ = std::make_unique<QSaveFile>(path_);
    if (!file_->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file_->errorString());
    return true;
}

bool AtomicFileWriter::write(QByteArrayView bytes) {
    if (!file_)
        return false;
    // Written in pieces, every count checked (see kWritePiece), so a short write is never
    // committed.
    for (qsizetype done = 0; done < bytes.size();) {
        const qsizetype piece = qMin(saving::kWritePiece, bytes.size() - done);
        if (file_->write(bytes.data() + done, piece) != piece)
            return fail(file_->errorString());
        done += piece;
    }
    written_ += bytes.size();
#ifdef __linux__
    // Starts writing the data out to disk as it comes, so that the sync at the commit finds
    // little left to do. Only a hint: the commit's sync is what makes the data safe.
    constexpr qint64 kWriteBehind = qint64(8) << 20;
    if (written_ - writtenBehind_ >= kWriteBehind) {
        sync_file_range(file_->handle(), writtenBehind_, written_ - writtenBehind_,
                        SYNC_FILE_RANGE_WRITE);
        writtenBehind_ = written_;
    }
#endif
    return true;
}

bool AtomicFileWriter::commit() {
    if (!file_)
        return false;
    if (!file_->flush())
        return fail(file_->errorString());
    const bool committed =
        file_->commit(); // syncs the data to disk, then renames it over the target
    const QString why = file_->errorString();
    file_.reset();
    if (!committed)
        return fail(why);
    return true;
}

void AtomicFileWriter::cancel() {
    if (file_) {
        file_->cancelWriting();
        file_.reset();
    }
}

} // namespace qorlith
