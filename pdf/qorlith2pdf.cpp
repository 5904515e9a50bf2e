// qorlith2pdf DOCUMENT OUTPUT.pdf: exports a document as a PDF without a display.
#include "core/docopen.h"
#include "layout/pagelayout.h"
#include "pdf/pdfexport.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

enum Exit {
    kOk = 0,
    kUsage = 1,
    kUnreadable = 2,
    kNotDocument = 3,
    kBroken = 4,
    kUnwritable = 5,
};

const char kUsageText[] =
    "Использование: qorlith2pdf ДОКУМЕНТ ВЫХОД.pdf\n"
    "Сохраняет документ Qorlith (.qorlix) в формате PDF.\n"
    "Коды завершения: 0 готово, 1 неверный вызов, 2 документ не читается, 3 файл не является\n"
    "документом, 4 документ повреждён, 5 не удалось записать PDF.\n";

// Hands the code back, so that main can report and leave in one return statement.
int fail(Exit code, const QString& line) {
    std::fprintf(stderr, "qorlith2pdf: %s\n", line.toLocal8Bit().constData());
    return code;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    // Looked for before the arguments are counted, so that --help alone prints the usage to stdout
    // and succeeds instead of failing as a wrong call.
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        std::fputs(kUsageText, stdout);
        return kOk;
    }
    if (args.size() != 2)
        return fail(kUsage,
                    QStringLiteral("нужны два аргумента: ДОКУМЕНТ ВЫХОД.pdf (справка: --help)"));
    const QString& input = args[0];
    const QString& output = args[1];

    QString why;
    DocumentModel doc;
    try {
        // The pictures stay in the file, read while the PDF is written.
        const auto status = qorlith::readDocumentWhenNeeded(
            input, doc, qorlith::UnreadablePictures::LeaveOut, &why);
        // An empty status means the input could not be read, exit code 2; a status that is set
        // tells how parsing went and is sorted out below.
        if (!status)
            return fail(kUnreadable,
                        QStringLiteral("не удаётся прочитать \"%1\": %2").arg(input, why));
        switch (*status) {
        case qorlith::ParseStatus::NotDocument:
            return fail(kNotDocument,
                        QStringLiteral("\"%1\" не является документом Qorlith").arg(input));
        case qorlith::ParseStatus::Broken:
            return fail(kBroken, QStringLiteral("документ \"%1\" повреждён").arg(input));
        case qorlith::ParseStatus::Ok:
            break;
        }
    } catch (const qorlith::CoreError& e) {
        // A CoreError thrown while reading ends with the same exit code as a Broken status, but
        // adds the exception's own message.
        return fail(kBroken,
                    QStringLiteral("документ \"%1\" не читается: %2").arg(input, e.message()));
    }

    const auto result = qorlith::pdf::exportPdf(doc, qorlith::layout::documentName(input), output);
    // Tested before the general status, because pictures are still read from the input during the
    // export: trouble there is reported against the input with code 2, not against the output with
    // code 5.
    if (result.documentChanged)
        return fail(kUnreadable,
                    QStringLiteral("не удаётся прочитать \"%1\": %2").arg(input, result.error));
    // Every other export failure counts as a failure to write, so the message names the output
    // path.
    if (result.status != qorlith::pdf::ExportStatus::Ok)
        return fail(kUnwritable,
                    QStringLiteral("не удаётся записать \"%1\": %2").arg(output, result.error));
    return kOk;
}
