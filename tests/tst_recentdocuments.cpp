// The recent documents list both programs share, the desktop's list it feeds, the settings that
// turn recording off, its menu, and two programs adding documents at the same time.
#include "core/coreUnit.h"
#include "tests/support/recentsandbox.h"
#include "tests/support/testfiles.h"
#include "ui/desktoprecent.h"
#include "ui/previewcopy.h"
#include "ui/recentdocuments.h"
#include "ui/startfolders.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QtTest>

using namespace qorlith;
using qorlith::test::RecentSandbox;

// Lets QVariant hold a FileFolder, which the test table needs: startFolders_data() has columns of
// this type and startFolders() fetches them.
Q_DECLARE_METATYPE(qorlith::FileFolder)

namespace {

// Points at the object on main()'s stack during a test run. In a helper process it stays null, so
// runHelper() has to work from its arguments alone.
RecentSandbox* sandbox = nullptr;

// The file names of the stored list, in order.
QStringList listedNames() {
    QStringList names;
    // The folder part is dropped here, so a test that cares about it has to look at
    // recentDocuments() itself, as order() does.
    for (const QString& path : recentDocuments())
        names << QFileInfo(path).fileName();
    return names;
}

// True as soon as the config folder exists, even with no file in it. A test that uses this must
// not create the folder itself beforehand.
bool configWritten() {
    return QFileInfo::exists(sandbox->path(QStringLiteral("config")));
}

// A schema folder holding the desktop's privacy schema, and a key file of settings saying
// whether recent files are remembered, for GLib's key-file settings back end.
void installPrivacySetting(const QString& schemas, bool remember) {
    // A check that fails in here marks the test failed and returns from this function only, not
    // from optOut(), which called it.
    QVERIFY(QDir().mkpath(schemas));
    // The schema's default is true, so the "off" case depends wholly on the key file written below
    // being read.
    QVERIFY(test::writeAll(
        schemas + QStringLiteral("/org.gnome.desktop.privacy.gschema.xml"),
        "<schemalist><schema id='org.gnome.desktop.privacy' path='/org/gnome/desktop/privacy/'>"
        "<key name='remember-recent-files' type='b'><default>true</default></key>"
        "</schema></schemalist>"));
    // GLib reads the compiled form of a schema, not the XML, so this has to run before the child
    // starts. The compiled file lands in the same folder, the one optOut() names in
    // GSETTINGS_SCHEMA_DIR.
    QCOMPARE(QProcess::execute(QStringLiteral("glib-compile-schemas"), {schemas}), 0);
    // The default place of the key-file back end, under the config folder. Its group name is the
    // schema's path without the outer slashes.
    const QString keyfile = sandbox->path(QStringLiteral("config/glib-2.0/settings/keyfile"));
    QVERIFY(QDir().mkpath(QFileInfo(keyfile).absolutePath()));
    QVERIFY(test::writeAll(keyfile, QByteArray("[org/gnome/desktop/privacy]\n"
                                               "remember-recent-files=") +
                                        (remember ? "true\n" : "false\n")));
}

// Helper modes of this executable, run as child processes by the tests below.
int runHelper(const QStringList& args) {
    // value() gives an empty string for a missing argument, so a short command line matches
    // neither mode instead of reading out of range.
    if (args.value(1) == QLatin1String("--record")) {
        addRecentDocument(args.value(2));
        // The folder is remembered along with the document, so one child lets optOut() check both
        // kinds of record.
        rememberFolderOf(FileFolder::Documents, args.value(2));
        return 0;
    }
    if (args.value(1) == QLatin1String("--add-many")) {
        // Waits for the go file so that both helpers start adding together, then adds its
        // documents, each once: an update lost by either list shows in the end.
        const QDeadlineTimer deadline(20000);
        // If the file never comes, the helper stops waiting after 20 seconds and adds its
        // documents anyway. That is well inside the 60 seconds the parent allows it.
        while (!QFileInfo::exists(args.value(2)) && !deadline.hasExpired())
            QThread::msleep(1);
        // The first three arguments are the program, the mode and the go file; the documents
        // follow.
        for (const QString& path : args.mid(3))
            addRecentDocument(path);
        return 0;
    }
    return -1;
}

} // namespace

// Tests of the shared list, run by Qt Test slot by slot. A slot with a matching _data slot runs
// once per row, with init() before each row, so rows don't build on each other's lists. doc()
// stays out of the slots section, or it would be taken for a test.
class TestRecentDocuments : public QObject {
    Q_OBJECT

    QString doc(const QString& name) const {
        // The file need not exist. An empty name gives the docs folder with a trailing slash,
        // which is why callers that want the folder itself use chopped(1).
        return QDir::toNativeSeparators(sandbox->path(QStringLiteral("docs/") + name));
    }

private slots:
    // Runs once. init() doesn't make these folders again, so the tests count on reset() leaving
    // them in place.
    void initTestCase() {
        QVERIFY(QDir().mkpath(sandbox->path(QStringLiteral("docs"))));
        QVERIFY(QDir().mkpath(sandbox->path(QStringLiteral("Data"))));
        // The preview copy lives in this folder: order() reaches it by a roundabout spelling of
        // Data/tmp.
        setDataFolderForTesting(sandbox->path(QStringLiteral("Data")));
    }

    void init() {
        sandbox->reset();
        // foldersFollowTheSwitch() ends with the variable set. Left so, it would turn recording
        // off in the later tests, and in the child processes too, as they inherit this
        // environment.
        qunsetenv("QORLITH_NO_RECENT");
    }

    // The order of the list, its cap, and the preview copy kept out of it.
    void order_data() {
        // Names in angle brackets are markers for different ways to spell the preview copy's path;
        // order() swaps them for the real paths. Other names are files in docs.
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("listed");
        QTest::newRow("most recent first") << QStringList{"a.qorlix", "b.qorlix", "c.qorlix"}
                                           << QStringList{"c.qorlix", "b.qorlix", "a.qorlix"};
        QTest::newRow("added again moves to the head")
            << QStringList{"a.qorlix", "b.qorlix", "c.qorlix", "a.qorlix"}
            << QStringList{"a.qorlix", "c.qorlix", "b.qorlix"};
        // Documents 1 to 11 are added in turn, so the list should hold 11 down to 3, with 1 and 2
        // dropped.
        QStringList eleven, lastNine;
        for (int i = 1; i <= 11; ++i)
            eleven << QStringLiteral("%1.qorlix").arg(i);
        for (int i = 11; i >= 3; --i)
            lastNine << QStringLiteral("%1.qorlix").arg(i);
        QTest::newRow("nine at most, the oldest go") << eleven << lastNine;
        QTest::newRow("preview copy") << QStringList{"a.qorlix", "<preview>", "b.qorlix"}
                                      << QStringList{"b.qorlix", "a.qorlix"};
        // The link lies in docs like an ordinary document, so only following it to its target
        // shows that it is the preview copy.
        QTest::newRow("preview copy through a link")
            << QStringList{"<preview link>", "a.qorlix"} << QStringList{"a.qorlix"};
        QTest::newRow("preview copy by another spelling")
            << QStringList{"<preview dots>"} << QStringList{};
    }
    void order() {
        QFETCH(QStringList, added);
        const QString preview = previewCopyPath();
        QVERIFY(test::writeAll(preview, "copy"));
        const QString link = doc(QStringLiteral("link-to-preview"));
        // QFile::link() fails when the name is taken, and each row of the table makes this link
        // again.
        QFile::remove(link);
        QVERIFY(QFile::link(preview, link));
        for (const QString& name : added) {
            if (name == QLatin1String("<preview>"))
                addRecentDocument(preview);
            else if (name == QLatin1String("<preview link>"))
                addRecentDocument(link);
            else if (name == QLatin1String("<preview dots>"))
                addRecentDocument(sandbox->path(QStringLiteral("Data/../Data/./tmp")));
            else
                addRecentDocument(doc(name));
        }
        // Compares with the "listed" column of the current row.
        QTEST(listedNames(), "listed");
        // listedNames() shows names only, so the folder of each entry is checked here.
        for (const QString& path : recentDocuments())
            QCOMPARE(QFileInfo(path).absolutePath(), sandbox->path(QStringLiteral("docs")));
    }

    // A relative path is stored as the full path.
    void relativePath() {
        const QString kept = QDir::currentPath();
        QVERIFY(QDir::setCurrent(sandbox->path(QStringLiteral("docs"))));
        addRecentDocument(QStringLiteral("rel.qorlix"));
        // Put back before the check: a failing QCOMPARE returns at once and would leave the later
        // tests running in docs.
        QDir::setCurrent(kept);
        QCOMPARE(recentDocuments(), QStringList{doc(QStringLiteral("rel.qorlix"))});
    }

    void removeAndClear() {
        for (const char* name : {"a.qorlix", "b.qorlix", "c.qorlix"})
            addRecentDocument(doc(QString::fromLatin1(name)));
        removeRecentDocument(doc(QStringLiteral("b.qorlix")));
        QCOMPARE(listedNames(), (QStringList{"c.qorlix", "a.qorlix"}));
        // Removing a document that isn't listed leaves the others and their order alone.
        removeRecentDocument(doc(QStringLiteral("missing.qorlix")));
        QCOMPARE(listedNames(), (QStringList{"c.qorlix", "a.qorlix"}));
        clearRecentDocuments();
        QCOMPARE(recentDocuments(), QStringList());
        // The desktop's list keeps its entries: it is the desktop's to clear.
        QCOMPARE(RecentSandbox::desktopUris().size(), 3);
    }

    // Removing from, or clearing, an empty list writes nothing.
    void nothingToChange() {
        removeRecentDocument(doc(QStringLiteral("a.qorlix")));
        clearRecentDocuments();
        QVERIFY(!configWritten());
    }

    // The desktop's entry, read back with GLib: the document's type and this program.
    void desktopEntry_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "a.qorlix";
        // Spaces, Cyrillic letters and the percent sign have to be escaped in a URI, and the
        // ampersand and angle brackets in the XML of the desktop's list. A slip in either escaping
        // would make the lookups below miss the entry.
        QTest::newRow("Cyrillic, spaces, commas and marks") << "Курс, часть & <i>1 100%.qorlix";
    }
    void desktopEntry() {
        QFETCH(QString, name);
        // A second document makes sure the entry is found by its own URI and not just because it
        // is the only one.
        addRecentDocument(doc(QStringLiteral("other.qorlix")));
        addRecentDocument(doc(name));
        QCOMPARE(RecentSandbox::desktopUris().size(), 2);
        QVERIFY(RecentSandbox::desktopUris().contains(RecentSandbox::uriOf(doc(name))));
        QCOMPARE(RecentSandbox::desktopMimeType(doc(name)),
                 QStringLiteral("application/x-qorlith"));
        // The desktop's list knows the program by the file name of its executable, here the test's
        // own.
        QCOMPARE(RecentSandbox::desktopApplications(doc(name)),
                 QStringList{QFileInfo(QCoreApplication::applicationFilePath()).fileName()});
        QCOMPARE(recentDocuments().first(), doc(name));
    }

    // A desktop list that cannot be parsed is left as it is; the suite's own list still records.
    void brokenDesktopList() {
        const QString xbel = desktopRecentFilePath();
        QVERIFY(QDir().mkpath(QFileInfo(xbel).absolutePath()));
        // The text breaks off inside an attribute, so no XML parser can accept it.
        QVERIFY(test::writeAll(xbel, "<?xml version=\"1.0\"?>\n<xbel version="));
        addRecentDocument(doc(QStringLiteral("a.qorlix")));
        QCOMPARE(test::readAll(xbel), QByteArray("<?xml version=\"1.0\"?>\n<xbel version="));
        QCOMPARE(listedNames(), QStringList{"a.qorlix"});
    }

    // The folder a file dialog opens in, by the kind of file, the folder chosen last for that kind
    // and the desktop's folders.
    void startFolders_data() {
        QTest::addColumn<FileFolder>("kind");
        QTest::addColumn<QString>("chosen"); // where a file of `chosenKind` was chosen last
        QTest::addColumn<FileFolder>("chosenKind");
        // An entry that starts with "<user-dirs> " is a folder which the user-dirs.dirs file names
        // as the documents folder.
        QTest::addColumn<QStringList>("folders"); // the desktop's folders that exist
        // Relative to the sandbox; empty means the home folder.
        QTest::addColumn<QString>("proposed");
        const QStringList both{"Documents", "Pictures"};
        const auto D = FileFolder::Documents, P = FileFolder::Pictures, F = FileFolder::Pdf;
        QTest::newRow("documents") << D << "" << D << both << "Documents";
        QTest::newRow("pictures") << P << "" << P << both << "Pictures";
        // PDF files have no desktop folder of their own and share Documents.
        QTest::newRow("PDF") << F << "" << F << both << "Documents";
        QTest::newRow("documents, no Documents folder") << D << "" << D << QStringList() << "";
        // With no Pictures folder the answer is home, even though Documents exists.
        QTest::newRow("pictures, no Pictures folder")
            << P << "" << P << QStringList{"Documents"} << "";
        QTest::newRow("desktop's own Documents folder")
            << D << "" << D << QStringList{"<user-dirs> Мои документы"} << "Мои документы";
        QTest::newRow("documents, chosen") << D << "docs" << D << both << "docs";
        QTest::newRow("pictures, chosen") << P << "docs" << P << both << "docs";
        QTest::newRow("PDF, chosen") << F << "docs" << F << both << "docs";
        // A folder chosen for pictures has no say in where documents open.
        QTest::newRow("kinds apart") << D << "docs" << P << both << "Documents";
        QTest::newRow("chosen folder since removed") << D << "<gone>" << D << both << "Documents";
        QTest::newRow("preview copy's folder never")
            << D << "<preview>" << D << both << "Documents";
    }
    void startFolders() {
        QFETCH(FileFolder, kind);
        QFETCH(QString, chosen);
        QFETCH(FileFolder, chosenKind);
        QFETCH(QStringList, folders);
        QFETCH(QString, proposed);
        // Folders made by an earlier row would change the answer of this one, above all in the
        // rows where a desktop folder must be missing.
        for (const char* name : {"Documents", "Pictures", "Мои документы", "gone"})
            QDir(sandbox->path(QString::fromUtf8(name))).removeRecursively();
        for (QString name : folders) {
            if (name.startsWith(QLatin1String("<user-dirs> "))) {
                // 12 is the length of the marker with its space, so "<user-dirs> Мои документы"
                // becomes "Мои документы". The loop variable is a copy, so the table's row isn't
                // touched.
                name = name.mid(12);
                QVERIFY(QDir().mkpath(sandbox->path(QStringLiteral("config"))));
                QVERIFY(test::writeAll(sandbox->path(QStringLiteral("config/user-dirs.dirs")),
                                       "XDG_DOCUMENTS_DIR=\"$HOME/" + name.toUtf8() + "\"\n"));
            }
            QVERIFY(QDir().mkpath(sandbox->path(name)));
        }
        // The folder exists when it is remembered and is gone by the time startFolder() is asked,
        // so the stored path is stale.
        if (chosen == QLatin1String("<gone>")) {
            QVERIFY(QDir().mkpath(sandbox->path(QStringLiteral("gone"))));
            rememberFolderOf(chosenKind, sandbox->path(QStringLiteral("gone/a.jpg")));
            QVERIFY(QDir(sandbox->path(QStringLiteral("gone"))).removeRecursively());
        } else if (chosen == QLatin1String("<preview>"))
            rememberFolderOf(chosenKind, previewCopyPath());
        else if (!chosen.isEmpty())
            rememberFolderOf(chosenKind, sandbox->path(chosen + QStringLiteral("/a.qorlix")));
        QCOMPARE(startFolder(kind),
                 QDir::toNativeSeparators(proposed.isEmpty() ? QDir::homePath()
                                                             : sandbox->path(proposed)));
    }

    // Remembered folders follow the recent documents' switch: none is written while it is off,
    // and one written before is not used then.
    void foldersFollowTheSwitch() {
        // Gives startFolder() a fallback that differs from both docs and home, so the last check
        // can tell the three apart.
        QVERIFY(QDir().mkpath(sandbox->path(QStringLiteral("Documents"))));
        // The variable changes twice more below within one process, so the switch has to be read
        // at each call and not once at the start.
        qputenv("QORLITH_NO_RECENT", "1");
        rememberFolderOf(FileFolder::Documents, doc(QStringLiteral("a.qorlix")));
        rememberFolderOf(FileFolder::Pictures, doc(QStringLiteral("a.jpg")));
        rememberFolderOf(FileFolder::Pdf, doc(QStringLiteral("a.pdf")));
        QVERIFY(!configWritten());
        qunsetenv("QORLITH_NO_RECENT");
        rememberFolderOf(FileFolder::Documents, doc(QStringLiteral("a.qorlix")));
        QCOMPARE(startFolder(FileFolder::Documents), doc(QString()).chopped(1));
        qputenv("QORLITH_NO_RECENT", "1");
        // The docs folder is still stored from the step before, yet the desktop's folder is
        // proposed.
        QCOMPARE(startFolder(FileFolder::Documents),
                 QDir::toNativeSeparators(sandbox->path(QStringLiteral("Documents"))));
    }

    // Whether a program records at all, by the environment and the desktop's privacy setting.
    // Each case runs in a child process: GLib reads its settings sources once per process.
    void optOut_data() {
        // Written as NAME=value and added to the child's environment; empty adds nothing.
        QTest::addColumn<QString>("environment");
        QTest::addColumn<int>("desktopSetting"); // -1 no schema installed, 0 off, 1 on
        QTest::addColumn<bool>("recorded");
        QTest::newRow("desktop remembers") << "" << 1 << true;
        QTest::newRow("desktop forgets") << "" << 0 << false;
        QTest::newRow("no desktop schema") << "" << -1 << true;
        // The desktop allows recording here, so the variable alone turns it off.
        QTest::newRow("QORLITH_NO_RECENT") << "QORLITH_NO_RECENT=1" << 1 << false;
        // The variable counts as set even with no value.
        QTest::newRow("QORLITH_NO_RECENT empty") << "QORLITH_NO_RECENT=" << -1 << false;
    }
    void optOut() {
        QFETCH(QString, environment);
        QFETCH(int, desktopSetting);
        QFETCH(bool, recorded);
        if (QStandardPaths::findExecutable(QStringLiteral("glib-compile-schemas")).isEmpty())
            QSKIP("glib-compile-schemas is not installed (scripts/install-deps.sh installs it)");
        // The child starts from this process's environment. main() makes no sandbox in a helper,
        // so this is how the child comes to write to the lists read below.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        const QString schemas = sandbox->path(QStringLiteral("schemas"));
        // Schemas compiled for an earlier row must not be found by this one.
        QDir(schemas).removeRecursively();
        if (desktopSetting >= 0) {
            installPrivacySetting(schemas, desktopSetting == 1);
            env.insert(QStringLiteral("GSETTINGS_SCHEMA_DIR"), schemas);
            env.insert(QStringLiteral("GSETTINGS_BACKEND"), QStringLiteral("keyfile"));
        } else {
            // No schema anywhere: the system's folders are out of sight.
            env.remove(QStringLiteral("GSETTINGS_SCHEMA_DIR"));
            // Pointed at a folder that isn't there and not just removed, as an unset XDG_DATA_DIRS
            // falls back to the system's default folders.
            env.insert(QStringLiteral("XDG_DATA_DIRS"), sandbox->path(QStringLiteral("none")));
        }
        // Split at the first equals sign: "QORLITH_NO_RECENT=" gives the name and an empty value,
        // so the variable is set but empty.
        if (!environment.isEmpty())
            env.insert(environment.section(QLatin1Char('='), 0, 0),
                       environment.section(QLatin1Char('='), 1));
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--record"), doc(QStringLiteral("a.qorlix"))});
        // There is no separate wait for the start, so this check also catches a child that could
        // not be started.
        QVERIFY(child.waitForFinished(30000));
        // Comes before the exit code, which means nothing after a crash.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        QCOMPARE(listedNames(), recorded ? QStringList{"a.qorlix"} : QStringList{});
        QCOMPARE(rememberedFolder(FileFolder::Documents),
                 recorded ? doc(QString()).chopped(1) : QString());
        QCOMPARE(RecentSandbox::desktopUris().size(), recorded ? 1 : 0);
        // Not even an empty desktop list may be left behind when recording is off.
        if (!recorded)
            QVERIFY(!QFileInfo::exists(desktopRecentFilePath()));
    }

    // Two programs adding documents at the same moment lose none of them, in either list.
    void twoProcessesAtOnce() {
        const QString go = sandbox->path(QStringLiteral("go"));
        // A file left from before would let the first helper begin while the second is still being
        // started.
        QFile::remove(go);
        QStringList expected;
        QProcess children[2];
        for (int c = 0; c < 2; ++c) {
            QStringList args{QStringLiteral("--add-many"), go};
            for (int i = 0; i < 4; ++i) {
                // Names run from p0-0 to p1-3, eight in all. That stays under the list's cap of
                // nine, so a missing document means a lost update and not one pushed out by the
                // cap.
                args << doc(QStringLiteral("p%1-%2.qorlix").arg(c).arg(i));
                expected << args.last();
            }
            children[c].setProcessChannelMode(QProcess::ForwardedErrorChannel);
            children[c].start(QCoreApplication::applicationFilePath(), args);
            QVERIFY(children[c].waitForStarted());
        }
        // Written only once both processes have started, so that their additions overlap.
        QVERIFY(test::writeAll(go, "go"));
        for (QProcess& child : children) {
            QVERIFY(child.waitForFinished(60000));
            QCOMPARE(child.exitCode(), 0);
        }
        const QStringList listed = recentDocuments();
        // Compared as sets, since how the two helpers' additions interleave differs from run to
        // run.
        QCOMPARE(QSet<QString>(listed.begin(), listed.end()),
                 QSet<QString>(expected.begin(), expected.end()));
        QStringList uris;
        for (const QString& path : expected)
            uris << RecentSandbox::uriOf(path);
        const QStringList desktop = RecentSandbox::desktopUris();
        QCOMPARE(QSet<QString>(desktop.begin(), desktop.end()),
                 QSet<QString>(uris.begin(), uris.end()));
        // Each document was recorded once, by its own helper.
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        for (const QString& path : expected)
            QCOMPARE(RecentSandbox::desktopUseCount(path, program), 1);
    }

    // The menu's texts, tooltips and state, and what its entries do.
    void menu() {
        // Declared before the menu, whose callback holds a reference to it, so that it outlives
        // the menu.
        QStringList opened;
        RecentDocumentsMenu menu([&](const QString& path) { opened << path; });
        QCOMPARE(menu.title(), QStringLiteral("Последние документы"));
        QVERIFY(!menu.isEnabled());
        QVERIFY(!menu.menuAction()->isEnabled());
        QVERIFY(menu.entryActions().isEmpty());
        QCOMPARE(menu.clearAction()->text(), QStringLiteral("Очистить список"));

        // Each odd name is special somewhere in a menu: an ampersand marks a shortcut letter, a
        // tag could turn a tooltip into rich text, and a tab splits off the shortcut column.
        const QStringList names{"a.qorlix", "R&D.qorlix", "<i>x.qorlix", "tab\there.qorlix"};
        for (const QString& name : names)
            addRecentDocument(doc(name));
        menu.refresh(); // the list may have changed since: it is read again
        QVERIFY(menu.isEnabled());
        QVERIFY(menu.menuAction()->isEnabled());
        const QList<QAction*> entries = menu.entryActions();
        QStringList texts, tips, paths;
        for (const QAction* entry : entries) {
            texts << entry->text();
            tips << entry->toolTip();
            paths << entry->data().toString();
        }
        // The newest comes first, so the names appear in reverse. The single ampersand before the
        // number makes the digit the shortcut key; the one in R&D is doubled to show as itself,
        // and the tab becomes a space.
        QCOMPARE(texts, (QStringList{"&1 tab here.qorlix", "&2 <i>x.qorlix", "&3 R&&D.qorlix",
                                     "&4 a.qorlix"}));
        // Unlike the texts, the stored paths are unaltered, tab and ampersand included.
        QCOMPARE(paths, (QStringList{doc(names[3]), doc(names[2]), doc(names[1]), doc(names[0])}));
        QCOMPARE(tips[3], doc(names[0]));
        // A path that looks like markup is shown as it is.
        QVERIFY(tips[1].contains(doc(names[2]).toHtmlEscaped()));
        // The four entries take positions 0 to 3, so the separator is at 4, with the clear action
        // after it.
        QVERIFY(menu.actions().at(entries.size())->isSeparator());
        QCOMPARE(menu.actions().last(), menu.clearAction());

        // The third entry is R&D.qorlix. The callback must get its real path, not the text with
        // the doubled ampersand.
        entries[2]->trigger();
        QCOMPARE(opened, QStringList{doc(names[1])});

        menu.clearAction()->trigger();
        QCOMPARE(recentDocuments(), QStringList());
        // refresh() isn't called here: the clear action itself has to bring the menu up to date.
        QVERIFY(!menu.isEnabled());
        QVERIFY(menu.entryActions().isEmpty());
    }

    // Nine entries numbered 1 to 9.
    void menuNumbers() {
        // One more than the cap, so n1 drops out and the entries run from n10 to n2.
        for (int i = 1; i <= 10; ++i)
            addRecentDocument(doc(QStringLiteral("n%1.qorlix").arg(i)));
        // Built after the documents were added; the constructor reads the list, so no refresh() is
        // needed.
        RecentDocumentsMenu menu([](const QString&) {});
        const QList<QAction*> entries = menu.entryActions();
        QCOMPARE(entries.size(), 9);
        QCOMPARE(entries.first()->text(), QStringLiteral("&1 n10.qorlix"));
        QCOMPARE(entries.last()->text(), QStringLiteral("&9 n2.qorlix"));
    }
};

int main(int argc, char** argv) {
    // Decided from the raw arguments, before any sandbox or application object exists. A helper
    // must use its parent's folders and not a sandbox of its own, and it needs no GUI application.
    if (argc > 1 && (qstrcmp(argv[1], "--record") == 0 || qstrcmp(argv[1], "--add-many") == 0)) {
        QCoreApplication app(argc, argv);
        return runHelper(QCoreApplication::arguments());
    }
    // Being declared first, it is also destroyed last, after the test object and the application,
    // so the global pointer stays valid for the whole run.
    RecentSandbox home; // before the application object: Qt and GLib read the folders once
    sandbox = &home;
    QApplication app(argc, argv);
    TestRecentDocuments test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recentdocuments.moc"
