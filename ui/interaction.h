#pragma once
// Every modal exchange with the user and every process start goes through one Interaction, so
// tests can answer them and check exactly what was asked.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QDialog;
class QWidget;

namespace qorlith {

enum class MsgIcon { None, Information, Warning, Question, Error };
enum class MsgButtons { Ok, YesNo, YesNoCancel };
// Answers, numbered as the platform's modal results.
enum class MsgAnswer { Ok = 1, Cancel = 2, Yes = 6, No = 7 };

struct MessageBoxRequest {
    QString text;
    QString caption;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
};

struct InputBoxRequest {
    QString caption;
    QString prompt;
    QString defaultText;
    int maxLength = 255;
};

struct FileDialogRequest {
    QString filter{};       // in the "Description|*.ext" form
    QString proposedName{}; // save dialogs only: the name proposed in `folder`
    bool picturePreview = false;
    QString initialPath{}; // open dialogs: the file selected when the dialog opens
    QString folder{};      // the folder shown when the dialog opens (startfolders.h)
};

struct ProgressRequest {
    QString caption;
    QString text;
    QString cancelText;
};

// A modal progress box for a long operation that runs on the GUI thread and reports as it goes.
// It appears only when the operation lasts; it goes when the report is dropped.
class ProgressReport {
public:
    virtual ~ProgressReport() = default;
    // Shows `done` of `total`; false once the user has asked to cancel.
    virtual bool update(qint64 done, qint64 total) = 0;
};

class Interaction {
public:
    virtual ~Interaction() = default;
    virtual MsgAnswer messageBox(QWidget* parent, const MessageBoxRequest& request) = 0;
    // The edited text on OK, the default text unchanged on Cancel.
    virtual QString inputBox(QWidget* parent, const InputBoxRequest& request) = 0;
    // The chosen path, or nothing when the dialog was cancelled.
    virtual std::optional<QString> openFileDialog(QWidget* parent,
                                                  const FileDialogRequest& request) = 0;
    // The chosen existing files (several may be chosen), or nothing when it was cancelled.
    virtual std::optional<QStringList> openFilesDialog(QWidget* parent,
                                                       const FileDialogRequest& request) = 0;
    virtual std::optional<QString> saveFileDialog(QWidget* parent,
                                                  const FileDialogRequest& request) = 0;
    // Runs a dialog of the program's own modally and gives its modal result (1 OK, 2 Cancel).
    virtual int execDialog(QDialog& dialog) = 0;
    // Starts a program detached, from its path and argument list (never through a shell).
    virtual bool startDetached(const QString& program, const QStringList& arguments) = 0;
    virtual std::unique_ptr<ProgressReport> beginProgress(QWidget* parent,
                                                          const ProgressRequest& request) = 0;
};

// The interaction in force: the real one unless a test installed another.
Interaction& interaction();
// Installs `replacement` (not owned); nullptr restores the real one.
void setInteraction(Interaction* replacement);

// Shortcuts for the message boxes the programs show.
MsgAnswer showMessage(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                      MsgButtons buttons = MsgButtons::Ok);
// The "Не удалось открыть файл" / "Не удалось сохранить файл" boxes, captioned "Ошибка". A save
// that could not put the old file back names the copy of it, `keptBackup`, which the user needs.
void showOpenFailed(QWidget* parent = nullptr);
// Settles an interrupted save of the document at `path` before it is opened (savesettle.h) and,
// where its content from before that save was put back, says so in an information box.
void settleBeforeOpen(QWidget* parent, const QString& path);
void showSaveFailed(QWidget* parent = nullptr, const QString& keptBackup = {});
// Asks whether an existing file may be replaced by an exported one ("Подтверждение", Yes/No); true
// on Yes.
bool confirmReplace(QWidget* parent);

// Turns "Description|*.a;*.b" into the file dialog's "Description (*.a *.b)".
QString toQtFilter(const QString& filter);

} // namespace qorlith
