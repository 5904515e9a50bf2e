#pragma once
// The folders the file dialogs of both programs open in: the one last used for that kind of file,
// kept beside the recent documents and under the same switch, else the desktop's own folder for it.
#include <QString>
#include <optional>

class QWidget;

namespace qorlith {

// The kinds of file whose folders are remembered apart. Documents are shared by both programs.
enum class FileFolder { Documents, Pictures, Pdf };

// The desktop's folder for the kind (its Pictures folder for pictures, its Documents folder for
// the others), or the home folder when that folder does not exist.
QString standardFolder(FileFolder kind);
// The folder last used for the kind while it still exists, or empty: when none was remembered,
// or while recording is off (recentRecordingOn()), which keeps stored folders unused as well.
QString rememberedFolder(FileFolder kind);
// rememberedFolder(), else standardFolder().
QString startFolder(FileFolder kind);
// Remembers the folder of a file the user chose in a dialog for the kind. Nothing is written while
// recording is off, nor for a file in the preview copy's folder.
void rememberFolderOf(FileFolder kind, const QString& chosenFile);
// Whether `folder` is the one the preview copy is written to.
bool isPreviewFolder(const QString& folder);

// The documents' filter of both programs' file dialogs, "Qorlith files|*.qorlix".
QString documentFilter();
// The open dialog for a document, in the documents' folder; remembers the folder of the file
// chosen. Nothing when it was cancelled.
std::optional<QString> chooseDocumentToOpen(QWidget* parent);

} // namespace qorlith
