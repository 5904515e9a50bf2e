// The freedesktop back end for real, in temporary data and configuration folders, checked with the
// system's own tools; and a document opened through the desktop's opener after registration.
#include "core/coreUnit.h"
#include "register/shellUnit.h"
#include "register/xdgclassesroot.h"
#include "tests/register/childprocesses.h"
#include "tests/support/documentbytes.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/scriptedinteraction.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QIcon>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace qorlith;
using namespace qorlith::test;

namespace {

const QString kType = QStringLiteral("application/x-qorlith");
const QString kIconFile = QStringLiteral("icons/hicolor/32x32/mimetypes/application-x-qorlith.png");

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes, bool executable = false) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    return !executable || f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// Every file under `folder`, by relative path, with its contents.
QMap<QString, QByteArray> snapshot(const QString& folder) {
    QMap<QString, QByteArray> files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(folder).relativeFilePath(path), readAll(path));
    }
    return files;
}

QString firstLine(const QString& text) {
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

} // namespace

class TestRegisterXdg : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> tmp;
    QString dataHome, configHome, binDir, viewer, document;

    // A folder named `name` holding the viewer, a stand-in designer and the Data folder, and a
    // document whose path holds a space.
    void makeExecutablesFolder(const QString& name) {
        binDir = tmp->filePath(name);
        QVERIFY(QDir().mkpath(binDir + QLatin1String("/Data")));
        QVERIFY(writeAll(binDir + QLatin1String("/Data/template.jpg"), makeJpeg(8, 8)));
        viewer = binDir + QLatin1String("/qorlithShow");
        QVERIFY(QFile::copy(QStringLiteral(QORLITH_VIEWER), viewer));
        // Desktop tools ignore an entry whose program is missing; the designer is never started
        // here.
        QVERIFY(writeAll(binDir + QLatin1String("/qorlithStudio"), "#!/bin/sh\nexit 0\n", true));
        setDataFolderForTesting(binDir + QLatin1String("/Data"));
        document = tmp->filePath(QStringLiteral("my slides.qorlix"));
        QVERIFY(SaveDocument(document));
    }

    bool registerNow(ScriptedInteraction& ui) {
        ui.answerMessage(MsgAnswer::Ok);
        return RegisterFileType(*platformWriter(), (binDir + QLatin1Char('/')).toStdWString());
    }

    static void requireTool(const QString& tool) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            QSKIP(qPrintable(
                tool + QLatin1String(" is not installed (scripts/install-deps.sh installs it)")));
    }

private slots:
    void initTestCase() { adoptOrphans(); }

    void init() {
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
        dataHome = tmp->filePath(QStringLiteral("data"));
        configHome = tmp->filePath(QStringLiteral("config"));
        // The back end and every tool started from here use these folders, never the real ones.
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());
        qputenv("HOME", tmp->path().toLocal8Bit());
        qputenv("GIO_USE_VFS", "local");
        qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    }

    void cleanup() {
        endChildren();
        QCOMPARE(QApplication::topLevelWidgets().size(), 0);
        tmp.reset();
    }

    void desktopToolsKnowTheType() {
        for (const char* tool : {"gio", "xdg-mime", "mimetype", "desktop-file-validate",
                                 "update-mime-database", "update-desktop-database"})
            requireTool(QString::fromLatin1(tool));
        makeExecutablesFolder(QStringLiteral("Qorlith Slides"));
        ScriptedInteraction ui;
        QVERIFY(registerNow(ui));
        QCOMPARE(ui.calls.size(), 1);
        QCOMPARE(ui.calls.first().message.text,
                 QStringLiteral("Регистрация файлов *.qorlix в Linux успешно завершена!"));
        QCOMPARE(ui.calls.first().message.caption, QStringLiteral("Регистрация"));
        QCOMPARE(ui.calls.first().message.icon, MsgIcon::Information);

        // The document's type, from shared-mime-info's database as three readers see it.
        const ToolResult gioType =
            runTool(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"),
                                            QStringLiteral("standard::content-type"), document});
        QVERIFY2(gioType.output.contains(QLatin1String("standard::content-type: ") + kType),
                 qPrintable(gioType.output));
        QCOMPARE(firstLine(runTool(QStringLiteral("xdg-mime"),
                                   {QStringLiteral("query"), QStringLiteral("filetype"), document})
                               .output),
                 kType);
        QCOMPARE(
            firstLine(runTool(QStringLiteral("mimetype"), {QStringLiteral("-b"), document}).output),
            kType);

        // The viewer opens it by default; the designer is among its handlers.
        const ToolResult handlers = runTool(QStringLiteral("gio"), {QStringLiteral("mime"), kType});
        QVERIFY2(
            handlers.output.contains(
                QStringLiteral("Default application for “%1”: qorlithShow.desktop").arg(kType)),
            qPrintable(handlers.output));
        const QString registered =
            handlers.output.section(QLatin1String("Registered applications:"), 1)
                .section(QLatin1String("Recommended applications:"), 0, 0);
        QVERIFY2(registered.contains(QLatin1String("qorlithStudio.desktop")),
                 qPrintable(handlers.output));
        QCOMPARE(firstLine(runTool(QStringLiteral("xdg-mime"),
                                   {QStringLiteral("query"), QStringLiteral("default"), kType})
                               .output),
                 QStringLiteral("qorlithShow.desktop"));

        for (const char* entry : {"qorlithShow.desktop", "qorlithStudio.desktop"}) {
            const ToolResult valid =
                runTool(QStringLiteral("desktop-file-validate"),
                        {dataHome + QLatin1String("/applications/") + QLatin1String(entry)});
            QVERIFY2(valid.exitCode == 0 && valid.output.isEmpty(), qPrintable(valid.output));
        }

        // The viewer's icon, found by the type's icon name in the icon theme.
        QCOMPARE(readAll(dataHome + QLatin1Char('/') + kIconFile),
                 readAll(QStringLiteral(":/register/qorlithShow.png")));
        const ToolResult icons =
            runTool(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"),
                                            QStringLiteral("standard::icon"), document});
        QVERIFY2(icons.output.contains(QLatin1String("application-x-qorlith")),
                 qPrintable(icons.output));
        QIcon::setThemeSearchPaths(
            {dataHome + QLatin1String("/icons"), QStringLiteral("/usr/share/icons")});
        QIcon::setThemeName(QStringLiteral("hicolor"));
        QVERIFY(!QIcon::fromTheme(QStringLiteral("application-x-qorlith")).isNull());
    }

    void secondRunLeavesTheSameFiles() {
        makeExecutablesFolder(QStringLiteral("Qorlith Slides"));
        ScriptedInteraction ui;
        QVERIFY(registerNow(ui));
        const auto first = snapshot(tmp->path());
        QVERIFY(registerNow(ui));
        QCOMPARE(ui.calls.size(), 2);
        QCOMPARE(ui.calls.last().message.caption, QStringLiteral("Регистрация"));
        const auto second = snapshot(tmp->path());
        QCOMPARE(second.keys(), first.keys());
        for (const QString& file : first.keys())
            QVERIFY2(second[file] == first[file], qPrintable(file));
    }

    // A folder that cannot be written: root may write anywhere, so a plain file stands where a
    // folder must be created, or a folder where a file must be replaced.
    void failedRowStopsTheRest_data() {
        QTest::addColumn<QString>("blocker");
        QTest::addColumn<bool>("blockerIsFolder");
        QTest::addColumn<QStringList>("written");
        QTest::addColumn<QStringList>("absent");
        const QString package = QStringLiteral("data/mime/packages/qorlith.xml");
        const QString viewerEntry = QStringLiteral("data/applications/qorlithShow.desktop");
        const QString designerEntry = QStringLiteral("data/applications/qorlithStudio.desktop");
        const QString list = QStringLiteral("config/mimeapps.list");
        const QString icon = QLatin1String("data/") + kIconFile;
        QTest::newRow("type") << "data/mime" << false << QStringList{}
                              << QStringList{viewerEntry, designerEntry, list, icon};
        QTest::newRow("viewer") << "data/applications" << false << QStringList{package}
                                << QStringList{list, icon};
        QTest::newRow("designer") << "data/applications/qorlithStudio.desktop/x" << true
                                  << QStringList{package, viewerEntry, list} << QStringList{icon};
        QTest::newRow("icon") << "data/icons" << false
                              << QStringList{package, viewerEntry, designerEntry, list}
                              << QStringList{};
    }
    void failedRowStopsTheRest() {
        QFETCH(QString, blocker);
        QFETCH(bool, blockerIsFolder);
        QFETCH(QStringList, written);
        QFETCH(QStringList, absent);
        makeExecutablesFolder(QStringLiteral("Qorlith Slides"));
        const QString blockerPath = tmp->filePath(blocker);
        QVERIFY(QDir().mkpath(QFileInfo(blockerPath).absolutePath()));
        QVERIFY(blockerIsFolder ? QDir().mkpath(blockerPath)
                                : writeAll(blockerPath, "not a folder"));

        ScriptedInteraction ui;
        QVERIFY(!registerNow(ui));
        QCOMPARE(ui.calls.size(), 1);
        QCOMPARE(
            ui.calls.first().message.text,
            QStringLiteral("Не удалось зарегистрировать файлы слайдов в Linux.\r\n"
                           "Возможно у вас недостаточно прав для записи информации в реестр.\r\n"
                           "Попробуйте обратиться к администратору."));
        QCOMPARE(ui.calls.first().message.caption, QStringLiteral("Ошибка"));
        QCOMPARE(ui.calls.first().message.icon, MsgIcon::Error);
        for (const QString& file : written)
            QVERIFY2(QFileInfo(tmp->filePath(file)).isFile(), qPrintable(file));
        for (const QString& file : absent)
            QVERIFY2(!QFileInfo::exists(tmp->filePath(file)), qPrintable(file));
        // Only a written designer entry may be added as a handler.
        const QByteArray list = readAll(tmp->filePath(QStringLiteral("config/mimeapps.list")));
        QCOMPARE(list.contains("qorlithStudio.desktop"),
                 written.contains(QStringLiteral("data/applications/qorlithStudio.desktop")));
    }

    // Folder names the desktop entry must quote for the opener to pass the right path.
    void documentOpensInViewer_data() {
        QTest::addColumn<QString>("folder");
        QTest::newRow("space") << "Qorlith Slides";
        // No '%': GLib looks for the program before undoing the "%%" escape and misses it.
        QTest::newRow("shell characters") << "Qorlith $HOME \"q\" `x` a\\b 'c'";
    }
    void documentOpensInViewer() {
        QFETCH(QString, folder);
        requireTool(QStringLiteral("gio"));
        makeExecutablesFolder(folder);
        ScriptedInteraction ui;
        QVERIFY(registerNow(ui));

        const QString outputFile = tmp->filePath(QStringLiteral("opener output"));
        const ToolResult open =
            runTool(QStringLiteral("gio"), {QStringLiteral("open"), document}, outputFile);
        QVERIFY2(open.exitCode == 0, qPrintable(open.output));
        // gio starts the viewer detached, so it becomes this process's child. It runs until it is
        // ended in cleanup(): seeing it run on the document is the point, and an early end is
        // reported as soon as it happens.
        QDeadlineTimer patience(30000);
        pid_t running = 0;
        std::optional<int> ended;
        while (!(running = findProcess(viewer, document)) &&
               !(ended = reapEnded(QFileInfo(viewer).fileName())) && !patience.hasExpired())
            QTest::qWait(20);
        if (running)
            return;
        // What the viewer wrote follows gio's own output in the same file.
        const QString viewerOutput = QString::fromUtf8(readAll(outputFile)).mid(open.output.size());
        QFAIL(qPrintable(
            (ended ? QStringLiteral("The viewer ended at once: %1.").arg(describeWaitStatus(*ended))
                   : QStringLiteral("No viewer ran on the document within 30 s.")) +
            QStringLiteral("\nThe viewer wrote:\n%1\ngio open wrote:\n%2\n"
                           "Programs started:\n%3")
                .arg(viewerOutput, open.output, describeChildren())));
    }

    // The thumbnailer beside the viewer is registered only where a file manager's sandbox sees it
    // (the system's folders; here the temporary folder stands in for them), and its Exec line,
    // filled in as a file manager fills it in, makes the document's thumbnail.
    void thumbnailerEntry_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("visible");
        QTest::newRow("in a system folder") << "Qorlith's 100% Slides" << true;
        QTest::newRow("in a build folder") << "Qorlith Slides" << false;
    }
    void thumbnailerEntry() {
        QFETCH(QString, folder);
        QFETCH(bool, visible);
        makeExecutablesFolder(folder);
        const QString program = binDir + QLatin1String("/qorlith-thumbnailer");
        QVERIFY(QFile::copy(QStringLiteral(QORLITH_THUMBNAILER), program));
        reg::XdgFolders folders = reg::XdgFolders::fromEnvironment();
        if (visible)
            folders.sandboxRoots = {QDir(tmp->path()).canonicalPath()};
        reg::XdgClassesRootWriter writer(folders,
                                         readAll(QStringLiteral(":/register/qorlithShow.png")));
        ScriptedInteraction ui;
        ui.answerMessage(MsgAnswer::Ok);
        QVERIFY(RegisterFileType(writer, (binDir + QLatin1Char('/')).toStdWString()));
        const QString entryPath = dataHome + QLatin1String("/thumbnailers/qorlix.thumbnailer");
        if (!visible) {
            QVERIFY(!QFileInfo::exists(entryPath));
            return;
        }
        const QByteArray entryText = readAll(entryPath);
        QVERIFY(entryText.startsWith("[Thumbnailer Entry]\n"));
        // A key's value with the string escapes of key files undone.
        const auto value = [&](const QByteArray& key) {
            for (const QByteArray& line : entryText.split('\n'))
                if (line.startsWith(key + '='))
                    return QString::fromUtf8(line.mid(key.size() + 1))
                        .replace(QLatin1String("\\\\"), QLatin1String("\\"));
            return QString();
        };
        QCOMPARE(value("TryExec"), QFileInfo(program).canonicalFilePath());
        QCOMPARE(value("MimeType"), kType + QLatin1Char(';'));
        // Fields filled in, each value quoted for the shell, "%%" made "%", then split as a shell
        // splits words.
        const QString exec = value("Exec");
        const QString doc = tmp->filePath(QStringLiteral("photo 'album'.qorlix"));
        const QString png = tmp->filePath(QStringLiteral("thumb nail.png"));
        QVERIFY(writeAll(
            doc, documentFile({"A"}, {{{ikPicture, "P", 0}}}, {makeJpeg(200, 100, Qt::blue)})));
        const auto quoted = [](QString value) {
            return QLatin1Char('\'') + value.replace(QLatin1Char('\''), QLatin1String("'\\''")) +
                   QLatin1Char('\'');
        };
        QString command;
        for (qsizetype i = 0; i < exec.size(); ++i) {
            if (exec[i] != QLatin1Char('%') || i + 1 == exec.size()) {
                command += exec[i];
                continue;
            }
            const QChar field = exec[++i];
            command += field == QLatin1Char('s')   ? QStringLiteral("128")
                       : field == QLatin1Char('i') ? quoted(doc)
                       : field == QLatin1Char('o') ? quoted(png)
                                                   : QString(field);
        }
        const ToolResult run = runTool(QStringLiteral("sh"), {QStringLiteral("-c"), command});
        QVERIFY2(run.exitCode == 0, qPrintable(command + QLatin1Char('\n') + run.output));
        const QImage image(png);
        QCOMPARE(image.size(), QSize(128, 64));
        const QColor centre = image.pixelColor(64, 32);
        QVERIFY2(centre.blue() > 200 && centre.red() < 50 && centre.green() < 50,
                 qPrintable(centre.name()));
    }
};

QTEST_MAIN(TestRegisterXdg)
#include "tst_register_xdg.moc"
