/*
 * Stores each row as the default value of a registry key and finds the running program's path,
 * both through wide-character Win32 calls. Each write opens and closes its own key, so no handle
 * is kept between calls.
 */
#include "register/winclassesroot.h"

#include <windows.h>

#include <shlobj.h>

namespace qorlith::reg {

bool WinClassesRootWriter::writeDefault(const std::wstring& key, const std::wstring& value) {
    HKEY handle = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_SET_VALUE, nullptr, &handle, nullptr) != ERROR_SUCCESS)
        return false;
    // REG_SZ data carries its terminating null.
    const auto bytes = DWORD((value.size() + 1) * sizeof(wchar_t));
    const LONG written = RegSetValueExW(handle, nullptr, 0, REG_SZ,
                                        reinterpret_cast<const BYTE*>(value.c_str()), bytes);
    RegCloseKey(handle);
    return written == ERROR_SUCCESS;
}

void WinClassesRootWriter::refresh() {
    SHChangeNotify(SHCNE_ASSOCCHANGED, SHCNF_IDLIST, nullptr, nullptr);
}

std::wstring runningExecutablePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        // A length equal to the buffer size means the path was cut off; the buffer then doubles,
        // from 260 to 520 and so on, and the call is repeated.
        if (length < path.size()) {
            path.resize(length);
            return path;
        }
        path.resize(path.size() * 2);
    }
}

} // namespace qorlith::reg
