/*
 * Puts the program's questions to the user through Qt dialogs. The free functions near the end
 * fill in a request and hand it to whatever interaction() returns: the installed replacement or,
 * without one, a single RealInteraction. That class builds a dialog on the stack for a message,
 * input or file request, runs it modally and turns the outcome into a plain answer, so the dialog
 * is gone when the call returns. A progress box instead lives inside the report handed to the
 * caller and lasts as long as that report.
 */
#include "ui/interaction.h"

#include "core/savesettle.h"
#include "ui/filedialoglook.h"
#include "ui/fittedpicture.h"
#include "ui/textprompt.h"

#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>

namespace qorlith {

namespace {

QMessageBox::Icon toQtIcon(MsgIcon icon) {
    switch (icon) {
    case MsgIcon::Information:
        return QMessageBox::Information;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Error:
        return QMessageBox::Critical;
    case MsgIcon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// Adds a preview of the JPEG file under the cursor to a file dialog (the toolkit's own dialog,
// since a native one cannot host it).
void addPicturePreview(QFileDialog& dialog) {
    auto* layout = qobject_cast<QGridLayout*>(dialog.layout());
    // Without a grid layout there is no place for the preview, and the dialog is then shown
    // without one.
    if (!layout)
        return;
    auto* preview = new FittedPicture(&dialog);
    preview->setMinimumSize(160, 160);
    // Goes into a new column right of the existing ones and spans all their rows, so nothing
    // already in the grid moves.
    layout->addWidget(preview, 0, layout->columnCount(), layout->rowCount(), 1);
    // 64 MiB. The file is read and parsed in the slot itself, on the GUI thread, so a larger one
    // would stall the dialog while the user moves through the list.
    constexpr qint64 kLargestPreviewed = qint64(64) << 20;
    QObject::connect(&dialog, &QFileDialog::currentChanged, preview,
                     [preview](const QString& path) {
                         // Stays empty for a folder, a file over the limit or one that fails to
                         // parse. It is passed on all the same, which clears the preview of the
                         // file selected before.
                         Picture picture;
                         const QFileInfo file(path);
                         if (file.isFile() && file.size() <= kLargestPreviewed) {
                             try {
                                 picture = Picture::fromFile(path);
                             } catch (const CoreError&) {
                                 // not a picture: nothing to preview
                             }
                         }
                         preview->setPicture(picture);
                     });
}

void prepare(QFileDialog& dialog, const FileDialogRequest& r) {
    if (r.picturePreview) {
        // Has to come before addPicturePreview, which extends the layout of the toolkit's own
        // dialog; a native dialog offers none to extend.
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        addPicturePreview(dialog);
    }
    fitFileDialog(dialog, r.picturePreview);
}

class DialogProgress final : public ProgressReport {
public:
    DialogProgress(QWidget* parent, const ProgressRequest& r)
        : dialog_(r.text, r.cancelText, 0, kSteps, parent) {
        dialog_.setWindowTitle(r.caption);
        dialog_.setWindowModality(Qt::ApplicationModal);
        // With either of these left on, reaching the last step would reset or hide the box while
        // the operation may still be reporting.
        dialog_.setAutoClose(false);
        dialog_.setAutoReset(false);
        // Milliseconds: an operation expected to finish sooner shows no box.
        dialog_.setMinimumDuration(500);
        // QProgressDialog estimates the duration from this first value on.
        dialog_.setValue(0);
    }
    bool update(qint64 done, qint64 total) override {
        // Multiplying before dividing keeps the fraction: 250 of 2000 gives 250 * 1000 / 2000 =
        // step 125. A `done` beyond `total` is held at 1000, and an unknown total (zero or less)
        // stays at step 0.
        const int step =
            total > 0 ? int(qBound(qint64(0), done * kSteps / total, qint64(kSteps))) : 0;
        dialog_.setValue(step); // also lets the box appear and take the user's input
        return !dialog_.wasCanceled();
    }

private:
    static constexpr int kSteps = 1000;
    QProgressDialog dialog_;
};

class RealInteraction final : public Interaction {
public:
    MsgAnswer messageBox(QWidget* parent, const MessageBoxRequest& r) override {
        QMessageBox box(toQtIcon(r.icon), r.caption, r.text, QMessageBox::NoButton, parent);
        box.setTextFormat(Qt::PlainText); // document texts are never markup
        switch (r.buttons) {
        case MsgButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case MsgButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case MsgButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        }
        // Escape or the close button counts as the box's escape button, which Qt picks itself:
        // Cancel where offered, No in a Yes/No box, and Ok when it stands alone.
        switch (box.exec()) {
        case QMessageBox::Yes:
            return MsgAnswer::Yes;
        case QMessageBox::No:
            return MsgAnswer::No;
        case QMessageBox::Ok:
            return MsgAnswer::Ok;
        default:
            return MsgAnswer::Cancel;
        }
    }

    QString inputBox(QWidget* parent, const InputBoxRequest& r) override {
        TextPrompt prompt(r, parent);
        // Cancelling and accepting the unedited text give the same result, so a caller cannot tell
        // them apart.
        return prompt.exec() == QDialog::Accepted ? prompt.text() : r.defaultText;
    }

    std::optional<QString> openFileDialog(QWidget* parent, const FileDialogRequest& r) override {
        // Any name is accepted, also one of a file that does not exist: the caller reports it.
        QFileDialog dialog(parent, QString(), r.folder, toQtFilter(r.filter));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::AnyFile);
        prepare(dialog, r);
        if (!r.initialPath.isEmpty())
            dialog.selectFile(r.initialPath);
        // An accepted dialog with no file selected is treated as cancelled, which also keeps
        // constFirst() below off an empty list.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

    std::optional<QStringList> openFilesDialog(QWidget* parent,
                                               const FileDialogRequest& r) override {
        QFileDialog dialog(parent, QString(), r.folder, toQtFilter(r.filter));
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        dialog.setFileMode(QFileDialog::ExistingFiles);
        prepare(dialog, r);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles();
    }

    std::optional<QString> saveFileDialog(QWidget* parent, const FileDialogRequest& r) override {
        // The callers add the extension and ask about replacing themselves.
        QFileDialog dialog(parent, QString(), r.folder, toQtFilter(r.filter));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        prepare(dialog, r);
        // The name is joined to the request's folder, so the proposal is a full path there and not
        // relative to the current directory.
        if (!r.proposedName.isEmpty())
            dialog.selectFile(QDir(r.folder).filePath(r.proposedName));
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

    int execDialog(QDialog& dialog) override { return dialog.exec(); }

    bool startDetached(const QString& program, const QStringList& arguments) override {
        // True means only that the process was started; its later exit code is not seen here.
        return QProcess::startDetached(program, arguments);
    }

    std::unique_ptr<ProgressReport> beginProgress(QWidget* parent,
                                                  const ProgressRequest& r) override {
        return std::make_unique<DialogProgress>(parent, r);
    }
};

// Not owned and not guarded by a lock. Whoever installs an object must keep it alive until it is
// replaced or reset to nullptr.
Interaction* g_override = nullptr;

} // namespace

Interaction& interaction() {
    static RealInteraction real;
    return g_override ? *g_override : real;
}

void setInteraction(Interaction* replacement) {
    g_override = replacement;
}

MsgAnswer showMessage(QWidget* parent, const QString& text, const QString& caption, MsgIcon icon,
                      MsgButtons buttons) {
    // The braces fill MessageBoxRequest by position. Text and caption are both strings, so
    // swapping them, or those two fields, would still compile.
    return interaction().messageBox(parent, {text, caption, icon, buttons});
}

void showOpenFailed(QWidget* parent) {
    showMessage(parent, QStringLiteral("Не удалось открыть файл"), QStringLiteral("Ошибка"),
                MsgIcon::Warning);
}

void settleBeforeOpen(QWidget* parent, const QString& path) {
    // Only a restored document is announced; other outcomes pass silently and the caller simply
    // goes on to open the file.
    if (settleInterruptedSave(path) == Settled::Restored)
        showMessage(parent,
                    QStringLiteral("Сохранение документа было прервано. Восстановлено его "
                                   "содержимое до сохранения."),
                    QStringLiteral("Восстановление"), MsgIcon::Information);
}

void showSaveFailed(QWidget* parent, const QString& keptBackup) {
    const QString text =
        keptBackup.isEmpty()
            ? QStringLiteral("Не удалось сохранить файл")
            : QStringLiteral("Не удалось сохранить файл, и прежний файл не удалось "
                             "восстановить.\r\nКопия прежнего файла: %1")
                  .arg(QDir::toNativeSeparators(keptBackup));
    showMessage(parent, text, QStringLiteral("Ошибка"), MsgIcon::Warning);
}

bool confirmReplace(QWidget* parent) {
    // Only an explicit Yes allows the replacement; dismissing the box counts as a refusal.
    return showMessage(
               parent,
               QStringLiteral("Файл с таким именем уже существует.\r\nВы хотите его заменить?"),
               QStringLiteral("Подтверждение"), MsgIcon::Question,
               MsgButtons::YesNo) == MsgAnswer::Yes;
}

QString toQtFilter(const QString& filter) {
    // Splits at the first bar, so one description and pattern pair is expected. For
    // "JPEG|*.jpg;*.jpeg" the bar is at 4 and the result is "JPEG (*.jpg *.jpeg)". A filter
    // without a bar is passed through unchanged.
    const qsizetype bar = filter.indexOf(QLatin1Char('|'));
    if (bar < 0)
        return filter;
    QString patterns = filter.mid(bar + 1);
    patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
    return filter.left(bar) + QStringLiteral(" (") + patterns + QLatin1Char(')');
}

} // namespace qorlith
