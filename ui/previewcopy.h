#pragma once
// Where the designer's Preview writes its copy of the document for the viewer, which both
// programs keep out of their recent documents and remembered folders.
#include <QString>

namespace qorlith {

// The copy of the document that Preview writes for the viewer: "tmp" in the data folder, or where
// that folder exists but the user may not write it (an installed suite), "tmp" in the suite's
// folder of the user's runtime folder ($XDG_RUNTIME_DIR), else of the user's cache folder.
QString previewCopyPath();
// The same, with the folder outside the data folder made (private to the user) when missing.
QString makePreviewCopyPath();
bool isPreviewCopy(const QString& path);

} // namespace qorlith
