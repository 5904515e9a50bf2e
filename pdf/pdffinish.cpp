#include "pdf/pdffinish.h"

#include "core/runaside.h"
#include "pdf/huffmanjpeg.h"

#include <qpdf/Buffer.hh>
#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <future>
#include <map>
#include <memory>
#include <stdexcept>

namespace qorlith::pdf {

namespace {

struct Stopped {};

// Hands the writer's output on; a refusal stops the writer by an exception it passes through.
// The writer gives most of the file in tiny pieces (a token, a number); those are gathered and
// passed on together, while large pieces (picture data) go on as they are.
class SinkPipeline final : public Pipeline {
public:
    explicit SinkPipeline(const SinkFn& sink) : Pipeline("qorlith sink", nullptr), sink_(sink) {}
    void write(unsigned char const* data, size_t len) override {
        const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(len));
        if (gathered_.size() + bytes.size() <= kGather) {
            gathered_.append(bytes);
            return;
        }
        flush();
        if (bytes.size() < kGather)
            gathered_.append(bytes);
        else
            pass(bytes);
    }
    void finish() override { flush(); }

private:
    static constexpr qsizetype kGather = qsizetype(256) << 10;
    void pass(QByteArrayView bytes) {
        if (!sink_(bytes))
            throw Stopped();
    }
    void flush() {
        if (gathered_.isEmpty())
            return;
        // Taken out first, so that a stop leaves nothing to pass on again; kept for the next
        // gathering after.
        QByteArray bytes;
        bytes.swap(gathered_);
        pass(bytes);
        bytes.resize(0);
        gathered_.swap(bytes);
    }
    const SinkFn& sink_;
    QByteArray gathered_;
};

QPDFObjectHandle numbers(std::initializer_list<double> values) {
    QPDFObjectHandle array = QPDFObjectHandle::newArray();
    for (double v : values)
        array.appendItem(QPDFObjectHandle::newReal(v, 2));
    return array;
}

// Gives the image a picture's stored bytes, or, for an arithmetic-coded picture, those bytes
// converted to Huffman coding, which PDF's JPEG filter covers. The conversion is made when the
// writer reaches the image, one picture at a time, and has been tried when the page was drawn.
void fillPicture(QPDFObjectHandle& image, const Picture& picture) {
    const JpegFacts& facts = picture.facts();
    const bool convert = facts.arithmetic;
    // The bytes are taken from the document (read from its file where it reads them when needed)
    // only when the writer reaches the image, which it does once, and let go after.
    image.replaceStreamData(
        [picture, convert](Pipeline* out) {
            auto write = [out](QByteArrayView bytes) {
                out->write(reinterpret_cast<const unsigned char*>(bytes.data()),
                           std::size_t(bytes.size()));
            };
            const auto unread = [] {
                return std::runtime_error("a picture could not be read from the document");
            };
            if (!convert) { // read from the document in pieces as they go out
                if (!picture.writeBytes(write))
                    throw unread();
                out->finish();
                return;
            }
            const SharedBytes data = picture.bytes();
            if (data.size() != picture.byteCount())
                throw unread();
            if (!convertToHuffman(data.view(), write))
                throw std::runtime_error("a picture could not be converted to Huffman coding");
            out->finish();
        },
        QPDFObjectHandle::newName("/DCTDecode"), QPDFObjectHandle::newNull());
    // The conversion keeps the Adobe segment, so this holds for the converted data too.
    if (facts.components == 4 && facts.adobeMarker)
        image.getDict().replaceKey("/Decode", numbers({1, 0, 1, 0, 1, 0, 1, 0}));
}

// The slot a placeholder names, or -1 when the data is no placeholder.
int placeholderSlot(QByteArrayView data) {
    // SOI, then the comment segment: FF FE, its length, the text.
    if (data.size() < 6 || !data.startsWith("\xFF\xD8\xFF\xFE"))
        return -1;
    const int length =
        (static_cast<unsigned char>(data[4]) << 8) | static_cast<unsigned char>(data[5]);
    if (length < 2 || 4 + length > data.size())
        return -1;
    const QByteArrayView comment = data.sliced(6, length - 2);
    const QByteArrayView prefix(kPlaceholderComment);
    if (!comment.startsWith(prefix))
        return -1;
    bool ok = false;
    const int slot = comment.sliced(prefix.size()).toInt(&ok);
    return ok ? slot : -1;
}

// Replaces every placeholder by its picture's stored bytes, handed to the writer as they are.
// Each part drew its own placeholder of a picture it shows; all pages are pointed at the first, so
// the picture is stored once. Adobe's CMYK JPEGs hold their values inverted; PDF readers show them
// right only with a decode array that inverts them back.
void putPicturesInPlace(std::vector<QPDFPageObjectHelper>& pages, const DocumentModel& doc) {
    std::map<QPDFObjGen, QPDFObjectHandle> chosen; // each placeholder: the image that stands for it
    std::map<int, QPDFObjectHandle> bySlot;
    for (QPDFPageObjectHelper& page : pages) {
        for (auto& [name, image] : page.getImages()) {
            auto known = chosen.find(image.getObjGen());
            if (known == chosen.end()) {
                const std::shared_ptr<Buffer> raw = image.getRawStreamData();
                const int slot = placeholderSlot(QByteArrayView(
                    reinterpret_cast<const char*>(raw->getBuffer()), qsizetype(raw->getSize())));
                if (slot < 0 || slot >= doc.Pictures.size())
                    throw std::runtime_error("a picture placeholder names no picture");
                auto [first, isNew] = bySlot.emplace(slot, image);
                known = chosen.emplace(image.getObjGen(), first->second).first;
                if (isNew)
                    fillPicture(image, doc.Pictures[slot]);
            }
            if (known->second.getObjGen() != image.getObjGen())
                page.getAttribute("/Resources", false)
                    .getKey("/XObject")
                    .replaceKey(name, known->second);
        }
    }
}

// A destination showing the whole page.
QPDFObjectHandle fitPage(QPDFPageObjectHelper& page) {
    QPDFObjectHandle destination = QPDFObjectHandle::newArray();
    destination.appendItem(page.getObjectHandle());
    destination.appendItem(QPDFObjectHandle::newName("/Fit"));
    return destination;
}

void addLinks(QPDF& pdf, std::vector<QPDFPageObjectHelper>& pages, const QList<LinkArea>& links) {
    const int count = int(pages.size());
    for (const LinkArea& link : links) {
        if (link.page < 0 || link.page >= count || link.targetPage < 0 || link.targetPage >= count)
            continue;
        QPDFObjectHandle page = pages[std::size_t(link.page)].getObjectHandle();
        QPDFObjectHandle annotation = QPDFObjectHandle::newDictionary();
        annotation.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
        annotation.replaceKey("/Subtype", QPDFObjectHandle::newName("/Link"));
        annotation.replaceKey("/Rect", numbers({link.left, link.bottom, link.right, link.top}));
        annotation.replaceKey("/Border", numbers({0, 0, 0}));
        annotation.replaceKey("/Dest", fitPage(pages[std::size_t(link.targetPage)]));
        if (!page.getKey("/Annots").isArray())
            page.replaceKey("/Annots", QPDFObjectHandle::newArray());
        page.getKey("/Annots").appendItem(pdf.makeIndirectObject(annotation));
    }
}

// One top-level bookmark per item, in order.
void addOutline(QPDF& pdf, std::vector<QPDFPageObjectHelper>& pages,
                const QList<OutlineItem>& outline) {
    const int count = int(pages.size());
    QPDFObjectHandle root = QPDFObjectHandle::newDictionary();
    root.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
    root = pdf.makeIndirectObject(root);
    QPDFObjectHandle previous;
    int added = 0;
    for (const OutlineItem& item : outline) {
        if (item.page < 0 || item.page >= count)
            continue;
        QPDFObjectHandle entry = QPDFObjectHandle::newDictionary();
        entry.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(item.title.toStdString()));
        entry.replaceKey("/Parent", root);
        entry.replaceKey("/Dest", fitPage(pages[std::size_t(item.page)]));
        entry = pdf.makeIndirectObject(entry);
        if (previous.isInitialized()) {
            previous.replaceKey("/Next", entry);
            entry.replaceKey("/Prev", previous);
        } else {
            root.replaceKey("/First", entry);
        }
        previous = entry;
        ++added;
    }
    if (added == 0)
        return;
    root.replaceKey("/Last", previous);
    root.replaceKey("/Count", QPDFObjectHandle::newInteger(added));
    pdf.getRoot().replaceKey("/Outlines", root);
}

} // namespace

bool finishPdf(const QList<QByteArray>& parts, const DocumentModel& doc,
               const QList<LinkArea>& links, const QList<OutlineItem>& outline, const SinkFn& sink,
               const std::function<bool()>& commit, QString* error) {
    try {
        if (parts.isEmpty())
            throw std::runtime_error("no pages were drawn");
        // The first part is the file written; the others' pages are copied into it. Their data
        // is read from them while writing, so they stay open until then.
        auto open = [](const QByteArray& drawn) {
            auto pdf = std::make_unique<QPDF>();
            pdf->setSuppressWarnings(true);
            pdf->processMemoryFile("drawn pages", drawn.constData(), std::size_t(drawn.size()));
            return pdf;
        };
        std::vector<std::unique_ptr<QPDF>> opened;
        for (const QByteArray& drawn : parts)
            opened.push_back(open(drawn));
        QPDF& pdf = *opened.front();
        QPDFPageDocumentHelper document(pdf);
        for (std::size_t i = 1; i < opened.size(); ++i) {
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*opened[i]).getAllPages())
                document.addPage(page, false);
        }
        std::vector<QPDFPageObjectHelper> pages = document.getAllPages();
        putPicturesInPlace(pages, doc);
        addLinks(pdf, pages, links);
        addOutline(pdf, pages, outline);
        {
            SinkPipeline out(sink);
            QPDFWriter writer(pdf);
            writer.setOutputPipeline(&out);
            writer.setCompressStreams(false);
            writer.setDecodeLevel(qpdf_dl_none);
            writer.setObjectStreamMode(qpdf_o_preserve);
            writer.write();
            out.finish();
        }
        // Freeing qpdf's many small objects takes a while; it goes on while the file is synced.
        std::future<void> freeing = runAside([&] {
            pages.clear();
            opened.clear();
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
