#pragma once
// The Windows back end: the registry's classes root through the Win32 API.
#include "register/registration.h"

namespace qorlith::reg {

class WinClassesRootWriter final : public ClassesRootWriter {
public:
    bool writeDefault(const std::wstring& key, const std::wstring& value) override;
    // Makes the shell reload associations and icons.
    void refresh() override;
};

// The full path of the running executable.
std::wstring runningExecutablePath();

} // namespace qorlith::reg
