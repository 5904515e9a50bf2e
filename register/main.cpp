// Shell: registers the document type for the executables beside it and reports the outcome.
#include "register/shellUnit.h"
#include "ui/app.h"

int main(int argc, char** argv) {
    qorlith::Application app(argc, argv, QStringLiteral("Shell"));
    qorlith::RegisterFileType(*qorlith::platformWriter(), qorlith::executablesFolder());
    return 0;
}
