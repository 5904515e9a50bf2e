#pragma once
// The document both programs hold: process-global, replaced whole by LoadDocument, changed in place
// by the designer's commands and written by SaveDocument.
#include "core/format/docformat.h"
#include "core/picture.h"

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <functional>

// Item kinds a document knows; any other value read from a file is kept as it is.
using ItemKind = qint32;
constexpr ItemKind ikHeader = 1;
constexpr ItemKind ikText = 2;
constexpr ItemKind ikPicture = 3;

// Document texts are single-byte strings (Windows-1251), exactly as the file carries them.
using DocText = QByteArray;

struct DocumentItem {
    ItemKind kind = 0;
    DocText caption;
    qint32 pictureRef = 0; // index into Pictures, for picture items only
    bool operator==(const DocumentItem&) const = default;
};

struct DocumentModel {
    QList<DocText> SectionTitles;
    QList<QList<DocumentItem>> SectionItems;
    QList<qorlith::Picture> Pictures;
    QList<bool> PictureInUse;
    QString CurrentDocumentPath; // a native path, not a document text
};

// The process-global document and the names its parts are known by.
extern DocumentModel Document;
extern QList<DocText>& SectionTitles;
extern QList<QList<DocumentItem>>& SectionItems;
extern QList<qorlith::Picture>& Pictures;
extern QList<bool>& PictureInUse;
extern QString& CurrentDocumentPath;

// Writes the document to `path`, keeping an existing file's owner, group, mode and other names
// (see replaceFileContent). False when it cannot be written; on success CurrentDocumentPath
// becomes `path`. Where a failed save could not put the old file back, `keptBackup` gets the path
// of the copy of the old file (else it is cleared). Raises only when memory runs out.
bool SaveDocument(const QString& path, QString* keptBackup = nullptr);
// Replaces the document with the one in the file. False when the file cannot be read, is not a
// document (after the not-a-document report) or is broken; the model is then untouched. Raises
// qorlith::CoreError when the template or a stored picture cannot be read, also leaving the model
// untouched.
bool LoadDocument(const QString& path);

// Appends the character words of `text`; the caller writes the count first.
void WriteCodedString(QIODevice& stream, const DocText& text);
// Reads `count` character words (none when count <= 0); the caller reads the count first.
DocText ReadCodedString(QIODevice& stream, qint32 count);

namespace qorlith {

// Shown (by the program) when a file lacks the document signature.
void setNotDocumentReporter(std::function<void()> report);
// The reporter set last (empty when none), so that a load that must stay silent can put it back.
std::function<void()> notDocumentReporterNow();

// The folder that holds template.jpg and the preview copy: "Data" beside the executable. Tests may
// point it elsewhere; the programs never do.
QString dataFolder();
void setDataFolderForTesting(const QString& folder);
QString templatePath();

// What parsing does with stored picture data whose JPEG header cannot be read: raise CoreError, as
// a load does, or leave the slot empty and not in use (for readers that can show the rest).
enum class UnreadablePictures { Raise, LeaveOut };

// Parses a whole file image into `out`. Raises CoreError for a missing template and, unless told
// otherwise, for undecodable picture data. Pictures share `file`'s bytes.
ParseStatus parseDocument(const std::shared_ptr<const ByteBuffer>& file, DocumentModel& out,
                          UnreadablePictures unreadable = UnreadablePictures::Raise);

// The file image of a document, as chunks to be written in order (picture data is not copied).
// Empty when a picture item references a slot not in use.
struct DocumentImage {
    QByteArray head; // everything but the picture data
    std::vector<QByteArrayView> chunks;
    bool ok = false;
};
DocumentImage buildDocumentImage(const DocumentModel& doc);

} // namespace qorlith
