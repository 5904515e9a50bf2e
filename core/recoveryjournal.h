#pragma once
// The designer's recovery journal: a file under $XDG_STATE_HOME/qorlith/recovery/ (default
// ~/.local/state) that holds the document's edit steps as they are made, so that a designer that
// stops unexpectedly loses at most the step being made. It starts with the identity of the document
// the steps apply to (its base: path, size, modification time and a checksum of its sections; a
// document never saved has an empty base), then one record per step: what the step changed (the
// entries it replaced are known from the state it applies to, so only the new ones are written, and
// an added picture's bytes only once), or a move of the history's position (undo, redo). Every
// record ends with its checksum, so a record cut short by a kill is known and ignored, and is
// synced (fdatasync) before the append returns. The designer writing a journal holds its lock
// (processlock.h); a journal whose lock is free was left by a designer that no longer runs.
#include "core/coreUnit.h"
#include "core/editHistory.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace qorlith {

// The document a journal's steps apply to. Equal bases: the document is as the journal began.
struct JournalBase {
    QString path; // empty: a document never saved, the steps apply to the empty document
    qint64 size = 0;
    qint64 modifiedSeconds = 0;
    qint64 modifiedNanoseconds = 0;
    quint64 sections = 0; // sectionChecksum() of the document
    bool operator==(const JournalBase&) const = default;
};

// A checksum of a document's section titles and items, in order.
quint64 sectionChecksum(const DocumentModel& doc);
// The base for `doc`, loaded from (or saved to) `path`; the empty base for an empty path. None when
// the file cannot be examined.
std::optional<JournalBase> journalBase(const QString& path, const DocumentModel& doc);

// The folder journals live in: $XDG_STATE_HOME/qorlith/recovery, else ~/.local/state/...
QString recoveryFolder();
inline constexpr char kJournalSuffix[] = ".qorlith-journal";

// One step as read back: the entries each list's span gets (the span's length is `removed`).
template <typename T> struct JournalSplice {
    qsizetype at = 0;
    qsizetype removed = 0;
    QList<T> inserted;
};
struct JournalStep {
    JournalSplice<DocText> titles;
    JournalSplice<QList<DocumentItem>> items;
    JournalSplice<Picture> pictures;
    JournalSplice<bool> inUse;
    // For each inserted picture, the slot of the state the step applies to whose picture it is,
    // or -1 (the picture is in `pictures.inserted`).
    std::vector<qint32> pictureSlots;
    EditFocus before;
    EditFocus after;
};
// A record of the journal: a step made, or the history moved to `position` steps done.
struct JournalRecord {
    std::optional<JournalStep> step;
    qsizetype position = 0;
};
struct JournalContents {
    JournalBase base;
    std::vector<JournalRecord> records;
    bool torn = false;   // its end was cut short (and is left out)
    qint64 end = 0;      // the length of its whole records
    QList<Picture> pool; // the pictures whose bytes it holds, in order
};

// Reads the journal open as `fd` from its start. None when it is no journal (or its header is
// broken); a torn or broken record ends the reading.
std::optional<JournalContents> readJournal(int fd);

// Applies the journal's records to `doc` (its base document), recording each step in `history`
// so that undo takes them back one by one; `focus` gets where the last record leaves the user.
// False when a record does not fit the document (the document is then undefined).
// `position` gets the history's position afterwards (the steps done).
bool replayJournal(const JournalContents& journal, DocumentModel& doc, EditHistory& history,
                   EditFocus* focus = nullptr, qsizetype* position = nullptr);

class RecoveryJournal {
public:
    RecoveryJournal() = default;
    ~RecoveryJournal() { close(); }
    RecoveryJournal(const RecoveryJournal&) = delete;
    RecoveryJournal& operator=(const RecoveryJournal&) = delete;

    // Starts a new journal in recoveryFolder() on `base`, holding its lock. False (with `why`)
    // when it cannot be made.
    bool start(const JournalBase& base, QString* why = nullptr);
    // Takes over the journal at `path`, open and locked as `fd`, as read back into `journal`: its
    // torn end is cut off and new records follow its last whole one.
    bool adopt(const QString& path, int fd, const JournalContents& journal);
    // Begins again on `base`: the steps so far are dropped (after a save, or another document).
    bool rebase(const JournalBase& base);
    // Appends the step from `before` to `after` (nothing when they are the same document), or a
    // move of the history's position. False when it could not be written and synced.
    bool appendStep(const DocumentModel& before, const DocumentModel& after, EditFocus focusBefore,
                    EditFocus focusAfter);
    bool appendPosition(qsizetype position);
    // Removes the journal's file and stops holding it.
    void remove();
    // Stops holding the journal, leaving its file.
    void close();
    bool isOpen() const { return fd_ >= 0; }
    const QString& path() const { return path_; }

private:
    bool writeRecord(const std::vector<QByteArrayView>& parts);
    int fd_ = -1;
    QString path_;
    qint64 end_ = 0; // just after the last whole record
    // The pictures whose bytes the journal holds, by their bytes' address, and their number in it.
    QHash<const char*, qint32> written_;
    QList<Picture> keep_; // keeps those bytes (and so their addresses) alive
};

// A journal left by a designer that no longer runs, open and locked by this process.
struct LeftJournal {
    QString path;
    int fd = -1;
};
// The journals in recoveryFolder() whose designers no longer run, oldest first. The caller owns
// (and closes, or gives to RecoveryJournal::adopt) each `fd`.
std::vector<LeftJournal> leftJournals();
// Moves a journal that cannot be replayed to recovery/failed/; false when it cannot be moved.
bool moveToFailed(const QString& path);

} // namespace qorlith
