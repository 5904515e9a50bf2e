#pragma once
// Looks into a PDF with poppler-utils and qpdf, as a reader of the file would.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace qorlith::test {

struct ToolRun {
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a program to its end (at most a minute) and gives its exit code and output.
ToolRun runTool(const QString& program, const QStringList& arguments);

// `qpdf --check`: empty when the file passes without a warning, else what qpdf said.
QString qpdfProblems(const QString& pdf);
int pageCount(const QString& pdf);
QString pdfTitle(const QString& pdf);

struct OutlineEntry {
    QString title;
    int page = 0; // from 1
    bool operator==(const OutlineEntry&) const = default;
};
QList<OutlineEntry> outline(const QString& pdf);
// The page (from 1) each link of the first page leads to, in order.
QList<int> firstPageLinkTargets(const QString& pdf);
// For every page, in order: the page (from 1) each of its links leads to, in order.
QList<QList<int>> linkTargets(const QString& pdf);
// Names of the fonts that are not embedded.
QStringList fontsNotEmbedded(const QString& pdf);

// The text, as `pdftotext` extracts it, with every run of white space made one blank.
QString pdfText(const QString& pdf);
QString collapsedWhitespace(const QString& text);

// Every image as `pdfimages -all` extracts it, in order.
QList<QByteArray> pdfImages(const QString& pdf);
// The object number of every image drawn, in order: a picture drawn twice but stored once shows
// the same number twice.
QList<int> imageObjects(const QString& pdf);
// One page rendered by pdftoppm at `dpi`.
QImage renderPage(const QString& pdf, int page, int dpi);

// What Ghostscript says when it draws every page (to no output): empty when it reports no error
// and no warning (its banner and page numbers aside).
QString ghostscriptProblems(const QString& pdf);
// One page rendered by Ghostscript at `dpi`.
QImage renderPageWithGhostscript(const QString& pdf, int page, int dpi);

} // namespace qorlith::test
