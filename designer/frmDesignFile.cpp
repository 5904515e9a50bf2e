// File commands of the main window: New, Open, Save, Save As, Preview and the save prompt on
// closing.
#include "designer/frmDesignUnit.h"

#include "ui/filenamepart.h"
#include "ui/interaction.h"
#include "ui/previewcopy.h"
#include "ui/recentdocuments.h"
#include "ui/startfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QListWidget>
#include <QSignalBlocker>

using qorlith::FileFolder;
using qorlith::FileIdentity;
using qorlith::MsgAnswer;
using qorlith::MsgButtons;
using qorlith::MsgIcon;
using qorlith::rememberFolderOf;
using qorlith::startFolder;

namespace {

const QString kDocumentExtension = QStringLiteral(".qorlix");
const QString kSaveQuestion =
    QStringLiteral("В файл были внесены изменения, вы хотите их сохранить?");

QString viewerProgram() {
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("qorlithShow.exe");
#else
    const QString name = QStringLiteral("qorlithShow");
#endif
    return QDir::toNativeSeparators(QDir(QCoreApplication::applicationDirPath()).filePath(name));
}

// Puts CurrentDocumentPath back when it goes out of scope.
class DocumentPathKept {
public:
    DocumentPathKept() : saved_(CurrentDocumentPath) {}
    ~DocumentPathKept() { CurrentDocumentPath = saved_; }
    DocumentPathKept(const DocumentPathKept&) = delete;
    DocumentPathKept& operator=(const DocumentPathKept&) = delete;

private:
    QString saved_;
};

// The identity of the file at `path` now; none when there is none to open.
std::optional<FileIdentity> identityOnDisk(const QString& path) {
    return qorlith::fileIdentityAt(QFile::encodeName(path).constData());
}

} // namespace

void TfrmDesign::cmdFileNewClick() {
    qorlith::interaction().startDetached(QCoreApplication::applicationFilePath(), {});
}

void TfrmDesign::cmdFileOpenClick() {
    openDocument(std::nullopt);
}

void TfrmDesign::openDocumentFile(const QString& path) {
    openDocument(path);
}

void TfrmDesign::openDocument(const std::optional<QString>& chosen) {
    if (IsModified()) {
        switch (qorlith::showMessage(this, kSaveQuestion, QStringLiteral("Сохранение"),
                                     MsgIcon::Question, MsgButtons::YesNoCancel)) {
        case MsgAnswer::Yes:
            // Edits that could not be saved are not thrown away by the load.
            if (!saveDocument())
                return;
            break;
        case MsgAnswer::No:
            journal_.discard(); // the edits are given up
            break;
        default:
            return;
        }
    }
    const std::optional<QString> path = chosen ? chosen : qorlith::chooseDocumentToOpen(this);
    if (!path || !mayOpen(*path))
        return;
    loadChosenDocument(*path);
}

bool TfrmDesign::loadChosenDocument(const QString& path) {
    // A save of this file cut short is settled first, so the document read is whole.
    qorlith::settleBeforeOpen(this, path);
    const QString titleBefore = windowTitle();
    const std::optional<FileIdentity> identity = identityOnDisk(path);
    {
        const QSignalBlocker quiet(lstArticles1);
        lstArticles1->clear();
    }
    ShowSectionItems(); // nothing is listed while the load runs
    bool loaded = false;
    try {
        loaded = LoadDocument(path);
    } catch (...) {
        // The reader left the document as it was: show it again before the error is reported.
        ListSections();
        throw;
    }
    if (!loaded)
        qorlith::showOpenFailed(this);
    recordOpened(path, loaded);
    ListSections();
    if (loaded) {
        SetCleanTitle();
        documentLoaded();
        adoptDocument(path, identity);
    } else
        setWindowTitle(titleBefore); // the document in memory, and its state, are unchanged
    return loaded;
}

void TfrmDesign::openAtStart(const QString& path) {
    if (!mayOpen(path))
        return; // the designer starts without a document
    qorlith::settleBeforeOpen(this, path);
    const std::optional<FileIdentity> identity = identityOnDisk(path);
    const bool loaded = LoadDocument(path);
    if (!loaded)
        qorlith::showOpenFailed(this);
    recordOpened(path, loaded);
    ListSections();
    SetCleanTitle();
    documentLoaded();
    if (loaded)
        adoptDocument(path, identity);
}

void TfrmDesign::cmdFileSaveClick() {
    saveDocument();
}

void TfrmDesign::cmdFileSaveAsClick() {
    saveDocumentAs();
}

bool TfrmDesign::saveDocument() {
    if (CurrentDocumentPath.isEmpty())
        return saveDocumentAs();
    return mayOverwrite() && saveDocumentTo(CurrentDocumentPath, false);
}

bool TfrmDesign::saveDocumentAs() {
    const std::optional<QString> chosen = qorlith::interaction().saveFileDialog(
        this, {.filter = qorlith::documentFilter(), .folder = startFolder(FileFolder::Documents)});
    if (!chosen)
        return false;
    rememberFolderOf(FileFolder::Documents, *chosen);
    QString path = *chosen;
    if (!path.endsWith(kDocumentExtension, Qt::CaseSensitive))
        path += kDocumentExtension;
    // A file another designer has open is asked about as such, and only once.
    if (const std::optional<MsgAnswer> taken = askIfTaken(path, TakeBy::Replace))
        return *taken == MsgAnswer::Yes && saveDocumentTo(path);
    if (QFileInfo::exists(path) &&
        qorlith::showMessage(
            this, QStringLiteral("Файл с таким именем уже существует\n\rХотите его заменить"),
            QStringLiteral("Сохранение"), MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes)
        return false;
    return saveDocumentTo(path);
}

bool TfrmDesign::saveDocumentTo(const QString& path, bool replaceOthersMark) {
    QString keptBackup;
    if (!SaveDocument(path, &keptBackup)) {
        qorlith::showSaveFailed(this, keptBackup);
        return false;
    }
    SetCleanTitle();
    documentSaved();
    adoptDocument(CurrentDocumentPath, identityOnDisk(CurrentDocumentPath), replaceOthersMark);
    recordOpened(CurrentDocumentPath, true);
    return true;
}

std::optional<MsgAnswer> TfrmDesign::askIfTaken(const QString& path, TakeBy by) {
    agreedToTake_.clear();
    const std::optional<qorlith::AuthorLockOwner> other = qorlith::otherAuthor(path, authorLock_);
    if (!other)
        return std::nullopt;
    const QString text =
        QStringLiteral("Документ «%1» уже открыт для правки: %2 на %3 с %4. %5")
            .arg(qorlith::fileNamePart(path), other->user, other->host,
                 other->time.toLocalTime().toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                 by == TakeBy::Open ? QStringLiteral("Открыть его всё равно?")
                                    : QStringLiteral("Заменить его всё равно?"));
    const MsgAnswer answer = qorlith::showMessage(this, text, QStringLiteral("Документ открыт"),
                                                  MsgIcon::Question, MsgButtons::YesNo);
    if (answer == MsgAnswer::Yes)
        agreedToTake_ = path;
    return answer;
}

bool TfrmDesign::mayOpen(const QString& path) {
    return askIfTaken(path, TakeBy::Open).value_or(MsgAnswer::Yes) == MsgAnswer::Yes;
}

bool TfrmDesign::mayOverwrite() {
    const std::optional<FileIdentity> onDisk = identityOnDisk(CurrentDocumentPath);
    if (!fileAsKnown_ || !onDisk || *onDisk == *fileAsKnown_)
        return true; // a file gone is written anew: nothing of another program's is lost
    return qorlith::showMessage(
               this,
               QStringLiteral(
                   "Документ «%1» изменён другой программой после открытия. Заменить его?")
                   .arg(qorlith::fileNamePart(CurrentDocumentPath)),
               QStringLiteral("Сохранение"), MsgIcon::Question,
               MsgButtons::YesNo) == MsgAnswer::Yes;
}

void TfrmDesign::adoptDocument(const QString& path, const std::optional<FileIdentity>& identity,
                               bool replaceOthers) {
    // Another designer's live mark is replaced only when the user agreed to for this very file:
    // one that appeared while the document was read stays where it is.
    const bool agreed = replaceOthers && agreedToTake_ == path;
    agreedToTake_.clear();
    if (!authorLock_.holds(path) && (agreed || !qorlith::otherAuthor(path, authorLock_)))
        authorLock_.acquire(path); // and the mark of the document before goes
    fileAsKnown_ = identity;
}

void TfrmDesign::recordOpened(const QString& path, bool loaded) {
    if (loaded)
        qorlith::addRecentDocument(path);
    else
        qorlith::removeRecentDocument(path);
    cmdFileOpen->recentMenu()->refresh();
}

void TfrmDesign::cmdFileRunClick() {
    // The preview copy is written as it is, never counted as a document opened or saved.
    const DocumentPathKept kept;
    const QString previewPath = qorlith::makePreviewCopyPath();
    QString keptBackup;
    if (SaveDocument(previewPath, &keptBackup))
        qorlith::interaction().startDetached(viewerProgram(), {previewPath});
    else
        qorlith::showSaveFailed(this, keptBackup);
}

bool TfrmDesign::FormClose() {
    if (!IsModified()) {
        journal_.discard(); // nothing unsaved
        return true;
    }
    switch (qorlith::showMessage(this, kSaveQuestion, QStringLiteral("Выход"), MsgIcon::Question,
                                 MsgButtons::YesNoCancel)) {
    case MsgAnswer::Yes:
        // Closing now would lose the edits that could not be saved.
        return saveDocument();
    case MsgAnswer::No:
        journal_.discard();
        return true;
    default:
        return false;
    }
}
