#pragma once
// The document type's association: four default string values under the classes root, written
// in order through a back end. Free of Qt so the Windows back end and its check build without it.
#include <string>
#include <vector>

namespace qorlith::reg {

// Where the association goes: the Windows registry, or the freedesktop files of the current user.
class ClassesRootWriter {
public:
    virtual ~ClassesRootWriter() = default;
    // Opens `key` under the classes root, creating it and any missing key on its path, and writes
    // `value` as its default string value. False when the key cannot be opened or written.
    virtual bool writeDefault(const std::wstring& key, const std::wstring& value) = 0;
    // Tells the desktop that associations changed; runs once after the writes, whatever their
    // outcome.
    virtual void refresh() {}
};

struct Row {
    std::wstring key;
    std::wstring value;
    bool operator==(const Row&) const = default;
};

// The executables' name ending on this platform.
#ifdef _WIN32
inline const std::wstring kExeSuffix = L".exe";
#else
inline const std::wstring kExeSuffix;
#endif

// The four rows for the executables in `dir`, which ends in its separator.
std::vector<Row> registrationRows(const std::wstring& dir,
                                  const std::wstring& exeSuffix = kExeSuffix);

// The folder part of an executable's full path, its trailing separator kept.
std::wstring folderOf(const std::wstring& exePath);

// Writes the rows in order and stops at the first failure, leaving earlier rows in place; then
// lets the back end refresh. True when every row was written.
bool writeRows(ClassesRootWriter& writer, const std::vector<Row>& rows);

} // namespace qorlith::reg
