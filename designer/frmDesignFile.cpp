// File commands of the main window: New, Open, Save, Save As, Preview and the save prompt on
// closing.
#include "designer/frmDesignUnit.h"

#include "ui/interaction.h"
#include "ui/previewcopy.h"
#include "ui/recentdocuments.h"
#include "ui/startfolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QSignalBlocker>

using qorlith::FileFolder;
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
            break;
        default:
            return;
        }
    }
    const std::optional<QString> path = chosen ? chosen : qorlith::chooseDocumentToOpen(this);
    if (!path)
        return;
    qorlith::settleBeforeOpen(this, *path);
    const QString titleBefore = windowTitle();
    {
        const QSignalBlocker quiet(lstArticles1);
        lstArticles1->clear();
    }
    ShowSectionItems(); // nothing is listed while the load runs
    bool loaded = false;
    try {
        loaded = LoadDocument(*path);
    } catch (...) {
        // The reader left the document as it was: show it again before the error is reported.
        ListSections();
        throw;
    }
    if (!loaded)
        qorlith::showOpenFailed(this);
    recordOpened(*path, loaded);
    ListSections();
    if (loaded) {
        SetCleanTitle();
        documentLoaded();
    } else
        setWindowTitle(titleBefore); // the document in memory, and its state, are unchanged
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
    return saveDocumentTo(CurrentDocumentPath);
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
    if (QFileInfo::exists(path) &&
        qorlith::showMessage(
            this, QStringLiteral("Файл с таким именем уже существует\n\rХотите его заменить"),
            QStringLiteral("Сохранение"), MsgIcon::Question, MsgButtons::YesNo) != MsgAnswer::Yes)
        return false;
    return saveDocumentTo(path);
}

bool TfrmDesign::saveDocumentTo(const QString& path) {
    QString keptBackup;
    if (!SaveDocument(path, &keptBackup)) {
        qorlith::showSaveFailed(this, keptBackup);
        return false;
    }
    SetCleanTitle();
    documentSaved();
    recordOpened(CurrentDocumentPath, true);
    return true;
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
    if (!IsModified())
        return true;
    switch (qorlith::showMessage(this, kSaveQuestion, QStringLiteral("Выход"), MsgIcon::Question,
                                 MsgButtons::YesNoCancel)) {
    case MsgAnswer::Yes:
        // Closing now would lose the edits that could not be saved.
        return saveDocument();
    case MsgAnswer::No:
        return true;
    default:
        return false;
    }
}
