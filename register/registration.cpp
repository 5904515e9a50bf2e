/*
 * Builds the association's rows as plain data and passes them to whichever back end it is given,
 * which keeps what is registered apart from how it is stored. The folder from folderOf keeps its
 * separator because registrationRows joins the program names straight onto it.
 */
#include "register/registration.h"

namespace qorlith::reg {

std::vector<Row> registrationRows(const std::wstring& dir, const std::wstring& exeSuffix) {
    const std::wstring viewer = dir + L"qorlithShow" + exeSuffix;
    const std::wstring designer = dir + L"qorlithStudio" + exeSuffix;
    return {
        {L".qorlix", L"Qorlith_File"},
        {L"Qorlith_File\\shell\\Open\\command", L"\"" + viewer + L"\" \"%1\""},
        {L"Qorlith_File\\shell\\Edit\\command", L"\"" + designer + L"\" \"%1\""},
        {L"Qorlith_File\\DefaultIcon", viewer + L", 0"},
    };
}

std::wstring folderOf(const std::wstring& exePath) {
#ifdef _WIN32
    const auto cut = exePath.find_last_of(L"\\/");
#else
    const auto cut = exePath.find_last_of(L'/'); // a backslash is an ordinary name character here
#endif
    // /opt/q/Shell gives /opt/q/, and a path without a separator gives an empty folder.
    return cut == std::wstring::npos ? std::wstring() : exePath.substr(0, cut + 1);
}

bool writeRows(ClassesRootWriter& writer, const std::vector<Row>& rows) {
    bool ok = true;
    for (const Row& row : rows) {
        if (!writer.writeDefault(row.key, row.value)) {
            ok = false;
            break;
        }
    }
    writer.refresh();
    return ok;
}

} // namespace qorlith::reg
