/*
 * Appends a document's edit steps to a locked file and turns such a file back into a document with
 * its undo history. Writing goes from start() or adopt() through appendStep() and appendPosition()
 * to writeRecord(), which alone moves end_ past a synced record. Reading goes from leftJournals()
 * through readJournal(), which decodes records up to the first bad one, to replayJournal(), which
 * applies them in order. Picture numbers tie the two sides together: keep_ while writing and the
 * pool while reading must count the same pictures in the same order.
 */
#include "core/recoveryjournal.h"

#include "core/fileio/processlock.h"
#include "core/fileio/savebackup.h"
#include "core/journalcodec.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qorlith {

using journal::Encoder;

quint64 sectionChecksum(const DocumentModel& doc) {
    backup::Checksum sum;
    const auto addText = [&](const DocText& text) {
        // The length goes in before the text, so that titles "ab", "c" and "a", "bc" give
        // different input to the sum.
        const quint32 n = quint32(text.size());
        sum.add(&n, sizeof n);
        sum.add(text.constData(), std::size_t(text.size()));
    };
    for (const DocText& title : doc.SectionTitles)
        addText(title);
    for (const QList<DocumentItem>& items : doc.SectionItems) {
        const quint32 n = quint32(items.size());
        sum.add(&n, sizeof n);
        for (const DocumentItem& item : items) {
            const qint32 numbers[2] = {item.kind, item.pictureRef};
            sum.add(numbers, sizeof numbers);
            addText(item.caption);
        }
    }
    return sum.value();
}

std::optional<JournalBase> journalBase(const QString& path, const DocumentModel& doc) {
    JournalBase base;
    // An unsaved document gets the default base, with a section checksum of 0; `doc` is not looked
    // at.
    if (path.isEmpty())
        return base;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    base.path = path;
    base.size = qint64(info.st_size);
    base.modifiedSeconds = qint64(info.st_mtim.tv_sec);
    base.modifiedNanoseconds = qint64(info.st_mtim.tv_nsec);
    base.sections = sectionChecksum(doc);
    return base;
}

QString recoveryFolder() {
    // A relative XDG_STATE_HOME is passed over like an unset one, since it would make the folder
    // depend on the current directory.
    QString state = qEnvironmentVariable("XDG_STATE_HOME");
    if (state.isEmpty() || !QDir::isAbsolutePath(state))
        state = QDir::homePath() + QStringLiteral("/.local/state");
    return state + QStringLiteral("/qorlith/recovery");
}

namespace {

// Writes the parts back to back from `at`, whatever the descriptor's own position: parts of 8 and
// 100 bytes at 50 land at 50 and 58. A short write goes on where it stopped.
bool writeAll(int fd, qint64 at, const std::vector<QByteArrayView>& parts) {
    for (const QByteArrayView& part : parts) {
        const char* p = part.data();
        qsizetype left = part.size();
        while (left > 0) {
            const ssize_t n = ::pwrite(fd, p, std::size_t(left), off_t(at));
            if (n < 0 && errno == EINTR)
                continue;
            // A write of nothing counts as a failure too; trying again could loop forever.
            if (n <= 0)
                return false;
            p += n, left -= n, at += n;
        }
    }
    return true;
}

// Syncing a file does not make its name in the folder last, so the folder is synced as well. This
// is best effort: a failure is not reported.
void syncFolder(const QString& folder) {
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

template <typename T, typename F>
void encodeSplice(Encoder& out, const ListSplice<T>& splice, F one) {
    // Only the number of removed entries is written. Replay takes the entries themselves from the
    // document it has reached, which is why steps must be applied in order.
    out.i64(splice.at);
    out.i64(splice.removed.size());
    out.u32(quint32(splice.inserted.size()));
    for (const T& entry : splice.inserted)
        one(entry);
}

void encodeItems(Encoder& out, const QList<DocumentItem>& items) {
    out.u32(quint32(items.size()));
    for (const DocumentItem& item : items) {
        out.u32(quint32(item.kind));
        out.bytes(item.caption);
        out.u32(quint32(item.pictureRef));
    }
}

} // namespace

bool RecoveryJournal::start(const JournalBase& base, QString* why) {
    close();
    const QString folder = recoveryFolder();
    if (!QDir().mkpath(folder)) {
        if (why)
            *why = QStringLiteral("cannot make %1").arg(folder);
        return false;
    }
    // The UTC time comes first and has a fixed width, so sorting by name in leftJournals() sorts
    // by age. Process id and random number keep journals started in the same millisecond apart.
    const QString name =
        QStringLiteral("%1-%2-%3%4")
            .arg(QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMddTHHmmsszzz")),
                 QString::number(::getpid()),
                 QString::number(QRandomGenerator::global()->generate(), 16),
                 QLatin1String(kJournalSuffix));
    path_ = folder + QLatin1Char('/') + name;
    fd_ = ::open(QFile::encodeName(path_).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // The lock is taken before anything is written, so that the journal has no content while it
    // still looks abandoned.
    if (fd_ < 0 || tryLockFile(fd_) == LockTry::Held || !rebase(base)) {
        // errno is read before remove(), whose own calls may change it.
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(errno));
        remove();
        return false;
    }
    syncFolder(folder);
    return true;
}

bool RecoveryJournal::rebase(const JournalBase& base) {
    if (fd_ < 0 || ::ftruncate(fd_, 0) != 0)
        return false;
    end_ = 0;
    // The picture numbers point at bytes in the content just cut off, so they must go with it;
    // otherwise a later step could refer to a picture the file no longer holds.
    written_.clear();
    keep_.clear();
    // Not synced by itself: the sync in writeRecord() below covers it. A crash before that leaves
    // a file without a whole base record, which readJournal() turns down.
    if (!writeAll(fd_, 0, {QByteArrayView(journal::kMagic, journal::kMagicSize)}))
        return false;
    end_ = journal::kMagicSize;
    Encoder out;
    journal::encodeBase(out, base);
    return writeRecord(out.finish());
}

// The descriptor belongs to this object from here on, even when false is returned, so the caller
// must not close it.
bool RecoveryJournal::adopt(const QString& path, int fd, const JournalContents& journal) {
    close();
    path_ = path;
    fd_ = fd;
    // Where the last whole record ends: read the file again up to there.
    end_ = journal.end;
    for (const Picture& picture : journal.pool) {
        if (!picture.isEmpty())
            written_.insert(picture.jpegData().data(), qint32(keep_.size()));
        // Empty pictures are appended too, though not looked up by address, so that each number
        // stays equal to the picture's index in the pool.
        keep_.append(picture);
    }
    return ::ftruncate(fd, off_t(end_)) == 0;
}

bool RecoveryJournal::writeRecord(const std::vector<QByteArrayView>& parts) {
    if (fd_ < 0)
        return false;
    qint64 length = 0;
    for (const QByteArrayView& part : parts)
        length += part.size();
    // end_ moves only after the sync succeeds. On failure the file is cut back to the last whole
    // record, and the next record starts at that same place.
    if (!writeAll(fd_, end_, parts) || ::fdatasync(fd_) != 0) {
        [[maybe_unused]] const int cut = ::ftruncate(fd_, off_t(end_));
        return false;
    }
    end_ += length;
    return true;
}

bool RecoveryJournal::appendStep(const DocumentModel& before, const DocumentModel& after,
                                 EditFocus focusBefore, EditFocus focusAfter) {
    const DocumentChange change = diffDocuments(before, after);
    if (change.isEmpty())
        return true;
    Encoder out;
    out.u8(quint8(journal::kStep));
    for (int v : {focusBefore.section, focusBefore.row, focusAfter.section, focusAfter.row})
        out.u32(quint32(v));
    encodeSplice(out, change.titles, [&](const DocText& t) { out.bytes(t); });
    encodeSplice(out, change.items, [&](const QList<DocumentItem>& i) { encodeItems(out, i); });
    QList<Picture> added;
    // Each inserted picture starts with a code: 0 null, 4 empty, 3 a slot of `before`, 2 the
    // number of a picture already in the journal, 1 the bytes themselves. The cheap references are
    // tried first.
    encodeSplice(out, change.pictures, [&](const Picture& picture) {
        if (picture.isNull())
            return out.u8(0);
        if (picture.isEmpty())
            return out.u8(4);
        for (qsizetype j = 0; j < before.Pictures.size(); ++j)
            if (before.Pictures[j].jpegData().sharesWith(picture.jpegData()))
                return out.u8(3), out.u32(quint32(j));
        // Catches a picture that an earlier step removed and this one brings back: `before` no
        // longer has it, but the journal does.
        const auto known = written_.constFind(picture.jpegData().data());
        if (known != written_.constEnd())
            return out.u8(2), out.u32(quint32(*known));
        out.u8(1);
        out.outside(picture.jpegData().view());
        added.append(picture);
    });
    encodeSplice(out, change.inUse, [&](bool v) { out.u8(v ? 1 : 0); });
    if (!writeRecord(out.finish()))
        return false;
    // Numbers are given only once the record is on disk. Given earlier, a failed write would leave
    // later steps referring to bytes that were cut off.
    for (const Picture& picture : added) {
        written_.insert(picture.jpegData().data(), qint32(keep_.size()));
        keep_.append(picture);
    }
    return true;
}

bool RecoveryJournal::appendPosition(qsizetype position) {
    Encoder out;
    out.u8(quint8(journal::kPosition));
    // The position is absolute, counted in steps done, not a distance from the last one.
    out.i64(position);
    return writeRecord(out.finish());
}

// path_ is kept, so path() still names the file left behind.
void RecoveryJournal::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    written_.clear();
    keep_.clear();
}

void RecoveryJournal::remove() {
    // Deleted before the descriptor is closed, so no other process finds the file unlocked in
    // between. Without a descriptor nothing is deleted: when O_EXCL fails in start(), the file of
    // that name is someone else's.
    if (!path_.isEmpty() && fd_ >= 0)
        QFile::remove(path_);
    close();
    path_.clear();
}

std::optional<JournalContents> readJournal(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size < journal::kMagicSize)
        return std::nullopt;
    const std::shared_ptr<ByteBuffer> file = ByteBuffer::allocate(std::size_t(info.st_size));
    qsizetype size = 0;
    while (size < qsizetype(file->size())) {
        const ssize_t n = ::pread(fd, file->data() + size, file->size() - std::size_t(size), size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += n;
    }
    // A file that shrank while being read comes up short here and is refused.
    if (size != qsizetype(file->size()) ||
        QByteArrayView(file->data(), journal::kMagicSize) != QByteArrayView(journal::kMagic))
        return std::nullopt;
    qsizetype from = 0, to = 0, next = 0;
    if (!journal::recordAt(*file, journal::kMagicSize, &from, &to, &next))
        return std::nullopt;
    journal::Decoder head(file, from, to);
    std::optional<JournalBase> base = journal::decodeBase(head);
    if (!base)
        return std::nullopt;
    JournalContents contents{*base, {}, false, next, {}};
    // Each step builds on the one before, so the first record that fails its check or does not
    // decode ends the reading, even if whole ones follow. With whole records up to 420 in a file
    // of 500 bytes, `end` is 420 and `torn` is true.
    while (contents.end < size) {
        if (!journal::recordAt(*file, contents.end, &from, &to, &next))
            break;
        journal::Decoder in(file, from, to);
        JournalRecord record;
        if (file->data()[from] == journal::kPosition) {
            in.u8();
            record.position = qsizetype(in.i64());
            if (!in.ok() || !in.atEnd())
                break;
        } else if (!(record.step = journal::decodeStep(in, contents.pool))) {
            break;
        }
        contents.records.push_back(std::move(record));
        contents.end = next;
    }
    contents.torn = contents.end != size;
    return contents;
}

namespace {

template <typename T>
bool spliceFits(const QList<T>& list, const JournalSplice<T>& s, ListSplice<T>* out) {
    // Subtracting instead of adding `at` and `removed` cannot overflow on large values from the
    // file. In a list of 5, `at` 3 with `removed` 2 fits, since 5 - 3 is 2; `removed` 3 does not.
    if (s.at < 0 || s.removed < 0 || s.at > list.size() || list.size() - s.at < s.removed)
        return false;
    *out = {s.at, list.mid(s.at, s.removed), s.inserted};
    return true;
}

// The change `step` makes to `doc`; false when it does not fit.
bool changeOf(const DocumentModel& doc, const JournalStep& step, DocumentChange* change) {
    if (!spliceFits(doc.SectionTitles, step.titles, &change->titles) ||
        !spliceFits(doc.SectionItems, step.items, &change->items) ||
        !spliceFits(doc.Pictures, step.pictures, &change->pictures) ||
        !spliceFits(doc.PictureInUse, step.inUse, &change->inUse))
        return false;
    // Slots refer to the pictures before this step, so they are filled in from `doc` while it is
    // still unchanged.
    for (std::size_t k = 0; k < step.pictureSlots.size(); ++k) {
        const qint32 slot = step.pictureSlots[k];
        if (slot < 0)
            continue;
        if (slot >= doc.Pictures.size() || qsizetype(k) >= change->pictures.inserted.size())
            return false;
        change->pictures.inserted[qsizetype(k)] = doc.Pictures[slot];
    }
    return true;
}

} // namespace

bool replayJournal(const JournalContents& journal, DocumentModel& doc, EditHistory& history,
                   EditFocus* focus, qsizetype* position) {
    qsizetype done = 0;
    for (const JournalRecord& record : journal.records) {
        if (record.step) {
            DocumentChange change;
            if (!changeOf(doc, *record.step, &change))
                return false;
            DocumentModel after = doc;
            applyChange(after, change);
            // `done` grows only when the history reports a recorded step, because positions in the
            // journal count the history's steps.
            if (history.record(doc, after, record.step->before, record.step->after))
                done += 1;
            doc = std::move(after);
            if (focus)
                *focus = record.step->after;
            continue;
        }
        // With 5 steps done, a position of 3 undoes two, and a later 5 redoes them. A move the
        // history cannot make ends the replay; a null `focus` only skips the assignment.
        for (; done > record.position; --done)
            if (const std::optional<EditFocus> at = history.undo(doc); at && focus)
                *focus = *at;
            else if (!at)
                return false;
        for (; done < record.position; ++done)
            if (const std::optional<EditFocus> at = history.redo(doc); at && focus)
                *focus = *at;
            else if (!at)
                return false;
    }
    if (position)
        *position = done;
    return true;
}

std::vector<LeftJournal> leftJournals() {
    std::vector<LeftJournal> found;
    const QDir folder(recoveryFolder());
    const QStringList names = folder.entryList(
        {QStringLiteral("*") + QLatin1String(kJournalSuffix)}, QDir::Files, QDir::Name);
    for (const QString& name : names) {
        const QString path = folder.filePath(name);
        // Opened for writing as well, since adopt() cuts and extends the file through this same
        // descriptor.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (lockedByRunningProcess(fd)) {
            ::close(fd);
            continue;
        }
        found.push_back({path, fd});
    }
    return found;
}

bool moveToFailed(const QString& path) {
    const QString failed = recoveryFolder() + QStringLiteral("/failed");
    if (!QDir().mkpath(failed))
        return false;
    // leftJournals() does not look into subfolders, so a moved journal is not found again.
    // QFile::rename does not overwrite: an existing file of that name makes this return false.
    return QFile::rename(path, failed + QLatin1Char('/') + QFileInfo(path).fileName());
}

} // namespace qorlith
