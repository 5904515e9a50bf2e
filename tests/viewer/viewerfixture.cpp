/*
 * Builds the state viewer tests run on and gives them input and inspection helpers. Documents come
 * either from the global model, filled by fillModel and saved by SaveDocument, or as raw bytes
 * from documentBytes, which leaves the model alone. ViewerTest brackets each test: init resets the
 * shared model and template, cleanup destroys the main window and checks that nothing stays
 * visible. The remaining helpers send mouse and wheel events straight to widgets and read back
 * labels, tabs, windows and message boxes.
 */
#include "tests/viewer/viewerfixture.h"

#include "tests/support/documentbytes.h"

#include <QApplication>
#include <QFile>
#include <QWheelEvent>
#include <sys/stat.h>

using namespace qorlith;

namespace viewertest {

Folder::Folder() {
    // The folder must exist before setTemplate writes into it, because QFile creates files but not
    // directories.
    QDir(dir_.path()).mkpath(QStringLiteral("Data"));
    setTemplate(true);
    setDataFolderForTesting(path(QStringLiteral("Data")));
}

void Folder::setTemplate(bool present) {
    if (present)
        writeFile(QStringLiteral("Data/template.jpg"), test::makeJpeg(8, 8, Qt::gray));
    else
        QFile::remove(templatePath());
}

QString Folder::writeFile(const QString& name, const QByteArray& bytes) {
    QFile file(path(name));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write a test file");
    return path(name);
}

QString Folder::writeDocument(const QString& name, const QList<Section>& sections,
                              const QList<QByteArray>& pictures) {
    // SaveDocument is given only a path, so the sections have to pass through the global model;
    // the caller's model is put back afterwards.
    const DocumentModel saved = Document;
    fillModel(sections, pictures);
    if (!SaveDocument(path(name)))
        qFatal("cannot write a test document");
    Document = saved;
    return path(name);
}

void ViewerTest::init() {
    if (sandbox_)
        sandbox_->reset();
    Document = DocumentModel();
    // An earlier test may have removed the template.
    folder.setTemplate(true);
}

void ViewerTest::cleanup() {
    // The window goes first, or it would itself be listed among the visible top-level widgets
    // below.
    main.reset();
    QVERIFY2(visibleTopLevels().isEmpty(), qPrintable(visibleTopLevels().join(u',')));
}

void fillModel(const QList<Section>& sections, const QList<QByteArray>& pictures) {
    Document = DocumentModel();
    for (const Section& s : sections) {
        SectionTitles.append(s.title);
        SectionItems.append(s.items);
    }
    for (const QByteArray& jpeg : pictures) {
        // Pictures and PictureInUse grow together, one entry per picture.
        Pictures.append(Picture::fromJpeg(jpeg));
        PictureInUse.append(true);
    }
}

OffscreenScreens::OffscreenScreens(const QByteArray& screensJson) {
    const QString config = dir_.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    // The flush makes a failed write show in valid_ instead of passing unnoticed when the file
    // closes. The file lives in dir_, so this object must outlive the start of the application
    // that reads it.
    valid_ = dir_.isValid() && file.open(QIODevice::WriteOnly) &&
             file.write("{\"screens\": " + screensJson + "}") >= 0 && file.flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
}

QList<Section> sectionsNamed(const QList<QByteArray>& names) {
    QList<Section> out;
    for (const QByteArray& n : names)
        out.append({n, {DocumentItem{ikText, "text of " + n, 0}}});
    return out;
}

QList<QByteArray> titles(int count, const QByteArray& prefix) {
    QList<QByteArray> out;
    for (int i = 0; i < count; ++i)
        out.append(prefix + QByteArray::number(i));
    return out;
}

QByteArray documentBytes(const QList<Section>& sections, const QList<QByteArray>& pictures) {
    QList<QByteArray> names;
    QList<QList<DocumentItem>> items;
    for (const Section& s : sections) {
        names.append(s.title);
        items.append(s.items);
    }
    return test::documentFile(names, items, pictures);
}

bool writeInPlace(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    // Truncating keeps the inode, unlike a rename over the path; the flush hands the bytes to the
    // system before the result is returned.
    return file.open(QIODevice::ReadWrite | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size() && file.flush();
}

quint64 inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? quint64(st.st_ino) : 0;
}

void pressAt(QWidget* area, QPoint pos, Qt::MouseButton button) {
    // childAt finds the innermost visible child, so the position is mapped into that widget's own
    // coordinates.
    QWidget* target = area->childAt(pos);
    if (!target)
        target = area;
    QTest::mousePress(target, button, {}, target->mapFrom(area, pos));
    QTest::mouseRelease(target, button, {}, target->mapFrom(area, pos));
}

void click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {},
                      QPoint(widget->width() / 2, widget->height() / 2));
}

void sendWheel(QWidget* widget, QPointF at, int delta, Qt::KeyboardModifiers modifiers) {
    // The pixel delta stays null; the movement is given only as a vertical angle delta.
    QWheelEvent wheel(at, widget->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &wheel);
}

QList<TextLabel*> labelsOf(PageWindow* page) {
    return page->client()->viewport()->findChildren<TextLabel*>(Qt::FindDirectChildrenOnly);
}

QStringList tabTitles() {
    QStringList out;
    // This reads the global frmMain, so a main window must exist.
    for (int i = 0; i < frmMain->TabControl->count(); ++i)
        out.append(frmMain->TabControl->tabText(i));
    return out;
}

QList<TfrmPictureView*> shownPictureWindows() {
    QList<TfrmPictureView*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* view = qobject_cast<TfrmPictureView*>(w); view && view->isVisible())
            out.append(view);
    return out;
}

void settle() {
    // Handling one event can post another, hence several passes. None of them waits, so a timer
    // not yet due does not fire here.
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

QStringList errorBoxTexts(const test::ScriptedInteraction& ui) {
    QStringList texts;
    for (const test::Recorded& box : ui.callsOf(test::Recorded::Message)) {
        const MessageBoxRequest& m = box.message;
        // All three must match: the same caption with another icon gets the long form.
        const bool errorBox = m.caption == QStringLiteral("Ошибка") && m.icon == MsgIcon::Warning &&
                              m.buttons == MsgButtons::Ok;
        texts.append(errorBox ? m.text
                              : QStringLiteral("%1 [%2, icon %3, buttons %4]")
                                    .arg(m.text, m.caption)
                                    .arg(int(m.icon))
                                    .arg(int(m.buttons)));
    }
    return texts;
}

QStringList visibleTopLevels() {
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            out.append(QString::fromLatin1(w->metaObject()->className()));
    return out;
}

} // namespace viewertest
