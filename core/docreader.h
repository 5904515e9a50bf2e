#pragma once
// The loader's reading of the section records into the document model, on the shared record
// reading of docformat.h.
#include "core/coreUnit.h"
#include "core/format/docformat.h"

namespace qorlith {

// The text of `count` character words: the first byte of each.
DocText charWordsToText(const char* words, qint32 count);

// The section records into `doc` (titles and items). False when the file breaks off or a picture
// reference lies outside the stored pictures; the cursor then stands at the first picture record.
bool readSections(DocCursor& in, qint32 sectionCount, qint32 pictureCount, DocumentModel& doc);

// Adds the picture `read` makes, in use, to `doc`. A picture it cannot read (CoreError) is added
// empty and not in use when `unreadable` says to leave it out; else the error goes on.
template <typename Read>
void appendPicture(DocumentModel& doc, UnreadablePictures unreadable, const Read& read) {
    try {
        doc.Pictures.append(read());
        doc.PictureInUse.append(true);
    } catch (const CoreError&) {
        if (unreadable == UnreadablePictures::Raise)
            throw;
        doc.Pictures.append(Picture());
        doc.PictureInUse.append(false);
    }
}

} // namespace qorlith
