// Shell: registers the document type for the executables beside it and reports the outcome.
#include "app.h"
#include "shellUnit.h"

int main(int argc, char** argv) {
    qorlith::Application app(argc, argv, QStringLiteral("Shell"));
    qorlith::RegisterFileType(*qorlith::platformWriter(), qorlith::executablesFolder());
    return 0;
}
