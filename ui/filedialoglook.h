#pragma once
// How the toolkit's file dialog looks in both programs: large enough to read its columns, and
// sizes and dates in the program's language rather than the system's.
class QFileDialog;

namespace qorlith {

// Sizes the dialog (wider when a preview sits beside the list), widens the list's columns to
// their contents after each folder is listed, and shows sizes and dates in the default locale.
void fitFileDialog(QFileDialog& dialog, bool picturePreview);

} // namespace qorlith
