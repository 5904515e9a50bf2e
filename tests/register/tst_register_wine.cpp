// The Windows back end for real: cross-compiled with MinGW-w64, run under Wine in a temporary
// prefix, and Wine's registry read back with its own reg tool.
#include "tests/register/childprocesses.h"

#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace qorlith::test;

namespace {

QString findProgram(const QString& name) {
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    // Debian keeps Wine's programs out of the search path.
    const QString wineLib = QStringLiteral("/usr/lib/wine/") + name;
    return QFileInfo(wineLib).isExecutable() ? wineLib : QString();
}

// The default value of the one key in a file written by "reg export", undoing its escapes; empty
// when the key has no default string value.
std::optional<QString> exportedDefault(const QByteArray& utf16) {
    QString text =
        QString::fromUtf16(reinterpret_cast<const char16_t*>(utf16.constData()), utf16.size() / 2);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    for (const QString& line : text.split(QStringLiteral("\r\n"))) {
        if (!line.startsWith(QLatin1String("@=\"")) || !line.endsWith(QLatin1Char('"')))
            continue;
        QString value;
        const QString quoted = line.mid(3, line.size() - 4);
        for (qsizetype i = 0; i < quoted.size(); ++i) {
            if (quoted[i] == QLatin1Char('\\') && i + 1 < quoted.size())
                ++i;
            value += quoted[i];
        }
        return value;
    }
    return std::nullopt;
}

} // namespace

class TestRegisterWine : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString compiler, wine, wineserver;

    QString winePath(const QString& unixPath) const {
        return QLatin1String("Z:") + QString(unixPath).replace(QLatin1Char('/'), QLatin1Char('\\'));
    }

private slots:
    void initTestCase() {
        compiler = findProgram(QStringLiteral("x86_64-w64-mingw32-g++"));
        wine = findProgram(QStringLiteral("wine64"));
        wineserver = findProgram(QStringLiteral("wineserver"));
        if (compiler.isEmpty())
            QSKIP("The MinGW-w64 cross compiler x86_64-w64-mingw32-g++ is not installed "
                  "(package g++-mingw-w64-x86-64, installed by scripts/install-deps.sh)");
        if (wine.isEmpty() || wineserver.isEmpty())
            QSKIP("Wine (wine64 and wineserver) is not installed (package wine64, installed by "
                  "scripts/install-deps.sh)");
        QVERIFY(tmp.isValid());
        adoptOrphans();
        // Wine and everything it starts stay inside the temporary folder.
        const QString root = QFileInfo(tmp.path()).canonicalFilePath();
        qputenv("WINEPREFIX", (root + QLatin1String("/prefix")).toLocal8Bit());
        qputenv("WINEDEBUG", "-all");
        qputenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winemenubuilder.exe=d");
        qputenv("HOME", root.toLocal8Bit());
        qputenv("XDG_DATA_HOME", (root + QLatin1String("/data")).toLocal8Bit());
        qputenv("XDG_CONFIG_HOME", (root + QLatin1String("/config")).toLocal8Bit());
        qunsetenv("DISPLAY");
        qunsetenv("WAYLAND_DISPLAY");
    }

    void cleanupTestCase() {
        if (!wineserver.isEmpty() && tmp.isValid())
            runTool(wineserver, {QStringLiteral("-k")});
        endChildren();
    }

    void valuesReachTheRegistry() {
        const QString source = QStringLiteral(QORLITH_SOURCE_TREE);
        // The executables' folder holds a space and letters outside ASCII.
        const QString folder =
            QFileInfo(tmp.path()).canonicalFilePath() + QStringLiteral("/Слайды Qorlith");
        QVERIFY(QDir().mkpath(folder));
        const QString program = folder + QLatin1String("/Shell.exe");
        // The program carries Shell's version information, as the real one does.
        const QString resources = tmp.filePath(QStringLiteral("Shell.res.o"));
        const QString windres = findProgram(QStringLiteral("x86_64-w64-mingw32-windres"));
        QVERIFY2(!windres.isEmpty(), "x86_64-w64-mingw32-windres is missing beside the compiler");
        const ToolResult compiled = runTool(windres, {source + QLatin1String("/register/Shell.rc"),
                                                      QStringLiteral("-o"), resources});
        QVERIFY2(compiled.exitCode == 0, qPrintable(compiled.output));
        const ToolResult built =
            runTool(compiler, {QStringLiteral("-std=c++20"), QStringLiteral("-Wall"),
                               QStringLiteral("-Wextra"), QStringLiteral("-Werror"),
                               QStringLiteral("-static"), QStringLiteral("-I") + source,
                               source + QLatin1String("/tests/register/wincheck.cpp"),
                               source + QLatin1String("/register/registration.cpp"),
                               source + QLatin1String("/register/winclassesroot.cpp"), resources,
                               QStringLiteral("-ladvapi32"), QStringLiteral("-lshell32"),
                               QStringLiteral("-o"), program});
        QVERIFY2(built.exitCode == 0, qPrintable(built.output));

        // One Wine server serves the whole test: by default it ends a few seconds after its last
        // program, and on a busy machine a program started just then cannot reach it. The prefix
        // is made in full before anything runs in it.
        QVERIFY(QDir().mkpath(QString::fromLocal8Bit(qgetenv("WINEPREFIX"))));
        QCOMPARE(runTool(wineserver, {QStringLiteral("-p")}).exitCode, 0);
        const ToolResult booted = runTool(wine, {QStringLiteral("wineboot"), QStringLiteral("-i")});
        QVERIFY2(booted.exitCode == 0, qPrintable(booted.output));

        // Twice: the second run overwrites the values with the same ones.
        for (int run = 1; run <= 2; ++run) {
            const ToolResult registered = runTool(wine, {program});
            QVERIFY2(registered.exitCode == 0, qPrintable(QStringLiteral("run %1: exit %2\n%3")
                                                              .arg(run)
                                                              .arg(registered.exitCode)
                                                              .arg(registered.output)));
        }

        const QString dir = winePath(folder) + QLatin1Char('\\');
        const QList<std::pair<QString, QString>> expected = {
            {QStringLiteral(".qorlix"), QStringLiteral("Qorlith_File")},
            {QStringLiteral("Qorlith_File\\shell\\Open\\command"),
             QLatin1Char('"') + dir + QLatin1String("qorlithShow.exe\" \"%1\"")},
            {QStringLiteral("Qorlith_File\\shell\\Edit\\command"),
             QLatin1Char('"') + dir + QLatin1String("qorlithStudio.exe\" \"%1\"")},
            {QStringLiteral("Qorlith_File\\DefaultIcon"),
             dir + QLatin1String("qorlithShow.exe, 0")},
        };
        const QString exported = tmp.filePath(QStringLiteral("key.reg"));
        for (const auto& [key, value] : expected) {
            QFile::remove(exported);
            const ToolResult read = runTool(wine, {QStringLiteral("reg"), QStringLiteral("export"),
                                                   QLatin1String("HKEY_CLASSES_ROOT\\") + key,
                                                   exported, QStringLiteral("/y")});
            QVERIFY2(read.exitCode == 0, qPrintable(key + QLatin1Char('\n') + read.output));
            QFile file(exported);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // A REG_SZ default value is exported as @="..."; other types have another form.
            const std::optional<QString> actual = exportedDefault(file.readAll());
            QVERIFY2(actual.has_value(), qPrintable(key));
            QCOMPARE(*actual, value);
        }
    }
};

QTEST_GUILESS_MAIN(TestRegisterWine)
#include "tst_register_wine.moc"
