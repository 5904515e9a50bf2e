#pragma once
// The registration tool's work: write the association for the executables' folder, then report the
// outcome in one message box.
#include "register/registration.h"

#include <QString>
#include <memory>

namespace qorlith {

// The system the association is made with, as the report names it.
QString platformName();
QString registrationSucceededText(const QString& platform);
QString registrationFailedText(const QString& platform);

// The back end of this platform: the classes root of the registry on Windows, the current user's
// freedesktop folders elsewhere.
std::unique_ptr<reg::ClassesRootWriter> platformWriter();
// The folder of the running executable, ending in its separator.
std::wstring executablesFolder();

// Writes the four values for the executables in `dir` (ending in its separator) through `writer`
// and shows the success or failure box. True when every value was written.
bool RegisterFileType(reg::ClassesRootWriter& writer, const std::wstring& dir);

} // namespace qorlith
