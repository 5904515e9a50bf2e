#pragma once
// Shared set-up of the main-window tests: a temporary Data folder with a template, documents
// written through the real writer, and the designer started as the program starts it.
#include "core/coreUnit.h"
#include "designer/frmDesignUnit.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/scriptedinteraction.h"
#include "tests/support/testfiles.h"
#include "ui/app.h"
#include "ui/designsize.h"
#include "ui/doctext.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QUrl>
#include <QtTest>
#include <memory>

namespace qorlith::test {

struct SectionFixture {
    QByteArray title;
    QList<DocumentItem> items;
};

// The JPEG bytes a picture holds (empty for no picture).
inline QByteArray bytesOf(const Picture& picture) {
    return picture.jpegData().view().toByteArray();
}

// The JPEG data of picture k of a fixture document: each one different.
inline QByteArray fixturePicture(int k) {
    return makeJpeg(10 + k, 8, QColor::fromHsv((40 * k) % 360, 200, 200));
}

// Puts a document of `sections` and `pictures` distinct pictures (all in use) into the model.
inline void fillModel(const QList<SectionFixture>& sections, int pictures = 0) {
    Document = DocumentModel();
    for (const SectionFixture& s : sections) {
        SectionTitles.append(s.title);
        SectionItems.append(s.items);
    }
    for (int k = 0; k < pictures; ++k) {
        Pictures.append(Picture::fromJpeg(fixturePicture(k)));
        PictureInUse.append(true);
    }
}

// Writes such a document to `path` with the real writer and empties the model again.
inline bool writeDocument(const QString& path, const QList<SectionFixture>& sections,
                          int pictures = 0) {
    fillModel(sections, pictures);
    const bool ok = SaveDocument(path);
    Document = DocumentModel();
    return ok;
}

// The bytes SaveDocument writes for the document in memory, written to `probe`; the document
// keeps its path.
inline QByteArray savedBytes(const QString& probe) {
    const QString kept = CurrentDocumentPath;
    const bool ok = SaveDocument(probe);
    CurrentDocumentPath = kept;
    return ok ? readAll(probe) : QByteArray("not written");
}

inline QStringList listedSections() {
    QStringList out;
    for (int i = 0; i < frmDesign->lstArticles1->count(); ++i)
        out << frmDesign->lstArticles1->item(i)->text();
    return out;
}

inline QStringList listedRows() {
    QStringList out;
    for (int i = 0; i < frmDesign->ListView->topLevelItemCount(); ++i)
        out << frmDesign->ListView->topLevelItem(i)->text(0);
    return out;
}

// A message box as one comparable line: text, caption, icon and buttons.
inline QString boxLine(const QString& text, const QString& caption, MsgIcon icon,
                       MsgButtons buttons = MsgButtons::Ok) {
    return QStringLiteral("%1 | %2 | icon %3 | buttons %4")
        .arg(text, caption)
        .arg(int(icon))
        .arg(int(buttons));
}

// The message boxes shown so far, in order, as boxLine() gives them.
inline QStringList boxes(const ScriptedInteraction& script) {
    QStringList out;
    for (const Recorded& call : script.callsOf(Recorded::Message))
        out << boxLine(call.message.text, call.message.caption, call.message.icon,
                       call.message.buttons);
    return out;
}

// Texts of the message boxes shown so far, in order.
inline QStringList messageTexts(const ScriptedInteraction& script) {
    QStringList out;
    for (const Recorded& call : script.callsOf(Recorded::Message))
        out << call.message.text;
    return out;
}

// A temporary folder with Data/template.jpg, made the data folder of the model.
class DesignerSandbox {
public:
    DesignerSandbox() {
        setDataFolderForTesting(dir.filePath(QStringLiteral("Data")));
        reset();
    }
    // Empties the folder but for a fresh Data/template.jpg; false when it could not be made.
    bool reset() const {
        QDir(dir.path()).removeRecursively();
        return QDir().mkpath(dir.filePath(QStringLiteral("Data"))) &&
               writeAll(templatePath(), makeJpeg(8, 8));
    }
    QString path(const QString& name) const { return dir.filePath(name); }
    QTemporaryDir dir;
};

// Removes the window and empties the model between tests; checks no window is left shown.
inline void closeDesigner() {
    delete frmDesign; // deleting runs no close prompt
    frmDesign = nullptr;
    Document = DocumentModel();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(),
                 qPrintable(QStringLiteral("left visible: ") + w->metaObject()->className()));
}

// A drag of local files, as a file manager starts one.
inline std::unique_ptr<QMimeData> filesData(const QStringList& paths) {
    auto data = std::make_unique<QMimeData>();
    QList<QUrl> urls;
    for (const QString& p : paths)
        urls << QUrl::fromLocalFile(p);
    data->setUrls(urls);
    return data;
}

// Sends a drag entering at `pos` and gives whether the window takes it there.
inline bool dragEnters(const QMimeData* data, QPoint pos) {
    QDragEnterEvent enter(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(frmDesign, &enter);
    if (!enter.isAccepted())
        return false;
    QDragMoveEvent move(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frmDesign, &move);
    return move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
}

// Drops at `pos` and lets what the drop queued run; gives whether the drop was taken.
inline bool drop(const QMimeData* data, QPoint pos) {
    QDropEvent event(pos, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(frmDesign, &event);
    QCoreApplication::processEvents();
    return event.isAccepted();
}

} // namespace qorlith::test

// A test main that runs under the designer's own application object, so the not-a-document
// report and the error reports are the program's.
#define QORLITH_DESIGNER_TEST_MAIN(TestClass)                                                      \
    int main(int argc, char** argv) {                                                              \
        qorlith::Application app(argc, argv, QStringLiteral("Qorlith Studio"));                    \
        TestClass test;                                                                            \
        return QTest::qExec(&test, argc, argv);                                                    \
    }
