/*
 * Checks a finished PDF from outside by running command line tools on it and turning what they
 * print, or the files they write, into Qt values. The checks that need a tool reach it through
 * runTool, and each starts its own process, so no state is kept between calls. The helpers for
 * qpdf and Ghostscript problems look at the exit code. The others parse whatever output came, so a
 * failed tool shows up as an empty list, empty text, zero or a null image.
 */
#include "tests/pdf/pdfcheck.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace qorlith::test {

// A program that cannot be started also ends in the timeout branch, since waitForFinished returns
// false for it too. The result then keeps exitCode -1 and has a non-empty err.
ToolRun runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    ToolRun run;
    if (!process.waitForFinished(60000)) {
        process.kill();
        // Waits for the killed process to go, as a QProcess must not be destroyed while its
        // program still runs.
        process.waitForFinished();
        run.err = "did not finish: " + program.toUtf8();
        return run;
    }
    // After a crash the exit code means nothing, so -1 stands in and a crash cannot pass for
    // success.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

QString qpdfProblems(const QString& pdf) {
    const ToolRun run = runTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf});
    if (run.exitCode == 0 && !run.out.contains("WARNING") && run.err.isEmpty())
        return {};
    return QString::fromUtf8(run.out + run.err);
}

namespace {

// Takes the first line that starts with the field's name and a colon: "Pages:   12" gives "12" for
// "Pages". A missing field and a failed run both give an empty string, which pageCount turns into
// 0.
QString infoField(const QString& pdf, const QString& field) {
    const ToolRun run = runTool(QStringLiteral("pdfinfo"), {pdf});
    for (const QString& line : QString::fromUtf8(run.out).split(QLatin1Char('\n')))
        if (line.startsWith(field + QLatin1Char(':')))
            return line.mid(field.size() + 1).trimmed();
    return {};
}

} // namespace

int pageCount(const QString& pdf) {
    return infoField(pdf, QStringLiteral("Pages")).toInt();
}

QString pdfTitle(const QString& pdf) {
    return infoField(pdf, QStringLiteral("Title"));
}

QList<OutlineEntry> outline(const QString& pdf) {
    const ToolRun run =
        runTool(QStringLiteral("qpdf"),
                {QStringLiteral("--json"), QStringLiteral("--json-key=outlines"), pdf});
    QList<OutlineEntry> entries;
    // Only the entries of the top array are read; entries nested inside them are not. One without
    // a numeric page gets page 0, which no real page has.
    for (const QJsonValue& v :
         QJsonDocument::fromJson(run.out).object().value("outlines").toArray()) {
        const QJsonObject o = v.toObject();
        entries.append({o.value("title").toString(), o.value("destpageposfrom1").toInt()});
    }
    return entries;
}

QList<QList<int>> linkTargets(const QString& pdf) {
    const ToolRun run = runTool(QStringLiteral("qpdf"),
                                {QStringLiteral("--json"), QStringLiteral("--json-key=pages"),
                                 QStringLiteral("--json-key=qpdf"), pdf});
    const QJsonObject json = QJsonDocument::fromJson(run.out).object();
    QStringList pages;
    for (const QJsonValue& page : json.value("pages").toArray())
        pages.append(page.toObject().value("object").toString());
    // The second element of "qpdf" maps keys such as "obj:7 0 R" to the file's objects; the first
    // holds only data about the file.
    const QJsonObject objects = json.value("qpdf").toArray().at(1).toObject();
    auto object = [&objects](const QString& ref) {
        return objects.value(QStringLiteral("obj:") + ref).toObject().value("value").toObject();
    };
    QList<QList<int>> targets;
    for (const QString& page : pages) {
        // Added even for a page without links, so that index i always stands for page i + 1.
        QList<int>& onPage = targets.emplace_back();
        for (const QJsonValue& annotation : object(page).value("/Annots").toArray()) {
            const QJsonObject link = object(annotation.toString());
            // A destination's first element is its page's reference. With pages "3 0 R" and "7 0
            // R", a link to "7 0 R" has index 1 and gives 2; one whose destination is not a listed
            // page gives -1 + 1 = 0.
            if (link.value("/Subtype").toString() == QLatin1String("/Link"))
                onPage.append(int(pages.indexOf(link.value("/Dest").toArray().at(0).toString())) +
                              1);
        }
    }
    return targets;
}

QList<int> firstPageLinkTargets(const QString& pdf) {
    return linkTargets(pdf).value(0);
}

QStringList fontsNotEmbedded(const QString& pdf) {
    const ToolRun run = runTool(QStringLiteral("pdffonts"), {pdf});
    QStringList missing;
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    // The first two lines are the column names and the dashes under them.
    for (const QString& line : lines.mid(2)) {
        // Counting from the end copes with types of several words: "F CID TrueType Identity-H yes
        // yes yes 12 0" has 9 fields, and field 9 - 5 = 4 is "emb".
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        // name type [type...] encoding emb sub uni object ID: "emb" is the fifth from the end
        if (fields.size() >= 6 && fields[fields.size() - 5] != QLatin1String("yes"))
            missing.append(fields.first());
    }
    return missing;
}

QString collapsedWhitespace(const QString& text) {
    return text.simplified();
}

QString pdfText(const QString& pdf) {
    const ToolRun run =
        runTool(QStringLiteral("pdftotext"),
                {QStringLiteral("-enc"), QStringLiteral("UTF-8"), pdf, QStringLiteral("-")});
    // Line breaks depend on the layout, so expected text has to go through collapsedWhitespace as
    // well before it is compared.
    return collapsedWhitespace(QString::fromUtf8(run.out));
}

QList<QByteArray> pdfImages(const QString& pdf) {
    QTemporaryDir dir;
    runTool(QStringLiteral("pdfimages"),
            {QStringLiteral("-all"), pdf, dir.filePath(QStringLiteral("img"))});
    QList<QByteArray> images;
    QDir folder(dir.path());
    // pdfimages numbers its files with leading zeros, so sorting by name gives the order of
    // extraction.
    for (const QString& name : folder.entryList(QDir::Files, QDir::Name)) {
        QFile f(folder.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            images.append(f.readAll());
    }
    return images;
}

QList<int> imageObjects(const QString& pdf) {
    const ToolRun run = runTool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QList<int> objects;
    const QStringList lines = QString::fromUtf8(run.out).split(QLatin1Char('\n'));
    for (const QString& line : lines.mid(2)) {
        const QStringList fields = line.simplified().split(QLatin1Char(' '));
        if (fields.size() >= 12)
            objects.append(fields[10].toInt()); // the "object ID" column
    }
    return objects;
}

QImage renderPage(const QString& pdf, int page, int dpi) {
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("page"));
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
             QString::number(page), QStringLiteral("-r"), QString::number(dpi),
             QStringLiteral("-singlefile"), QStringLiteral("-png"), pdf, root});
    // With -singlefile the name is exactly the root plus ".png", without a page number. The image
    // is loaded before dir goes out of scope and deletes the file.
    return QImage(root + QStringLiteral(".png"));
}

namespace {

// Without -q: quiet, Ghostscript keeps its complaints about a file to itself.
ToolRun ghostscript(const QStringList& arguments) {
    return runTool(QStringLiteral("gs"),
                   QStringList{QStringLiteral("-dSAFER"), QStringLiteral("-dBATCH"),
                               QStringLiteral("-dNOPAUSE")} +
                       arguments);
}

} // namespace

QString ghostscriptProblems(const QString& pdf) {
    const ToolRun run = ghostscript({QStringLiteral("-sDEVICE=nullpage"), pdf});
    // Its banner and the page numbers aside.
    static const QRegularExpression chatter(QStringLiteral(
        "^(GPL Ghostscript |Copyright |This software is supplied |see the file COPYING|"
        "Processing pages |Page \\d+$)"));
    QStringList said;
    for (const QString& line : QString::fromUtf8(run.out + run.err).split(QLatin1Char('\n')))
        if (!line.isEmpty() && !chatter.match(line).hasMatch())
            said.append(line);
    const QString text = said.join(QLatin1Char('\n'));
    // Other remarks with exit code 0 are let through; once one condition fails, all remaining
    // lines are returned to show the context.
    if (run.exitCode == 0 && !text.contains(QLatin1String("error"), Qt::CaseInsensitive) &&
        !text.contains(QLatin1String("warning"), Qt::CaseInsensitive))
        return {};
    return QStringLiteral("exit code %1: %2").arg(run.exitCode).arg(text);
}

QImage renderPageWithGhostscript(const QString& pdf, int page, int dpi) {
    QTemporaryDir dir;
    const QString png = dir.filePath(QStringLiteral("page.png"));
    ghostscript({QStringLiteral("-sDEVICE=png16m"), QStringLiteral("-r%1").arg(dpi),
                 QStringLiteral("-dFirstPage=%1").arg(page),
                 QStringLiteral("-dLastPage=%1").arg(page), QStringLiteral("-sOutputFile=") + png,
                 pdf});
    return QImage(png);
}

} // namespace qorlith::test
