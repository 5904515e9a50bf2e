#pragma once
// What the viewer tests share: a Data folder with a template picture, documents written into a
// temporary folder, and ways to reach the main window's pages and press where a user would.
#include "core/coreUnit.h"
#include "core/mnemonics.h"
#include "tests/support/decodedgrab.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/recentsandbox.h"
#include "tests/support/scriptedinteraction.h"
#include "ui/fittedpicture.h"
#include "viewer/follow/documentfollower.h"
#include "viewer/frmMainUnit.h"
#include "viewer/pages/frmArticlesUnit.h"
#include "viewer/pages/frmPageUnit.h"
#include "viewer/picture/frmPictureViewUnit.h"
#include "viewer/picture/zoompicture.h"

#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace viewertest {

struct Section {
    QByteArray title;
    QList<DocumentItem> items;
};

// Holds the temporary folder, with Data/template.jpg, for one test object.
class Folder {
public:
    Folder();
    QString path(const QString& name) const { return dir_.filePath(name); }
    QString templatePath() const { return path(QStringLiteral("Data/template.jpg")); }
    // Writes a document of these sections and pictures and returns its path; the model is left
    // empty again.
    QString writeDocument(const QString& name, const QList<Section>& sections,
                          const QList<QByteArray>& pictures = {});
    QString writeFile(const QString& name, const QByteArray& bytes);
    void setTemplate(bool present);

private:
    QTemporaryDir dir_;
};

// The base of every viewer test object: its folder, the main window under test, and the state
// each test starts from and is checked for after it. Before a test the model is empty, the
// template picture is in place and, with a sandbox, no document is recent; after it the main
// window is gone and no top-level window is left on screen. A test object that needs more defines
// init() or cleanup() of its own and calls these.
class ViewerTest : public QObject {
    Q_OBJECT
public:
    // `sandbox`, made in main() before the application object, for tests of recent documents.
    explicit ViewerTest(const qorlith::test::RecentSandbox* sandbox = nullptr)
        : sandbox_(sandbox) {}

protected:
    const qorlith::test::RecentSandbox& sandbox() const { return *sandbox_; }

    Folder folder;
    std::unique_ptr<TfrmMain> main;

protected slots:
    void init();
    void cleanup();

private:
    const qorlith::test::RecentSandbox* sandbox_;
};

// The offscreen platform with the screens `screensJson` describes (the platform's configuration
// file's "screens" list), for main() before the application object. False when it could not be
// written.
class OffscreenScreens {
public:
    explicit OffscreenScreens(const QByteArray& screensJson);
    bool isValid() const { return valid_; }

private:
    QTemporaryDir dir_;
    bool valid_ = false;
};

// Puts the sections (and pictures) into the model directly.
void fillModel(const QList<Section>& sections, const QList<QByteArray>& pictures = {});
QList<QByteArray> titles(int count, const QByteArray& prefix = "Section ");
// Sections of these titles, each with one text "text of " and its title.
QList<Section> sectionsNamed(const QList<QByteArray>& names);

// While it lives, viewers follow their files with these settings: short waits, so that tests of
// reloads take little time, and the watch switched off where a test sets `watch` to false.
struct QuickFollow {
    qorlith::FollowSettings settings{.quietMs = 40, .pollMs = 50, .watch = true};
    QuickFollow() { qorlith::setFollowSettingsForTesting(&settings); }
    ~QuickFollow() { qorlith::setFollowSettingsForTesting(nullptr); }
    QuickFollow(const QuickFollow&) = delete;
    QuickFollow& operator=(const QuickFollow&) = delete;
};

// The bytes of a document file of these sections and pictures, built without the writer.
QByteArray documentBytes(const QList<Section>& sections, const QList<QByteArray>& pictures = {});
// Writes `bytes` over the file at `path` in place, as another program does: the same file, cut to
// the new length. False when it cannot.
bool writeInPlace(const QString& path, const QByteArray& bytes);
// The file's inode, 0 when there is no such file.
quint64 inodeOf(const QString& path);

// Presses a mouse button at `pos` of `area` where a user would: on the control lying there, or on
// the area itself when none does.
void pressAt(QWidget* area, QPoint pos, Qt::MouseButton button = Qt::LeftButton);
// Clicks (press and release) a widget in its centre.
void click(QWidget* widget);
// Turns the mouse wheel over `widget` at `at` by `delta` (120 a notch, negative towards the user).
void sendWheel(QWidget* widget, QPointF at, int delta,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier);

QList<qorlith::TextLabel*> labelsOf(qorlith::PageWindow* page);
QStringList tabTitles();
// Picture windows on screen.
QList<TfrmPictureView*> shownPictureWindows();

// Lets pending layouts and scroll bar changes happen.
void settle();
// The texts of the message boxes shown, in order; a box other than the suite's error box (caption
// "Ошибка", warning icon, OK button) is listed with its caption, icon and buttons so that it stands
// out in a comparison.
QStringList errorBoxTexts(const qorlith::test::ScriptedInteraction& ui);
// Every top-level widget that is still visible, by class name (for cleanup checks).
QStringList visibleTopLevels();

} // namespace viewertest
