/*
 * Plays the user's part from a first-in, first-out queue that the test fills beforehand. A request
 * is first recorded in calls, then take() hands out the front answer if it is of the right kind.
 * Otherwise an error is noted and the request falls back to a harmless result, so the code under
 * test runs on and the test finds the error later. Each answer method pairs a kind with the
 * variant alternative that the matching request reads by std::get; a mismatch there would throw.
 */
#include "tests/support/scriptedinteraction.h"

#include <QDialog>

namespace qorlith::test {

ScriptedInteraction::ScriptedInteraction() {
    setInteraction(this);
}
ScriptedInteraction::~ScriptedInteraction() {
    setInteraction(nullptr);
}

void ScriptedInteraction::answerMessage(MsgAnswer answer) {
    answers_.append({Recorded::Message, answer});
}
void ScriptedInteraction::answerInput(std::optional<QString> text) {
    answers_.append({Recorded::Input, text});
}
void ScriptedInteraction::answerOpenFile(std::optional<QString> path) {
    answers_.append({Recorded::OpenFile, path});
}
void ScriptedInteraction::answerOpenFiles(std::optional<QStringList> paths) {
    answers_.append({Recorded::OpenFiles, paths});
}
void ScriptedInteraction::answerSaveFile(std::optional<QString> path) {
    answers_.append({Recorded::SaveFile, path});
}
void ScriptedInteraction::answerDialog(std::function<int(QDialog&)> script) {
    answers_.append({Recorded::Dialog, std::move(script)});
}
void ScriptedInteraction::answerStart(bool started) {
    // bool and int are separate alternatives of Answer, so the exact type passed decides which is
    // stored; startDetached reads a bool, beginProgress an int.
    answers_.append({Recorded::Start, started});
}
void ScriptedInteraction::answerProgress(int cancelAt) {
    answers_.append({Recorded::Progress, cancelAt});
}

QList<Recorded> ScriptedInteraction::callsOf(Recorded::Kind kind) const {
    QList<Recorded> out;
    for (const Recorded& c : calls)
        if (c.kind == kind)
            out.append(c);
    return out;
}

// Looks at the front of the queue only. An answer of another kind stays there: with Input then
// Message queued, a message box notes an error and takes neither, and the next input box still
// gets its answer. An empty result means nothing was scripted, which differs from an answer that
// itself holds nullopt, a scripted cancel.
std::optional<ScriptedInteraction::Answer> ScriptedInteraction::take(Recorded::Kind kind,
                                                                     const QString& what) {
    if (answers_.isEmpty() || answers_.first().kind != kind) {
        errors.append(QStringLiteral("unexpected ") + what);
        return std::nullopt;
    }
    return answers_.takeFirst().answer;
}

MsgAnswer ScriptedInteraction::messageBox(QWidget*, const MessageBoxRequest& request) {
    Recorded r{Recorded::Message, request, {}, {}, {}, {}, {}, {}, 0};
    // Recorded before the answer is sought, so a request without one appears in calls too.
    calls.append(r);
    const auto a = take(Recorded::Message, describe(r));
    return a ? std::get<MsgAnswer>(*a) : MsgAnswer::Cancel;
}

QString ScriptedInteraction::inputBox(QWidget*, const InputBoxRequest& request) {
    Recorded r{Recorded::Input, {}, request, {}, {}, {}, {}, {}, 0};
    calls.append(r);
    const auto a = take(Recorded::Input, describe(r));
    if (!a)
        return request.defaultText;
    const auto& text = std::get<std::optional<QString>>(*a);
    // Cuts the scripted text as a length-limited field would, but never below the default's
    // length: with maxLength 3 and a default of 5 characters, up to 5 are kept. A scripted empty
    // string is returned as empty; only nullopt gives the default.
    return text ? text->left(qMax(request.maxLength, int(request.defaultText.size())))
                : request.defaultText;
}

std::optional<QString> ScriptedInteraction::openFileDialog(QWidget*,
                                                           const FileDialogRequest& request) {
    Recorded r{Recorded::OpenFile, {}, {}, request, {}, {}, {}, {}, 0};
    calls.append(r);
    const auto a = take(Recorded::OpenFile, describe(r));
    // A scripted cancel and an unscripted request both return nullopt; only errors tells them
    // apart.
    return a ? std::get<std::optional<QString>>(*a) : std::nullopt;
}

std::optional<QStringList> ScriptedInteraction::openFilesDialog(QWidget*,
                                                                const FileDialogRequest& request) {
    Recorded r{Recorded::OpenFiles, {}, {}, request, {}, {}, {}, {}, 0};
    calls.append(r);
    const auto a = take(Recorded::OpenFiles, describe(r));
    return a ? std::get<std::optional<QStringList>>(*a) : std::nullopt;
}

std::optional<QString> ScriptedInteraction::saveFileDialog(QWidget*,
                                                           const FileDialogRequest& request) {
    Recorded r{Recorded::SaveFile, {}, {}, request, {}, {}, {}, {}, 0};
    calls.append(r);
    const auto a = take(Recorded::SaveFile, describe(r));
    return a ? std::get<std::optional<QString>>(*a) : std::nullopt;
}

int ScriptedInteraction::execDialog(QDialog& dialog) {
    Recorded r{Recorded::Dialog,
               {},
               {},
               {},
               QString::fromLatin1(dialog.metaObject()->className()),
               {},
               {},
               {},
               0};
    calls.append(r);
    const auto a = take(Recorded::Dialog, describe(r));
    if (!a)
        return QDialog::Rejected;
    // Clears the outcome of an earlier run before the script sees the dialog.
    dialog.setResult(0);
    dialog.show();
    // The script's return value is the result, whatever the dialog's own result() says, so a
    // script that presses a button has to return the outcome itself.
    const int result = std::get<std::function<int(QDialog&)>>(*a)(dialog);
    dialog.hide();
    return result;
}

bool ScriptedInteraction::startDetached(const QString& program, const QStringList& arguments) {
    Recorded r{Recorded::Start, {}, {}, {}, {}, program, arguments, {}, 0};
    calls.append(r);
    const auto a = take(Recorded::Start, describe(r));
    return a ? std::get<bool>(*a) : false;
}

namespace {

// Counts its updates into the recorded call and cancels at the scripted one.
class ScriptedProgress final : public ProgressReport {
public:
    // Keeps an index rather than a pointer to the record, since further requests may append to
    // calls and move its elements. The list itself is held by reference, so the report must not
    // outlive its ScriptedInteraction, nor calls be cleared meanwhile.
    ScriptedProgress(QList<Recorded>& calls, qsizetype index, int cancelAt)
        : calls_(calls), index_(index), cancelAt_(cancelAt) {}
    bool update(qint64, qint64) override {
        const int n = ++calls_[index_].progressUpdates;
        // Once cancelled it stays so: with cancelAt 3 the updates return true, true, false, false.
        // The count starts at 1, so 0 never matches.
        cancelled_ = cancelled_ || n == cancelAt_;
        return !cancelled_;
    }

private:
    QList<Recorded>& calls_;
    qsizetype index_;
    int cancelAt_;
    bool cancelled_ = false;
};

} // namespace

std::unique_ptr<ProgressReport> ScriptedInteraction::beginProgress(QWidget*,
                                                                   const ProgressRequest& request) {
    Recorded r{Recorded::Progress, {}, {}, {}, {}, {}, {}, request, 0};
    calls.append(r);
    const auto a = take(Recorded::Progress, describe(r));
    return std::make_unique<ScriptedProgress>(calls, calls.size() - 1, a ? std::get<int>(*a) : 0);
}

QString describe(const Recorded& c) {
    switch (c.kind) {
    case Recorded::Message:
        // The two-argument arg() replaces both places in one pass, so a "%2" inside the recorded
        // text is left alone.
        return QStringLiteral("message box \"%1\" / \"%2\"").arg(c.message.text, c.message.caption);
    case Recorded::Input:
        return QStringLiteral("input box \"%1\" / \"%2\"").arg(c.input.caption, c.input.prompt);
    case Recorded::OpenFile:
        return QStringLiteral("open dialog \"%1\"").arg(c.file.filter);
    case Recorded::OpenFiles:
        return QStringLiteral("open dialog for several files \"%1\"").arg(c.file.filter);
    case Recorded::SaveFile:
        return QStringLiteral("save dialog \"%1\"").arg(c.file.filter);
    case Recorded::Dialog:
        return QStringLiteral("dialog %1").arg(c.dialogClass);
    case Recorded::Start:
        return QStringLiteral("start %1 %2").arg(c.program, c.arguments.join(QLatin1Char(' ')));
    case Recorded::Progress:
        return QStringLiteral("progress \"%1\" / \"%2\"").arg(c.progress.text, c.progress.caption);
    }
    return {};
}

} // namespace qorlith::test
