/*
 * Offers the journals left by designers that stopped and rebuilds a document with its undo history
 * from one of them. The questions at the start and the recovery by path both compare the base
 * file's size and times first, then go through take, which loads the base, replays the steps and
 * hands the journal to the window. An opened journal's descriptor is either closed on the way or
 * passed on to the window's journal.
 */
#include "designer/designrecovery.h"

#include "core/fileio/fileidentity.h"
#include "core/fileio/processlock.h"
#include "designer/frmDesignUnit.h"
#include "ui/filenamepart.h"
#include "ui/interaction.h"

#include <QCoreApplication>
#include <QFile>
#include <fcntl.h>
#include <unistd.h>

using qorlith::JournalContents;
using qorlith::LeftJournal;
using qorlith::MsgAnswer;
using qorlith::MsgButtons;
using qorlith::MsgIcon;

namespace {

const QString kCaption = QStringLiteral("Восстановление");

QString documentName(const qorlith::JournalBase& base) {
    return base.path.isEmpty() ? QStringLiteral("Без имени") : qorlith::fileNamePart(base.path);
}

// Whether the base is as the journal began, as far as its file tells without reading it.
bool baseFileUnchanged(const qorlith::JournalBase& base) {
    // A document that was never saved has no file that could have changed.
    if (base.path.isEmpty())
        return true;
    // An empty model is enough here, since just the size and times of the result are compared.
    const std::optional<qorlith::JournalBase> now = qorlith::journalBase(base.path, {});
    return now && now->size == base.size && now->modifiedSeconds == base.modifiedSeconds &&
           now->modifiedNanoseconds == base.modifiedNanoseconds;
}

void removeJournal(const LeftJournal& left) {
    // Removed while the descriptor is still open: closing it gives up the lock, and another
    // designer could then pick the journal up.
    QFile::remove(left.path);
    ::close(left.fd);
}

} // namespace

void DesignRecovery::cannotReplay(TfrmDesign& window, const LeftJournal& left,
                                  const QString& name) {
    qorlith::showMessage(&window,
                         QStringLiteral("Документ «%1» изменён после прерванной правки; "
                                        "несохранённые изменения восстановить нельзя.")
                             .arg(name),
                         kCaption, MsgIcon::Information, MsgButtons::Ok);
    // Moved aside before the lock goes with the descriptor. Callers must not use left.fd after
    // this method.
    qorlith::moveToFailed(left.path);
    ::close(left.fd);
}

bool DesignRecovery::askAtStart(TfrmDesign& window) {
    if (qEnvironmentVariableIsSet("QORLITH_NO_RECOVERY"))
        return false;
    bool taken = false;
    for (const LeftJournal& left : qorlith::leftJournals()) {
        const std::optional<JournalContents> contents = qorlith::readJournal(left.fd);
        if (!contents || contents->records.empty()) {
            removeJournal(left); // nothing unsaved in it
            continue;
        }
        const QString name = documentName(contents->base);
        if (!baseFileUnchanged(contents->base)) {
            cannotReplay(window, left, name);
            continue;
        }
        // Any answer other than Yes deletes the journal for good.
        if (qorlith::showMessage(
                &window,
                QStringLiteral("Восстановить несохранённые изменения документа «%1»?").arg(name),
                kCaption, MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes) {
            removeJournal(left);
        } else if (!taken) {
            // Stays false when the replay fails, so the next journal accepted is tried in this
            // window.
            taken = take(window, left, *contents);
        } else {
            ::close(left.fd); // the other designer takes its lock
            // Must follow the close: recover() gives up on a journal locked by a running process.
            qorlith::interaction().startDetached(QCoreApplication::applicationFilePath(),
                                                 {QLatin1String(kRecoverOption), left.path});
        }
    }
    return taken;
}

bool DesignRecovery::recover(TfrmDesign& window, const QString& path) {
    // Opened for writing too, because the journal goes on in this same file; O_CLOEXEC keeps the
    // descriptor out of programs started later.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return false;
    if (qorlith::lockedByRunningProcess(fd)) {
        ::close(fd);
        return false;
    }
    const std::optional<JournalContents> contents = qorlith::readJournal(fd);
    if (!contents) {
        ::close(fd);
        return false;
    }
    if (!baseFileUnchanged(contents->base)) {
        // cannotReplay closes the descriptor, so there is no close here.
        cannotReplay(window, {path, fd}, documentName(contents->base));
        return false;
    }
    return take(window, {path, fd}, *contents);
}

bool DesignRecovery::take(TfrmDesign& window, const LeftJournal& left,
                          const JournalContents& contents) {
    const QString& path = contents.base.path;
    // An unsaved document is replayed onto this empty model; a saved one is loaded over it.
    Document = DocumentModel();
    // The earlier check saw only size and times. Here the base is made again from the loaded
    // document and compared as a whole.
    if (!path.isEmpty() &&
        (!LoadDocument(path) || qorlith::journalBase(path, Document) != contents.base)) {
        Document = DocumentModel();
        cannotReplay(window, left, documentName(contents.base));
        return false;
    }
    window.History.clear();
    qsizetype position = 0;
    qorlith::EditFocus focus;
    if (!qorlith::replayJournal(contents, Document, window.History, &focus, &position)) {
        // A replay that fails may have applied some steps already, so both history and document
        // are emptied.
        window.History.clear();
        Document = DocumentModel();
        CurrentDocumentPath = QString();
        cannotReplay(window, left, documentName(contents.base));
        return false;
    }
    CurrentDocumentPath = path;
    if (path.isEmpty())
        window.setWindowTitle(window.BaseTitle);
    else
        window.SetCleanTitle();
    window.cleanTitle_ = window.windowTitle();
    if (!path.isEmpty()) {
        window.adoptDocument(path, qorlith::fileIdentityAt(QFile::encodeName(path).constData()));
    }
    // Comes after the replay, as it needs the number of steps now in the history. The descriptor
    // passes to the journal here.
    window.journal_.adopt(left.path, left.fd, contents, window.History.count(), position);
    window.showRestored(focus);
    return true;
}
