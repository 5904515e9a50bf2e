// Built with MinGW-w64 and run under Wine: registers the document type for the folder it runs from
// through the Windows back end. Exit code 0 when every value was written.
#include "register/registration.h"
#include "register/winclassesroot.h"

int main() {
    using namespace qorlith::reg;
    WinClassesRootWriter writer;
    return writeRows(writer, registrationRows(folderOf(runningExecutablePath()))) ? 0 : 1;
}
