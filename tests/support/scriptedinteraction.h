#pragma once
// An Interaction for tests: each modal exchange takes the next scripted answer, and every request
// is recorded so a test can assert its exact text, caption, icon and buttons. A request with no
// answer of its kind scripted is recorded as an error (and answered Cancel).
#include "ui/interaction.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <variant>

namespace qorlith::test {

struct Recorded {
    enum Kind { Message, Input, OpenFile, OpenFiles, SaveFile, Dialog, Start, Progress } kind;
    MessageBoxRequest message;
    InputBoxRequest input;
    FileDialogRequest file;
    QString dialogClass; // class name of a dialog run through execDialog
    QString program;
    QStringList arguments;
    ProgressRequest progress;
    int progressUpdates = 0; // how often the progress box was updated
};

class ScriptedInteraction : public Interaction {
public:
    ScriptedInteraction();           // installs itself
    ~ScriptedInteraction() override; // restores the real interaction

    // Scripted answers, taken in order.
    void answerMessage(MsgAnswer answer);
    void answerInput(std::optional<QString> text); // nullopt: the user cancels
    void answerOpenFile(std::optional<QString> path);
    void answerOpenFiles(std::optional<QStringList> paths);
    void answerSaveFile(std::optional<QString> path);
    // Runs the dialog's script (the dialog is shown, not modal) and returns its modal result.
    void answerDialog(std::function<int(QDialog&)> script);
    void answerStart(bool started = true);
    // A progress box; the user cancels at its `cancelAt`-th update (counted from 1), or never at 0.
    void answerProgress(int cancelAt = 0);

    QList<Recorded> calls;
    QStringList errors;
    int pendingAnswers() const { return int(answers_.size()); }
    // Calls of one kind, in order.
    QList<Recorded> callsOf(Recorded::Kind kind) const;

    MsgAnswer messageBox(QWidget* parent, const MessageBoxRequest& request) override;
    QString inputBox(QWidget* parent, const InputBoxRequest& request) override;
    std::optional<QString> openFileDialog(QWidget* parent,
                                          const FileDialogRequest& request) override;
    std::optional<QStringList> openFilesDialog(QWidget* parent,
                                               const FileDialogRequest& request) override;
    std::optional<QString> saveFileDialog(QWidget* parent,
                                          const FileDialogRequest& request) override;
    int execDialog(QDialog& dialog) override;
    bool startDetached(const QString& program, const QStringList& arguments) override;
    std::unique_ptr<ProgressReport> beginProgress(QWidget* parent,
                                                  const ProgressRequest& request) override;

private:
    using Answer = std::variant<MsgAnswer, std::optional<QString>, std::optional<QStringList>,
                                std::function<int(QDialog&)>, bool, int>;
    struct Scripted {
        Recorded::Kind kind;
        Answer answer;
    };
    std::optional<Answer> take(Recorded::Kind kind, const QString& what);
    QList<Scripted> answers_;
};

// A message box request as a readable line, for failure messages.
QString describe(const Recorded& call);

} // namespace qorlith::test
