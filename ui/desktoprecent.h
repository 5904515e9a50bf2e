#pragma once
// The desktop's side of the recent documents: its recently-used.xbel list and its privacy setting.
#include <QString>

namespace qorlith {

// The MIME type the registration tool declares for documents.
inline constexpr char kDocumentMimeType[] = "application/x-qorlith";

// Where the desktop keeps its list of recent files: recently-used.xbel in the user's data folder.
QString desktopRecentFilePath();
// Adds the file to that list with the document type and this program as the one that used it.
// False when the list could not be read or written (a list that cannot be parsed is left alone).
bool addToDesktopRecent(const QString& path);
// The desktop's "remember recent files" setting; true where the desktop has none.
bool desktopRemembersRecent();

} // namespace qorlith
