// The source checks run over small trees made here: what counts as a production source, where
// the limits of a function's and a file's lines lie, and which includes close a cycle.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Files of a tree by their path from its root.
using Files = QMap<QString, QByteArray>;

// What one run of the checker script gave. An exitCode of -1 means it did not finish or crashed;
// the tests expect 0, 1 or 2, so such a run cannot pass for a result.
struct Run {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Files go out in the order of their paths, so "../system/old.h" is written before "core/a.cpp",
// when root itself may not exist yet. Parent folders are made on the way. The first failure
// returns false and leaves the files already written.
bool writeTree(const QString& root, const Files& files) {
    for (auto it = files.cbegin(); it != files.cend(); ++it) {
        // cleanPath resolves ".." in the text alone: base/tree/../system/old.h becomes
        // base/system/old.h, whether or not base/tree exists.
        const QString path = QDir::cleanPath(root + QLatin1Char('/') + it.key());
        QFile file(path);
        // The byte count reveals a failed or short write; an empty file writes 0 of 0 bytes and
        // passes. The file closes at the end of each turn, so its buffered bytes are out before
        // the checker starts.
        if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) ||
            file.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

// A compile database naming every .cpp of the tree but those `leftOut`; "third" is an ordinary
// include directory, "../system" beside the tree a system one.
bool writeDatabase(const QString& root, const Files& files, const QStringList& leftOut = {}) {
    QJsonArray entries;
    for (const QString& path : files.keys()) {
        if (!path.endsWith(QLatin1String(".cpp")) || leftOut.contains(path))
            continue;
        // With these folders "ui/long.h" resolves from root, "big.h" from root/third and <old.h>
        // from the system folder. The C++20 flag matters too: the rows that name a variable
        // requires depend on that word being a keyword.
        const QStringList arguments{
            QStringLiteral("c++"),       QStringLiteral("-std=c++20"),
            QStringLiteral("-I") + root, QStringLiteral("-I") + root + QStringLiteral("/third"),
            QStringLiteral("-isystem"),  root + QStringLiteral("/../system"),
            QStringLiteral("-c"),        root + QLatin1Char('/') + path};
        entries.append(
            QJsonObject{{QStringLiteral("directory"), root},
                        {QStringLiteral("file"), root + QLatin1Char('/') + path},
                        {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)}});
    }
    // QFile creates no folders, so writeTree must have made root before this.
    QFile file(root + QStringLiteral("/compile_commands.json"));
    return file.open(QIODevice::WriteOnly) && file.write(QJsonDocument(entries).toJson()) > 0;
}

// Runs the checker to its end, with `check` (the name of a check and its own arguments) after the
// common --root. Both macros must be string literals, since QStringLiteral joins a prefix to them.
Run runCheck(const QString& root, const QStringList& check) {
    QProcess process;
    process.start(
        QStringLiteral(QORLITH_PYTHON),
        QStringList{QStringLiteral(QORLITH_SOURCE_CHECKS), QStringLiteral("--root"), root} + check);
    Run run;
    // False after two minutes, but also when the interpreter could not be started; both leave the
    // -1 of a new Run.
    if (!process.waitForFinished(120000)) {
        process.kill();
        // The killed process is waited for, so that QProcess is not destroyed while it still runs.
        process.waitForFinished();
        return run;
    }
    // After a crash exitCode() means nothing, so it is replaced by -1.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.output = process.readAllStandardOutput();
    run.errors = process.readAllStandardError();
    return run;
}

// `count` lines, each ending in a newline unless `lastEnds` is false.
QByteArray lines(int count, bool lastEnds = true) {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += "// line\n";
    // Only the newline goes, not the line: lines(401, false) holds 400 newlines and still 401
    // lines.
    if (!lastEnds)
        text.chop(1);
    return text;
}

// A function whose closing brace stands `length` lines below its name, the length clang-tidy
// measures.
QByteArray function(const QByteArray& name, int length, const QByteArray& prefix = {}) {
    // The text has length + 1 lines: two here, length - 3 from the loop, two at the end. For 60
    // that is 2 + 57 + 2 = 61, the brace 60 below the name. The least length is 3, where the loop
    // adds nothing. A prefix ending in a newline moves the name down; "inline " stays on its line.
    QByteArray text = prefix + "int " + name + "() {\n    int n = 0;\n";
    for (int i = 3; i < length; ++i)
        text += "    n += 1;\n";
    return text + "    return n;\n}\n";
}

// The quoted form, the one the include-cycles rows expect to be followed.
QByteArray include(const QByteArray& path) {
    return "#include \"" + path + "\"\n";
}

// The angle form, which reaches the -isystem folder of writeDatabase or the compiler's own
// headers.
QByteArray systemInclude(const QByteArray& path) {
    return "#include <" + path + ">\n";
}

// Either name on PATH will do; findExecutable gives an empty string for a program it does not
// find.
bool haveClangTidy() {
    return !QStandardPaths::findExecutable(QStringLiteral("clang-tidy-14")).isEmpty() ||
           !QStandardPaths::findExecutable(QStringLiteral("clang-tidy")).isEmpty();
}

// Needed just for the rows of functionSize that leave a source out of the database.
bool haveCrossCompiler() {
    return !QStandardPaths::findExecutable(QStringLiteral("x86_64-w64-mingw32-g++")).isEmpty();
}

// A tree in a temporary folder of its own, with room beside it for system headers
// ("../system/...").
struct Tree {
    // Must stay declared before root, whose initializer reads its path. Its destructor removes the
    // tree and the system folder beside it together.
    QTemporaryDir base;
    QString root = base.path() + QStringLiteral("/tree");
};

} // namespace

// Qt Test calls each _data slot once, then the slot of the same name for each row. The slots agree
// on the exit codes: 0 for no findings, 1 for findings on standard output, 2 when function-size
// could not check everything.
class TestSourceChecks : public QObject {
    Q_OBJECT
private slots:
    void functionSize_data();
    void functionSize();
    void functionSizeCannotCheck_data();
    void functionSizeCannotCheck();
    void fileSize_data();
    void fileSize();
    void includeCycles_data();
    void includeCycles();
};

void TestSourceChecks::functionSize_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("leftOut");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");

    // The highest length allowed, although the text itself takes 61 lines.
    QTest::newRow("60 lines pass")
        << Files{{"core/a.cpp", function("sixty", 60)}} << QStringList() << 0 << QByteArray();
    // One more than the limit, the smallest length reported.
    QTest::newRow("61 lines are too many")
        << Files{{"core/a.cpp", function("longOne", 61)}} << QStringList() << 1
        << QByteArray("core/a.cpp:1: longOne has 61 lines (at most 60)\n");
    QTest::newRow("every long function, in order")
        << Files{{"core/a.cpp",
                  function("first", 70) + function("brief", 5) + function("second", 62)}}
        << QStringList() << 1
        << QByteArray("core/a.cpp:1: first has 70 lines (at most 60)\n"
                      "core/a.cpp:78: second has 62 lines (at most 60)\n");
    QTest::newRow("a production header's function once for all its sources")
        << Files{{"ui/long.h", function("inHeader", 61, "#pragma once\ninline ")},
                 {"ui/a.cpp", include("ui/long.h")},
                 {"viewer/b.cpp", include("ui/long.h")}}
        << QStringList() << 1 << QByteArray("ui/long.h:2: inHeader has 61 lines (at most 60)\n");
    QTest::newRow("nested folders are production")
        << Files{{"viewer/pages/p.cpp", function("nested", 61)}} << QStringList() << 1
        << QByteArray("viewer/pages/p.cpp:1: nested has 61 lines (at most 60)\n");
    // third is an ordinary -I folder, so being a system header does not explain the silence about
    // these 80 lines; the folder has to be judged as not production.
    QTest::newRow("headers of others are not ours")
        << Files{{"third/big.h", function("theirs", 80, "#pragma once\ninline ")},
                 {"core/a.cpp", include("big.h")}}
        << QStringList() << 0 << QByteArray();
    // All four sources are in the database. The short core/a.cpp is needed: without a production
    // source the check ends with an error and exit code 2, not 0.
    QTest::newRow("tests, benchmarks and fuzz targets are not production")
        << Files{{"tests/t.cpp", function("t", 80)},
                 {"bench/b.cpp", function("b", 80)},
                 {"fuzz/f.cpp", function("f", 80)},
                 {"core/a.cpp", function("a", 10)}}
        << QStringList() << 0 << QByteArray();
    // As qpdf's JSON.hh is under libstdc++ 12: clang 14 rejects it in C++20 only.
    QTest::newRow("a system header clang rejects in C++20: the source read as C++17")
        << Files{{"../system/old.h", "#pragma once\ninline int requires = 0;\n"},
                 {"core/a.cpp", systemInclude("old.h") + function("longOne", 61)}}
        << QStringList() << 1 << QByteArray("core/a.cpp:2: longOne has 61 lines (at most 60)\n");
    QTest::newRow("a source the build leaves out is read as Windows code")
        << Files{{"core/a.cpp", function("a", 10)},
                 {"register/w.cpp", systemInclude("windows.h") + systemInclude("string") +
                                        function("registryWrite", 61, "DWORD unused = 0;\n")}}
        << QStringList{"register/w.cpp"} << 1
        << QByteArray("register/w.cpp:4: registryWrite has 61 lines (at most 60)\n");
}

void TestSourceChecks::functionSize() {
    QFETCH(Files, files);
    QFETCH(QStringList, leftOut);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    if (!haveClangTidy())
        QSKIP("clang-tidy 14 is not installed (package clang-tidy, by scripts/install-deps.sh)");
    // Such a source is read as Windows code, which needs the headers that come with the cross
    // compiler.
    if (!leftOut.isEmpty() && !haveCrossCompiler())
        QSKIP("x86_64-w64-mingw32-g++ is not installed (package g++-mingw-w64-x86-64)");
    Tree tree;
    QVERIFY(writeTree(tree.root, files));
    // After writeTree, which creates the folder the database goes into.
    QVERIFY(writeDatabase(tree.root, files, leftOut));
    // The tree is given twice, as --root and as the argument of function-size, because
    // writeDatabase puts compile_commands.json into the root itself.
    const Run run = runCheck(tree.root, {QStringLiteral("function-size"), tree.root});
    // Checked first, so that a complaint of the checker is shown in full and not hidden behind a
    // difference in output.
    QVERIFY2(run.errors.isEmpty(), run.errors.constData());
    QCOMPARE(run.output, output);
    QCOMPARE(run.exitCode, exitCode);
}

// The errors column holds pieces to be found in standard error; output must match exactly.
void TestSourceChecks::functionSizeCannotCheck_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QStringList>("leftOut");
    QTest::addColumn<bool>("withDatabase");
    QTest::addColumn<QByteArrayList>("errors");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("a source that does not compile")
        << Files{{"core/a.cpp", include("core/missing.h")}} << QStringList() << true
        << QByteArrayList{"error: clang-tidy could not read core/a.cpp:"} << QByteArray();
    // One unreadable source must not hide the finding in core/b.cpp, nor the other unreadable one.
    // The "error: " stands before the first name, so the second piece is looked for without it.
    QTest::newRow("the others' findings are printed, every unread source named")
        << Files{{"core/a.cpp", include("core/missing.h")},
                 {"core/b.cpp", function("longOne", 61)},
                 {"ui/c.cpp", include("ui/missing.h")}}
        << QStringList() << true
        << QByteArrayList{"error: clang-tidy could not read core/a.cpp:",
                          "clang-tidy could not read ui/c.cpp:"}
        << QByteArray("core/b.cpp:1: longOne has 61 lines (at most 60)\n");
    // A declaration without a name is wrong in C++17 as in C++20, so the second reading fails too
    // and the message has to say so.
    QTest::newRow("a system header rejected as C++17 too")
        << Files{{"../system/broken.h", "#pragma once\ninline int = 0;\n"},
                 {"core/a.cpp", systemInclude("broken.h") + function("a", 10)}}
        << QStringList() << true << QByteArrayList{"read as C++17 as well"} << QByteArray();
    // As C++17 this header would compile, since requires is a keyword from C++20 on. It lies in
    // core, not in a system folder, so the failure has to stand.
    QTest::newRow("errors in our own sources are not read again as C++17")
        << Files{{"core/a.h", "#pragma once\ninline int requires = 0;\n"},
                 {"core/a.cpp", include("core/a.h") + function("a", 10)}}
        << QStringList() << true << QByteArrayList{"error: clang-tidy could not read core/a.cpp:"}
        << QByteArray();
    // Just the path is looked for in the errors, whatever the reason given with it.
    QTest::newRow("a source left out of the build that cannot be read")
        << Files{{"core/a.cpp", function("a", 10)},
                 {"register/w.cpp", include("register/missing.h")}}
        << QStringList{"register/w.cpp"} << true << QByteArrayList{"register/w.cpp"}
        << QByteArray();
    // The false keeps writeDatabase from being called.
    QTest::newRow("no compile database")
        << Files{{"core/a.cpp", function("a", 10)}} << QStringList() << false
        << QByteArrayList{"compile_commands.json is missing"} << QByteArray();
    // The database is there and has an entry, but the entry is for a test, which is not enough to
    // check.
    QTest::newRow("no production source compiled")
        << Files{{"tests/t.cpp", function("t", 10)}} << QStringList() << true
        << QByteArrayList{"compile_commands.json names no production source"} << QByteArray();
}

void TestSourceChecks::functionSizeCannotCheck() {
    QFETCH(Files, files);
    QFETCH(QStringList, leftOut);
    QFETCH(bool, withDatabase);
    QFETCH(QByteArrayList, errors);
    QFETCH(QByteArray, output);
    if (!haveClangTidy())
        QSKIP("clang-tidy 14 is not installed (package clang-tidy, by scripts/install-deps.sh)");
    Tree tree;
    QVERIFY(writeTree(tree.root, files));
    // The left side is true for the row without a database, and writeDatabase is then skipped.
    QVERIFY(!withDatabase || writeDatabase(tree.root, files, leftOut));
    const Run run = runCheck(tree.root, {QStringLiteral("function-size"), tree.root});
    // Pieces, not whole texts, because the compiler's own words and temporary paths may surround
    // them.
    for (const QByteArray& error : errors)
        QVERIFY2(run.errors.contains(error), run.errors.constData());
    QCOMPARE(run.output, output);
    // Also for the row with a finding: 2 outranks the 1 that the finding alone would give.
    QCOMPARE(run.exitCode, 2);
}

void TestSourceChecks::fileSize_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("output");

    QTest::newRow("400 lines pass") << Files{{"core/a.cpp", lines(400)}} << 0 << QByteArray();
    QTest::newRow("401 lines are too many") << Files{{"core/a.cpp", lines(401)}} << 1
                                            << QByteArray("core/a.cpp: 401 lines (at most 400)\n");
    // Here are 400 newlines; counting those alone would let the file pass.
    QTest::newRow("a last line without its newline counts")
        << Files{{"core/a.cpp", lines(401, false)}} << 1
        << QByteArray("core/a.cpp: 401 lines (at most 400)\n");
    // The report follows the paths, designer before ui, and leaves out ui/b.cpp with its 399
    // lines.
    QTest::newRow("headers and nested folders count, in order")
        << Files{{"ui/a.h", lines(402)},
                 {"designer/dialogs/d.cpp", lines(450)},
                 {"ui/b.cpp", lines(399)}}
        << 1
        << QByteArray("designer/dialogs/d.cpp: 450 lines (at most 400)\n"
                      "ui/a.h: 402 lines (at most 400)\n");
    // notes.txt lies in a production folder, so it is the ending of its name that excludes it.
    QTest::newRow("tests, benchmarks, fuzz targets and other files do not")
        << Files{{"tests/t.cpp", lines(500)},
                 {"bench/b.cpp", lines(500)},
                 {"fuzz/f.cpp", lines(500)},
                 {"core/notes.txt", lines(500)}}
        << 0 << QByteArray();
}

void TestSourceChecks::fileSize() {
    QFETCH(Files, files);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, output);
    QTemporaryDir root;
    QVERIFY(writeTree(root.path(), files));
    const Run run = runCheck(root.path(), {QStringLiteral("file-size")});
    QCOMPARE(run.output, output);
    QCOMPARE(run.exitCode, exitCode);
}

// There is no column for the exit code; includeCycles derives it from the output.
void TestSourceChecks::includeCycles_data() {
    QTest::addColumn<Files>("files");
    QTest::addColumn<QByteArray>("output");

    // core leads to layout and nothing leads back; layout/b.cpp including its own folder's header
    // adds no edge.
    QTest::newRow("one way") << Files{{"core/a.cpp", include("layout/b.h")},
                                      {"layout/b.h", {}},
                                      {"layout/b.cpp", include("layout/b.h")}}
                             << QByteArray();
    // No file includes itself in a ring here, as both headers are empty: the cycle is between
    // folders. The doubled include is counted as two, of which the first is shown and the other
    // becomes "(and 1 more)".
    QTest::newRow("two folders include each other")
        << Files{{"core/a.h", {}},
                 {"core/a.cpp", include("layout/b.h")},
                 {"layout/b.h", {}},
                 {"layout/b.cpp", include("core/a.h") + include("core/a.h")}}
        << QByteArray("include cycle: core -> layout -> core\n"
                      "  core -> layout: core/a.cpp includes \"layout/b.h\"\n"
                      "  layout -> core: layout/b.cpp includes \"core/a.h\" (and 1 more)\n");
    // The first line follows the ring from core, while the edges below are sorted by the including
    // folder: core, layout, pdf.
    QTest::newRow("three folders in a ring")
        << Files{{"core/a.h", include("pdf/c.h")},
                 {"layout/b.h", include("core/a.h")},
                 {"pdf/c.h", include("layout/b.h")}}
        << QByteArray("include cycle: core -> pdf -> layout -> core\n"
                      "  core -> pdf: core/a.h includes \"pdf/c.h\"\n"
                      "  layout -> core: layout/b.h includes \"core/a.h\"\n"
                      "  pdf -> layout: pdf/c.h includes \"layout/b.h\"\n");
    // Only viewer has a CMakeLists.txt, so pages belongs to it and includes in both directions
    // stay inside one folder.
    QTest::newRow("a program's folders by concern are the program")
        << Files{{"viewer/CMakeLists.txt", {}},
                 {"viewer/w.h", {}},
                 {"viewer/w.cpp", include("viewer/pages/p.h")},
                 {"viewer/pages/p.h", {}},
                 {"viewer/pages/p.cpp", include("viewer/w.h")}}
        << QByteArray();
    // The same sources as in the row before; the CMakeLists.txt in pages alone turns them into a
    // cycle.
    QTest::newRow("a subfolder built apart is a folder of its own")
        << Files{{"viewer/CMakeLists.txt", {}},
                 {"viewer/pages/CMakeLists.txt", {}},
                 {"viewer/w.h", {}},
                 {"viewer/w.cpp", include("viewer/pages/p.h")},
                 {"viewer/pages/p.h", {}},
                 {"viewer/pages/p.cpp", include("viewer/w.h")}}
        << QByteArray("include cycle: viewer -> viewer/pages -> viewer\n"
                      "  viewer -> viewer/pages: viewer/w.cpp includes \"viewer/pages/p.h\"\n"
                      "  viewer/pages -> viewer: viewer/pages/p.cpp includes \"viewer/w.h\"\n");
    QTest::newRow("a library under core is a folder of its own")
        << Files{{"core/CMakeLists.txt", {}},
                 {"core/jpeg/CMakeLists.txt", {}},
                 {"core/a.h", {}},
                 {"core/a.cpp", include("core/jpeg/j.h")},
                 {"core/jpeg/j.h", {}},
                 {"core/jpeg/j.cpp", include("core/a.h")}}
        << QByteArray("include cycle: core -> core/jpeg -> core\n"
                      "  core -> core/jpeg: core/a.cpp includes \"core/jpeg/j.h\"\n"
                      "  core/jpeg -> core: core/jpeg/j.cpp includes \"core/a.h\"\n");
    // root/pages/p.h does not exist, so the path must be tried beside viewer/w.cpp. The report
    // quotes it as written. With no CMakeLists.txt in viewer, pages is not merged into it.
    QTest::newRow("a path from the including file's folder")
        << Files{{"viewer/w.h", {}},
                 {"viewer/w.cpp", include("pages/p.h")},
                 {"viewer/pages/p.h", include("viewer/w.h")}}
        << QByteArray("include cycle: viewer -> viewer/pages -> viewer\n"
                      "  viewer -> viewer/pages: viewer/w.cpp includes \"pages/p.h\"\n"
                      "  viewer/pages -> viewer: viewer/pages/p.h includes \"viewer/w.h\"\n");
    // The two headers do include each other, but edges inside one folder are not looked at.
    QTest::newRow("within one folder")
        << Files{{"core/a.h", include("core/b.h")}, {"core/b.h", include("core/a.h")}}
        << QByteArray();
    // If tests counted, core and tests would form a cycle here.
    QTest::newRow("tests are not production") << Files{{"core/a.h", {}},
                                                       {"core/a.cpp", include("tests/support/t.h")},
                                                       {"tests/support/t.h", include("core/a.h")}}
                                              << QByteArray();
    // layout/b.h really includes core/a.h, so taking either line of core/a.cpp for an include
    // would close a cycle.
    QTest::newRow("includes in comments and angle brackets are none")
        << Files{{"core/a.h", {}},
                 {"core/a.cpp", "// " + include("layout/b.h") + "#include <layout/b.h>\n"},
                 {"layout/b.h", include("core/a.h")}}
        << QByteArray();
}

void TestSourceChecks::includeCycles() {
    QFETCH(Files, files);
    QFETCH(QByteArray, output);
    QTemporaryDir root;
    QVERIFY(writeTree(root.path(), files));
    const Run run = runCheck(root.path(), {QStringLiteral("include-cycles")});
    QCOMPARE(run.output, output);
    // A printed cycle and exit code 1 go together, as do silence and 0.
    QCOMPARE(run.exitCode, output.isEmpty() ? 0 : 1);
}

// A main with QCoreApplication, enough for QProcess and in no need of a display. The moc file
// below is included because the Q_OBJECT class is declared in this source.
QTEST_GUILESS_MAIN(TestSourceChecks)
#include "tst_sourcechecks.moc"
