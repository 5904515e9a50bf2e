#pragma once
// Reading the document again after its file changed, in place of what the main window shows.
#include <QString>

class TfrmMain;

namespace qorlith {

// Reads `path` again through the main window's load, with nothing reported (no box of any kind:
// not the not-a-document report, not an error raised by the reader). When it was read, the
// contents are built again, each section tab whose section index holds the same title as before
// opens again, in the same order, and the tab in front stays in front when it is kept (else the
// nearest kept tab to its left, or the contents). The caption stays. False when it was not read:
// the model, the tabs and the pages then stay as they were.
bool reloadDocument(TfrmMain& main, const QString& path);

} // namespace qorlith
