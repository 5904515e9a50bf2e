#include "pdf/pdffinish.h"

#include "pdf/partreader.h"
#include "pdf/pdfcopy.h"
#include "pdf/pdfpictures.h"

#include <algorithm>
#include <map>
#include <set>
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
using Inherited = std::map<QByteArray, PartValue>;

// Gives each page of the tree under `node` in order, with what it inherits. `met` holds the
// nodes met so far: one met twice would make the walk loop.
template <typename Visit>
void eachPage(const PartReader& part, const PartValue& node, Inherited inherited, int depth,
              std::set<int>& met, const Visit& visit) {
    if (depth > 64 || node.kind != PartValue::Dictionary)
        throw std::runtime_error("a drawn part's page tree is broken");
    if (!part.get(node, "/Type").isName("/Pages")) {
        visit(node, inherited);
        return;
    }
    for (const char* key : {"/Resources", "/MediaBox", "/CropBox", "/Rotate"}) {
        const PartValue value = part.find(node, key);
        if (!part.isNull(value))
            inherited[key] = value;
    }
    for (const PartValue& kid : part.items(part.get(node, "/Kids"))) {
        if (kid.kind == PartValue::Reference && !met.insert(kid.number).second)
            throw std::runtime_error("a drawn part's page tree meets a node twice");
        eachPage(part, part.resolve(kid), inherited, depth + 1, met, visit);
    }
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
void writePage(Finish& f, const PartReader& part, PartCopier& copier, const PartValue& page,
               const Inherited& inherited) {
    if (f.page >= f.numbers.pages)
        throw std::runtime_error("the drawn parts hold more pages than were drawn");
    QByteArray text = "<< " + copier.entries(page, {"/Parent", "/Annots"});
    for (const auto& [key, value] : inherited) {
        if (part.isNull(part.find(page, key)))
            text += key + ' ' + copier.value(value) + ' ';
    }
    QByteArray annotations;
    const PartValue drawnAnnotations = part.get(page, "/Annots");
    if (drawnAnnotations.kind == PartValue::Array) {
        for (const PartValue& annotation : part.items(drawnAnnotations))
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
void writeStart(Finish& f, const PartReader& first, PartCopier& copier) {
    // The header went out first, before the pictures, naming the version the parts are drawn in.
    if (first.version() != kPdfVersion)
        throw std::runtime_error("a drawn part is of another PDF version than the file's");
    QByteArray catalog =
        "<< /Type /Catalog " + copier.entries(first.root(), {"/Type", "/Pages", "/Outlines"});
    catalog += "/Pages " + reference(f.numbers.pageTree);
    if (f.numbers.outline != 0)
        catalog += " /Outlines " + reference(f.numbers.outline);
    f.out.object(f.numbers.catalog, catalog + " >>");
    const PartValue info = first.find(first.trailer(), "/Info");
    if (info.kind == PartValue::Reference) {
        f.numbers.info = copier.number(first.target(info));
    } else if (info.kind == PartValue::Dictionary) {
        f.numbers.info = f.out.reserve();
        f.out.object(f.numbers.info, copier.value(info));
    }
    copier.copyQueued();
}

// Copies one part's pages, read from `bytes`.
void copyPart(Finish& f, QByteArrayView bytes, bool first) {
    const PartReader part(bytes);
    PartCopier copier(
        part, f.out, [&f](int slot) { return f.pictures.number(slot); },
        [&f](int id, int slot, const QByteArray& keys) { f.pictures.write(id, slot, keys); });
    if (first)
        writeStart(f, part, copier);
    std::set<int> met;
    eachPage(part, part.get(part.root(), "/Pages"), {}, 0, met,
             [&](const PartValue& page, const Inherited& inherited) {
                 writePage(f, part, copier, page, inherited);
             });
}

// Copies the parts' pages in order, each part let go once its pages are written.
void copyParts(Finish& f, QList<QByteArray>& parts) {
    for (qsizetype i = 0; i < parts.size(); ++i) {
        copyPart(f, parts[i], i == 0);
        parts[i] = QByteArray();
    }
    if (f.page != f.numbers.pages)
        throw std::runtime_error("the drawn parts hold fewer pages than were drawn");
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
        QByteArray entry = "<< /Title " + textString(items[k]->title) + " /Parent " +
                           reference(f.numbers.outline) + " /Dest " +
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
        copyParts(f, parts);
        writePageTree(f);
        writeOutline(f);
        out.finish(f.numbers.catalog, f.numbers.info);
        return commit();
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
