#include "pdf/pdffinish.h"

#include "core/runaside.h"
#include "pdf/pdfcopy.h"
#include "pdf/pdfpictures.h"

#include <qpdf/QPDF.hh>

#include <algorithm>
#include <future>
#include <map>
#include <memory>
#include <stdexcept>

namespace qorlith::pdf {

namespace {

// A destination showing the whole page.
QByteArray fitPage(int page) {
    return "[" + reference(page) + " /Fit]";
}

// Where the final file's own objects lie.
struct Numbers {
    int catalog = 0, pageTree = 0, outline = 0, info = 0;
    int firstPage = 0, pages = 0;
};

// What a page takes from the page tree above it when it does not say itself.
using Inherited = std::map<std::string, QPDFObjectHandle>;

// Gives each page of the tree under `node` in order, with what it inherits.
template <typename Visit>
void eachPage(QPDFObjectHandle node, Inherited inherited, int depth, const Visit& visit) {
    if (depth > 64 || !node.isDictionary())
        throw std::runtime_error("a drawn part's page tree is broken");
    if (!node.getKey("/Type").isNameAndEquals("/Pages")) {
        visit(node, inherited);
        return;
    }
    for (const char* key : {"/Resources", "/MediaBox", "/CropBox", "/Rotate"}) {
        if (node.hasKey(key))
            inherited[key] = node.getKey(key);
    }
    for (QPDFObjectHandle kid : node.getKey("/Kids").aitems())
        eachPage(kid, inherited, depth + 1, visit);
}

// What the final pass works from, and where it stands.
struct Finish {
    std::multimap<int, const LinkArea*> links; // by the page holding them
    const QList<OutlineItem>& outline;
    PdfOutput& out;
    Pictures& pictures;
    Numbers numbers;
    int page = 0; // pages copied so far
};

// One page as drawn, its parent the final page tree, with the links it holds.
void writePage(Finish& f, PartCopier& copier, QPDFObjectHandle page, const Inherited& inherited) {
    if (f.page >= f.numbers.pages)
        throw std::runtime_error("the drawn parts hold more pages than were drawn");
    QByteArray text = "<< " + copier.entries(page, {"/Parent", "/Annots"});
    for (const auto& [key, value] : inherited) {
        if (!page.hasKey(key))
            text += QByteArray::fromStdString(key) + ' ' + copier.value(value) + ' ';
    }
    QByteArray annotations;
    if (page.getKey("/Annots").isArray()) {
        for (QPDFObjectHandle annotation : page.getKey("/Annots").aitems())
            annotations += copier.value(annotation) + ' ';
    }
    QList<QByteArray> links;
    const auto [from, to] = f.links.equal_range(f.page);
    for (auto at = from; at != to; ++at) {
        const LinkArea& link = *at->second;
        if (link.targetPage < 0 || link.targetPage >= f.numbers.pages)
            continue;
        links.append("<< /Type /Annot /Subtype /Link /Rect " +
                     realArray({link.left, link.bottom, link.right, link.top}) + " /Border " +
                     realArray({0, 0, 0}) + " /Dest " +
                     fitPage(f.numbers.firstPage + link.targetPage) + " >>");
    }
    const int firstLink = links.isEmpty() ? 0 : f.out.reserve(int(links.size()));
    for (qsizetype k = 0; k < links.size(); ++k)
        annotations += reference(firstLink + int(k)) + ' ';
    if (!annotations.isEmpty())
        text += "/Annots [" + annotations.chopped(1) + "] ";
    f.out.object(f.numbers.firstPage + f.page,
                 text + "/Parent " + reference(f.numbers.pageTree) + " >>");
    for (qsizetype k = 0; k < links.size(); ++k)
        f.out.object(firstLink + int(k), links[k]);
    copier.copyQueued();
    ++f.page;
}

// The file's catalog (as the first part has it, with the final page tree and the
// outline) and its information dictionary (the title), from the first part.
void writeStart(Finish& f, QPDF& first, PartCopier& copier) {
    QByteArray catalog =
        "<< /Type /Catalog " + copier.entries(first.getRoot(), {"/Type", "/Pages", "/Outlines"});
    catalog += "/Pages " + reference(f.numbers.pageTree);
    if (f.numbers.outline != 0)
        catalog += " /Outlines " + reference(f.numbers.outline);
    f.out.object(f.numbers.catalog, catalog + " >>");
    QPDFObjectHandle info = first.getTrailer().getKey("/Info");
    if (info.isIndirect()) {
        f.numbers.info = copier.number(info);
    } else if (info.isDictionary()) {
        f.numbers.info = f.out.reserve();
        f.out.object(f.numbers.info, copier.value(info));
    }
    copier.copyQueued();
}

// Copies one part's pages; the part stays open (reading from `bytes`) until the caller lets go.
std::unique_ptr<QPDF> copyPart(Finish& f, const QByteArray& bytes, bool first) {
    auto part = std::make_unique<QPDF>();
    part->setSuppressWarnings(true);
    part->processMemoryFile("drawn pages", bytes.constData(), std::size_t(bytes.size()));
    PartCopier copier(
        f.out, [&f](int slot) { return f.pictures.number(slot); },
        [&f](int id, int slot, const QByteArray& keys) { f.pictures.write(id, slot, keys); });
    if (first)
        writeStart(f, *part, copier);
    eachPage(part->getRoot().getKey("/Pages"), {}, 0,
             [&](QPDFObjectHandle page, const Inherited& inherited) {
                 writePage(f, copier, page, inherited);
             });
    return part;
}

// Copies the parts' pages in order, each part opened in its turn and let go, with its bytes, once
// its pages are written; but the last, given back open (freeing qpdf's many small objects takes a
// while, which can go on while the file is synced).
std::unique_ptr<QPDF> copyParts(Finish& f, QList<QByteArray>& parts) {
    std::unique_ptr<QPDF> part;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        part.reset();
        if (i > 0)
            parts[i - 1] = QByteArray();
        part = copyPart(f, parts[i], i == 0);
    }
    if (f.page != f.numbers.pages)
        throw std::runtime_error("the drawn parts hold fewer pages than were drawn");
    return part;
}

// One page tree holding every page, in order.
void writePageTree(Finish& f) {
    QByteArray kids;
    kids.reserve(qsizetype(f.numbers.pages) * 10);
    for (int p = 0; p < f.numbers.pages; ++p)
        kids += reference(f.numbers.firstPage + p) + ' ';
    kids.chop(1);
    f.out.object(f.numbers.pageTree, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                         QByteArray::number(f.numbers.pages) + " >>");
}

bool inRange(const OutlineItem& item, int pages) {
    return item.page >= 0 && item.page < pages;
}

// One top-level bookmark per item, in order.
void writeOutline(Finish& f) {
    if (f.numbers.outline == 0)
        return;
    QList<const OutlineItem*> items;
    for (const OutlineItem& item : f.outline) {
        if (inRange(item, f.numbers.pages))
            items.append(&item);
    }
    const int first = f.out.reserve(int(items.size()));
    const int last = first + int(items.size()) - 1;
    for (int k = 0; k < int(items.size()); ++k) {
        QByteArray entry =
            "<< /Title " +
            QByteArray::fromStdString(
                QPDFObjectHandle::newUnicodeString(items[k]->title.toStdString()).unparse()) +
            " /Parent " + reference(f.numbers.outline) + " /Dest " +
            fitPage(f.numbers.firstPage + items[k]->page);
        if (k > 0)
            entry += " /Prev " + reference(first + k - 1);
        if (first + k < last)
            entry += " /Next " + reference(first + k + 1);
        f.out.object(first + k, entry + " >>");
    }
    f.out.object(f.numbers.outline, "<< /Type /Outlines /First " + reference(first) + " /Last " +
                                        reference(last) + " /Count " +
                                        QByteArray::number(items.size()) + " >>");
}

} // namespace

void startPdf(PdfOutput& out) {
    out.write(QByteArray("%PDF-") + kPdfVersion + "\n%\xBF\xF7\xA2\xFE\n");
}

bool finishPdf(QList<QByteArray>& parts, int pages, const QList<LinkArea>& links,
               const QList<OutlineItem>& outline, PdfOutput& out, Pictures& pictures,
               const std::function<bool()>& commit, QString* error) {
    try {
        if (parts.isEmpty() || pages <= 0)
            throw std::runtime_error("no pages were drawn");
        Finish f{{}, outline, out, pictures, {}};
        for (const LinkArea& link : links)
            f.links.emplace(link.page, &link);
        f.numbers.pages = pages;
        f.numbers.catalog = out.reserve();
        f.numbers.pageTree = out.reserve();
        if (std::any_of(outline.begin(), outline.end(),
                        [pages](const OutlineItem& item) { return inRange(item, pages); }))
            f.numbers.outline = out.reserve();
        f.numbers.firstPage = out.reserve(pages);
        std::unique_ptr<QPDF> last = copyParts(f, parts);
        writePageTree(f);
        writeOutline(f);
        out.finish(f.numbers.catalog, f.numbers.info);
        std::future<void> freeing = runAside([&] {
            last.reset();
            parts.clear();
        });
        const bool committed = commit();
        freeing.wait();
        return committed;
    } catch (const Stopped&) {
        if (error)
            error->clear();
    } catch (const std::exception& e) {
        if (error)
            *error = QString::fromLocal8Bit(e.what());
    }
    return false;
}

} // namespace qorlith::pdf
