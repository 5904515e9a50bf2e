// The thumbnailer run as a file manager runs it: `-s SIZE INPUT OUTPUT`, then the PNG looked at.
#include "tests/support/changewhileread.h"
#include "tests/support/documentbytes.h"
#include "tests/support/jpegfixtures.h"
#include "thumbnailer/shrink.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace qorlith::test;

namespace {

// A run that hit the time limit also counts as crashed; exitCode and errors then keep their
// initial values.
struct Run {
    bool crashed = false;
    int exitCode = -1;
    QByteArray errors;
};

Run runProgram(const QString& program, const QStringList& arguments,
               const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    Run run;
    // False after 60 seconds, but also when the program could not be started at all. The second
    // wait lets the killed process end before the QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        run.crashed = true;
        return run;
    }
    run.crashed = process.exitStatus() != QProcess::NormalExit;
    run.exitCode = process.exitCode();
    run.errors = process.readAllStandardError();
    return run;
}

Run thumbnail(const QString& input, const QString& output, int size) {
    return runProgram(QStringLiteral(QORLITH_THUMBNAILER),
                      {QStringLiteral("-s"), QString::number(size), input, output});
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

DocumentItem header() {
    return {ikHeader, "H", 0};
}
// `ref` is the index, from 0, of a picture among those stored in the document.
DocumentItem picture(qint32 ref) {
    return {ikPicture, "P", ref};
}

// JPEG coding and averaging shift colours a little, so each channel may be off by up to 39. The
// test colours lie much further apart than that, red and blue by 255 in two channels.
bool near(QColor a, QColor b) {
    return qAbs(a.red() - b.red()) < 40 && qAbs(a.green() - b.green()) < 40 &&
           qAbs(a.blue() - b.blue()) < 40;
}

} // namespace

// Qt Test runs a slot once for each row added by the slot of the same name ending in _data. Apart
// from averagesRound, which calls the shrinking code directly, the tests start a program and judge
// it by its exit code and the files it leaves: 0 for a thumbnail made, 1 for a failure, 2 for a
// wrong command line.
class TestThumbnailer : public QObject {
    Q_OBJECT
private slots:
    void thumbnail_data();
    void thumbnail();
    void upright_data();
    void upright();
    void wrongCommandLine();
    void outputCannotBeWritten_data();
    void outputCannotBeWritten();
    void averagesRound_data();
    void averagesRound();
    void changedWhileRead_data();
    void changedWhileRead();
    void replayCorpus();
    void inSandbox();
};

void TestThumbnailer::thumbnail_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("size");
    QTest::addColumn<QSize>("expectedSize"); // empty: the thumbnailer fails and writes nothing
    QTest::addColumn<QColor>("colour");

    const QByteArray red = makeJpeg(64, 32, Qt::red);
    const QByteArray blue = makeJpeg(64, 32, Qt::blue);
    const QByteArray green = makeJpeg(64, 32, Qt::green);
    // The first picture item in section order refers to stored picture 2, the red one. Taking the
    // first stored picture, or the last item, would show green.
    QTest::newRow("first picture item, in a later section")
        << documentFile({"A", "B", "C"}, {{header()}, {header(), picture(2)}, {picture(0)}},
                        {green, blue, red})
        << 32 << QSize(32, 16) << QColor(Qt::red);
    QTest::newRow("no picture item: the first stored picture")
        << documentFile({"A"}, {{header()}}, {blue, red}) << 32 << QSize(32, 16)
        << QColor(Qt::blue);
    QTest::newRow("never enlarged") << documentFile({"A"}, {{picture(0)}}, {green}) << 256
                                    << QSize(64, 32) << QColor(Qt::green);
    // The longer side is brought to the size and the other follows: 300 * 128 / 1200 = 32.
    QTest::newRow("tall picture: its height is the size")
        << documentFile({}, {}, {makeJpeg(300, 1200, Qt::blue)}) << 128 << QSize(32, 128)
        << QColor(Qt::blue);
    // A tenth is no DCT scale: 1/8 gives 125 × 75, which still has to be averaged down to 100 ×
    // 60.
    QTest::newRow("decoded at a DCT scale, then fitted")
        << documentFile({}, {}, {makeJpeg(1000, 600, Qt::green)}) << 100 << QSize(100, 60)
        << QColor(Qt::green);
    // The height comes to 60 * 16 / 1200 = 0.8 and has to end as one row, not as none.
    QTest::newRow("many source pixels to each thumbnail pixel, one row")
        << documentFile({}, {}, {makeJpeg(1200, 60, Qt::blue)}) << 16 << QSize(16, 1)
        << QColor(Qt::blue);
    // Two thousand decoded rows to one: each share of the average is small, and the shares must
    // still add up to the whole.
    QTest::newRow("thousands of source pixels to one")
        << documentFile({}, {}, {makeJpeg(40, 16000, QColor(0x20, 0x40, 0x80))}) << 1 << QSize(1, 1)
        << QColor(0x20, 0x40, 0x80);
    QTest::newRow("CMYK picture") << documentFile({}, {},
                                                  {makeJpeg(64, 32, Qt::blue, JpegKind::Cmyk)})
                                  << 32 << QSize(32, 16) << QColor(Qt::blue);
    QTest::newRow("no pictures") << documentFile({"A"}, {{header()}}, {}) << 32 << QSize()
                                 << QColor();
    // Unlike a document without picture items, this one has an item, but the picture it refers to
    // holds no bytes.
    QTest::newRow("only an empty picture")
        << documentFile({"A"}, {{picture(0)}}, {QByteArray()}) << 32 << QSize() << QColor();
    QTest::newRow("not a document")
        << QByteArray("\x89PNG\r\n\x1a\n not a document at all, long enough to be read") << 32
        << QSize() << QColor();
    QTest::newRow("empty file") << QByteArray() << 32 << QSize() << QColor();
    const QByteArray whole = documentFile({"A"}, {{picture(0)}}, {red});
    QTest::newRow("truncated in the picture data")
        << whole.left(whole.size() - 10) << 32 << QSize() << QColor();
    QTest::newRow("truncated in the sections")
        << documentFile({"A", "B"}, {{header()}, {picture(0)}}, {red}).left(90) << 32 << QSize()
        << QColor();
    // Only picture 0 is stored. The bad reference has to fail the run; falling back to the first
    // stored picture, as is done when there is no picture item, would hide a damaged document.
    QTest::newRow("reference beyond the stored pictures")
        << documentFile({"A"}, {{picture(3)}}, {red}) << 32 << QSize() << QColor();
    // Many scans alone are no reason to refuse: at 64 × 32 pixels, 499 passes over the picture
    // cost little.
    QTest::newRow("hundreds of scans within the decoding budget")
        << documentFile({}, {}, {makeProgressiveJpeg(64, 32, 499)}) << 32 << QSize(32, 16)
        << QColor(0x80, 0x80, 0x80);
    // The header of a 16 × 16 picture is rewritten to claim 11000 × 11000, so the file stays small
    // while 499 scans over 121 million pixels would be asked of the decoder. The row above has as
    // many scans and passes, so it is the product that counts.
    QTest::newRow("picture beyond the decoding budget")
        << documentFile({}, {},
                        {withFrame(makeProgressiveJpeg(16, 16, 499), 0xC2, 8, {11000, 11000})})
        << 32 << QSize() << QColor();
    QTest::newRow("picture data that is no JPEG")
        << documentFile({"A"}, {{picture(0)}}, {QByteArray(500, 'x')}) << 32 << QSize() << QColor();
}

void TestThumbnailer::thumbnail() {
    QFETCH(QByteArray, file);
    QFETCH(int, size);
    QFETCH(QSize, expectedSize);
    QFETCH(QColor, colour);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("input"));
    QVERIFY(writeBytes(input, file));
    // The output has a folder to itself, so that listing it also reveals a temporary file left
    // beside the thumbnail.
    QDir outputs(dir.filePath(QStringLiteral("out")));
    QVERIFY(outputs.mkpath(QStringLiteral(".")));
    const QString output = outputs.filePath(QStringLiteral("thumb.png"));

    // The :: is needed: inside the class, the test slot of the same name hides the helper.
    const Run run = ::thumbnail(input, output, size);
    QVERIFY(!run.crashed);
    // A default QSize is -1 × -1, which isEmpty() counts as empty.
    if (expectedSize.isEmpty()) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY(!run.errors.isEmpty());
        QVERIFY2(outputs.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 "a failed thumbnailer leaves no file");
        return;
    }
    QVERIFY2(run.exitCode == 0, run.errors.constData());
    QCOMPARE(outputs.entryList(QDir::Files | QDir::Hidden), QStringList{"thumb.png"});
    QFile png(output);
    QVERIFY(png.open(QIODevice::ReadOnly));
    // QImage can load other formats whatever the file's name, so the PNG signature is checked
    // separately.
    QVERIFY(png.read(8) == QByteArray("\x89PNG\r\n\x1a\n"));
    const QImage image(output);
    QCOMPARE(image.size(), expectedSize);
    // Halving rounds down, so the point stays inside even a single row or pixel: 16 × 1 is sampled
    // at (8, 0), 1 × 1 at (0, 0).
    const QColor centre = image.pixelColor(image.width() / 2, image.height() / 2);
    QVERIFY2(near(centre, colour), qPrintable(centre.name()));
}

// Each orientation at a size the DCT scale reaches exactly and at one it leaves to be averaged
// down by an uneven ratio.
void TestThumbnailer::upright_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<QSize>("uprightSize");
    // For a thumbnail of 64 the first size is halved, while the second shrinks by 200 / 64 =
    // 3.125.
    for (const QSize size : {QSize(128, 96), QSize(200, 150)})
        for (int orientation = 1; orientation <= 8; ++orientation)
            QTest::addRow("orientation %d, %dx%d", orientation, size.width(), size.height())
                << orientation << size;
}

void TestThumbnailer::upright() {
    QFETCH(int, orientation);
    QFETCH(QSize, uprightSize);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("oriented.qorlix"));
    const QString output = dir.filePath(QStringLiteral("thumb.png"));
    QVERIFY(writeBytes(
        input, documentFile({"A"}, {{picture(0)}}, {makeOrientedJpeg(orientation, uprightSize)})));
    const Run run = ::thumbnail(input, output, 64);
    QVERIFY2(!run.crashed && run.exitCode == 0, run.errors.constData());
    const QImage image(output);
    // Both upright sizes are 4:3, so one expected size serves all rows. Orientations 5 to 8 store
    // the picture on its side, and without the turn the result would be 48 × 64.
    QCOMPARE(image.size(), QSize(64, 48));
    // Each quarter's middle, and points a few pixels either side of where the quarters meet:
    // a picture scaled out of place or mirrored shows the wrong colour at one of them.
    const struct {
        QPoint at;
        // Index into kUprightCorners of the quarter the point lies in.
        int corner;
    } samples[] = {{{16, 12}, 0}, {{48, 12}, 1}, {{16, 36}, 2}, {{48, 36}, 3},
                   {{28, 6}, 0},  {{35, 6}, 1},  {{6, 20}, 0},  {{6, 27}, 2}};
    // The quarters meet at x = 32 and y = 24. Columns 28 and 35 are each the fourth pixel from
    // that edge, as are rows 20 and 27, so a picture moved by four pixels or more puts one of the
    // points into a neighbouring quarter.
    for (const auto& sample : samples) {
        const QColor got = image.pixelColor(sample.at);
        QVERIFY2(near(got, kUprightCorners[sample.corner]),
                 qPrintable(QStringLiteral("(%1, %2): %3")
                                .arg(sample.at.x())
                                .arg(sample.at.y())
                                .arg(got.name())));
    }
}

void TestThumbnailer::wrongCommandLine() {
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("doc"));
    QVERIFY(writeBytes(input, documentFile({}, {}, {makeJpeg(8, 8)})));
    const QString output = dir.filePath(QStringLiteral("thumb.png"));
    const QString program = QStringLiteral(QORLITH_THUMBNAILER);
    // The document is readable and the output folder exists, so only the arguments can be at
    // fault: no size option, a size of zero, a size that is no number, and an unknown option. Exit
    // code 2 keeps these apart from a document that gives no thumbnail.
    for (const QStringList& arguments :
         {QStringList{input, output}, QStringList{"-s", "0", input, output},
          QStringList{"-s", "big", input, output}, QStringList{"-x", "32", input, output}}) {
        const Run run = runProgram(program, arguments);
        QCOMPARE(run.exitCode, 2);
        QVERIFY(!QFile::exists(output));
    }
}

// A folder that is missing fails before anything is written; an output that is a folder fails at
// the last step, the rename of the finished PNG, which must not leave that PNG behind.
void TestThumbnailer::outputCannotBeWritten_data() {
    QTest::addColumn<QString>("output");
    QTest::addColumn<QStringList>("entries"); // of the test's folder, afterwards
    // The missing folder must not be created on the way; only the input is left.
    QTest::newRow("folder missing") << "missing/thumb.png" << QStringList{"doc"};
    QTest::newRow("output is a folder") << "thumb.png" << QStringList{"doc", "thumb.png"};
}

void TestThumbnailer::outputCannotBeWritten() {
    QFETCH(QString, output);
    QFETCH(QStringList, entries);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("doc"));
    QVERIFY(writeBytes(input, documentFile({}, {}, {makeJpeg(8, 8)})));
    // True only for the row whose output is a folder. The folder inside it keeps it from being
    // empty, so it cannot be cleared away with a plain rmdir to make room for the PNG.
    if (entries.contains(output))
        QVERIFY(QDir(dir.path()).mkpath(output + QLatin1String("/inside")));
    const Run run = ::thumbnail(input, dir.filePath(output), 32);
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.errors.contains(output.toUtf8()));
    // The listing covers hidden files too and comes sorted by name, the order in which the rows
    // give their entries.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             entries);
}

// The averages of the shrink are rounded to the nearest value, not cut down: two thirds of a step
// up is a step up, in either direction and in each channel, up to the top of the range.
void TestThumbnailer::averagesRound_data() {
    QTest::addColumn<QSize>("from");
    QTest::addColumn<QList<quint32>>("pixels"); // 0xRRGGBB, row after row
    QTest::addColumn<QColor>("average");
    // Red averages (200 + 201 + 201) / 3 = 200.67 and becomes 201, green 0.67 becomes 1, and blue
    // 7.67 becomes 8; cutting down would give 200, 0 and 7.
    QTest::newRow("across, two thirds up")
        << QSize(3, 1) << QList<quint32>{0xC80007, 0xC90108, 0xC90108} << QColor(0xC9, 0x01, 0x08);
    QTest::newRow("across, a third up")
        << QSize(3, 1) << QList<quint32>{0xC80007, 0xC80007, 0xC90108} << QColor(0xC8, 0x00, 0x07);
    QTest::newRow("down, two thirds up")
        << QSize(1, 3) << QList<quint32>{0x0A0A0A, 0x0B0B0B, 0x0B0B0B} << QColor(0x0B, 0x0B, 0x0B);
    QTest::newRow("both ways, three quarters up")
        << QSize(2, 2) << QList<quint32>{0x010101, 0x010101, 0x010101, 0x000000}
        << QColor(0x01, 0x01, 0x01);
    // Catches rounding between the two directions: the lower row alone averages 0.5, which would
    // round to 1, and the mean of 0 and 1 would round up again. The true average, 0.25, is 0.
    QTest::newRow("both ways, a quarter up")
        << QSize(2, 2) << QList<quint32>{0x000000, 0x000000, 0x000000, 0x010101}
        << QColor(0x00, 0x00, 0x00);
    // 254.67 has to become 255 without running over into 256, which a byte would store as 0.
    QTest::newRow("top of the range")
        << QSize(3, 1) << QList<quint32>{0xFEFEFE, 0xFFFFFF, 0xFFFFFF} << QColor(0xFF, 0xFF, 0xFF);
}

// Feeds pixels straight to ThumbnailMaker, because JPEG coding would not keep values exact enough
// to tell a rounded average from one cut down. Rows go in from top to bottom, and take() comes
// after the last.
void TestThumbnailer::averagesRound() {
    QFETCH(QSize, from);
    QFETCH(QList<quint32>, pixels);
    QFETCH(QColor, average);
    qorlith::ThumbnailMaker maker(from.width(), from.height(), 1, 1, qorlith::kOrientationUpright);
    for (int y = 0; y < from.height(); ++y)
        maker.row(y, pixels.constData() + y * from.width());
    const qorlith::Thumbnail made = maker.take();
    QCOMPARE(QSize(made.width, made.height), QSize(1, 1));
    // Compared exactly, not with near(): a difference of one step is what the test looks for.
    QCOMPARE(QColor(made.rgb[0], made.rgb[1], made.rgb[2]), average);
}

// The document written by another program after its records were read and before its picture
// is: the records and the picture may not belong together, so nothing is made of them. Run by the
// thumbnailer's test build, which changes its input so when told.
void TestThumbnailer::changedWhileRead_data() {
    QTest::addColumn<QByteArray>("newContent"); // null: the test build is told of no change
    QTest::addColumn<int>("exitCode");
    const QByteArray red = makeJpeg(64, 32, Qt::red), blue = makeJpeg(64, 32, Qt::blue);
    // Has to match the document changedWhileRead writes, since the cut and grown rows are defined
    // relative to it.
    const QByteArray old = documentFile({"A"}, {{picture(0)}}, {red, blue});
    // The control row: it shows that the test build makes a thumbnail when nothing changes, so the
    // failures below come from the change.
    QTest::newRow("left alone") << QByteArray() << 0;
    QTest::newRow("cut short in the picture") << old.left(old.size() - 10) << 1;
    QTest::newRow("cut short before the picture") << old.left(40) << 1;
    // All the old bytes stay where they were, so the picture could still be decoded; the run must
    // fail all the same.
    QTest::newRow("grown") << old + QByteArray(1000, '\0') << 1;
    // Only the reference differs, 0 or 1, so the file's size gives nothing away. Mixing the two
    // versions could show a picture the new document does not.
    QTest::newRow("another document of the same length")
        << documentFile({"A"}, {{picture(1)}}, {red, blue}) << 1;
}

void TestThumbnailer::changedWhileRead() {
    QFETCH(QByteArray, newContent);
    QFETCH(int, exitCode);
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("changing.qorlix"));
    QVERIFY(
        writeBytes(input, documentFile({"A"}, {{picture(0)}},
                                       {makeJpeg(64, 32, Qt::red), makeJpeg(64, 32, Qt::blue)})));
    QVERIFY(backdate(QFile::encodeName(input).constData()));
    // Changes to this copy reach the started program only, not the tests that run later in this
    // process.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Tests for null, not for empty, as the rows use a null array to mean no change.
    if (!newContent.isNull()) {
        const QString change = dir.filePath(QStringLiteral("new content"));
        QVERIFY(writeBytes(change, newContent));
        environment.insert(QStringLiteral("QORLITH_TEST_CHANGE_INPUT"), change);
    }
    QDir outputs(dir.filePath(QStringLiteral("out")));
    QVERIFY(outputs.mkpath(QStringLiteral(".")));
    const QString output = outputs.filePath(QStringLiteral("thumb.png"));
    const Run run =
        runProgram(QStringLiteral(QORLITH_THUMBNAILER_CHANGING),
                   {QStringLiteral("-s"), QStringLiteral("32"), input, output}, environment);
    QVERIFY(!run.crashed);
    QCOMPARE(run.exitCode, exitCode);
    if (exitCode == 0) {
        // The middle of the 32 × 16 thumbnail. The document also stores a blue picture, so red
        // shows that the item's reference was followed.
        QVERIFY(near(QImage(output).pixelColor(16, 8), Qt::red));
        return;
    }
    // Exit code 1 alone would also fit a document that failed to parse after being cut short; the
    // exact message proves that the change itself was noticed.
    QCOMPARE(run.errors, QFile::encodeName(input) + ": the document changed while it was read\n");
    QVERIFY(outputs.isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

void TestThumbnailer::replayCorpus() {
    const QString corpus =
        qEnvironmentVariable("QORLITH_SOURCE_DIR") + QLatin1String("/fuzz/corpus");
    QTemporaryDir dir;
    int replayed = 0;
    for (QDirIterator it(corpus, QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
        const QString input = it.next();
        const QString output = dir.filePath(QStringLiteral("thumb.png"));
        // The same output path serves all inputs, so the previous thumbnail has to go before its
        // presence can say anything about this run.
        QFile::remove(output);
        const Run run = ::thumbnail(input, output, 64);
        QVERIFY2(!run.crashed, qPrintable(input));
        // A corpus file need not be a valid document, so success and failure are both accepted,
        // but nothing in between: either a loadable image, or exit code 1 and no file.
        if (run.exitCode == 0)
            QVERIFY2(!QImage(output).isNull(), qPrintable(input));
        else
            QVERIFY2(run.exitCode == 1 && !QFile::exists(output), qPrintable(input));
        ++replayed;
    }
    // With a wrong or empty folder the loop would check nothing and the test would pass.
    QVERIFY2(replayed > 0, "no corpus found");
}

// As GNOME runs thumbnailers: system folders read-only, nothing else of the file system, no
// network, the input bound under another name, the output in a private temporary folder.
void TestThumbnailer::inSandbox() {
    const QString bwrap = QStandardPaths::findExecutable(QStringLiteral("bwrap"));
    if (bwrap.isEmpty())
        QSKIP("bubblewrap (bwrap) is not installed");
    QTemporaryDir dir;
    // Spaces and Cyrillic letters in the name go to bwrap as a single argument, as QProcess uses
    // no shell.
    const QString input = dir.filePath(QStringLiteral("Документ с именем.qorlix"));
    QVERIFY(writeBytes(input, documentFile({"A"}, {{picture(0)}}, {makeJpeg(80, 40, Qt::blue)})));
    const QString outputs = dir.filePath(QStringLiteral("out"));
    QVERIFY(QDir().mkpath(outputs));
    // bwrap carries these out in order, so the tmpfs on /tmp has to come before the binds under
    // /tmp that are appended later; mounted after them it would hide the input and the output
    // folder. The symlinks stand in for /lib, /lib64 and /bin, which lead into /usr, and
    // --ro-bind-try passes over a linker cache that does not exist.
    const QStringList sandbox = {"--ro-bind",
                                 "/usr",
                                 "/usr",
                                 "--ro-bind-try",
                                 "/etc/ld.so.cache",
                                 "/etc/ld.so.cache",
                                 "--symlink",
                                 "usr/lib",
                                 "/lib",
                                 "--symlink",
                                 "usr/lib64",
                                 "/lib64",
                                 "--symlink",
                                 "usr/bin",
                                 "/bin",
                                 "--proc",
                                 "/proc",
                                 "--dev",
                                 "/dev",
                                 "--chdir",
                                 "/",
                                 "--setenv",
                                 "GIO_USE_VFS",
                                 "local",
                                 "--unshare-all",
                                 "--die-with-parent",
                                 "--tmpfs",
                                 "/tmp"};
    // Runs a trivial program with the same options first, so that a system where bwrap may not
    // create namespaces skips the test instead of blaming the thumbnailer.
    const Run probe = runProgram(bwrap, sandbox + QStringList{"/usr/bin/true"});
    if (probe.crashed || probe.exitCode != 0)
        QSKIP(qPrintable(QStringLiteral("bubblewrap cannot start here: ") +
                         QString::fromLocal8Bit(probe.errors).trimmed()));
    // The program from the build folder, bound where a system's sandbox would see an installed one.
    const QStringList run = {"--ro-bind",
                             QStringLiteral(QORLITH_THUMBNAILER),
                             "/opt/qorlith-thumbnailer",
                             "--ro-bind",
                             input,
                             "/tmp/gnome-desktop-file-to-thumbnail.qorlix",
                             "--bind",
                             outputs,
                             "/tmp/out",
                             "/opt/qorlith-thumbnailer",
                             "-s",
                             "32",
                             "/tmp/gnome-desktop-file-to-thumbnail.qorlix",
                             "/tmp/out/gnome-desktop-thumbnailer.png"};
    // bwrap passes on the exit code of the command it ran, so 0 here is the thumbnailer's own.
    const Run result = runProgram(bwrap, sandbox + run);
    QVERIFY2(!result.crashed && result.exitCode == 0, result.errors.constData());
    // The bound folder is the same one outside, so the result can be read here after the sandbox
    // has gone.
    QCOMPARE(QDir(outputs).entryList(QDir::Files | QDir::Hidden),
             QStringList{"gnome-desktop-thumbnailer.png"});
    const QImage image(outputs + QLatin1String("/gnome-desktop-thumbnailer.png"));
    QCOMPARE(image.size(), QSize(32, 16));
    QVERIFY(near(image.pixelColor(16, 8), Qt::blue));
}

// Needs no display, as it creates a QCoreApplication; QImage works without a GUI application. The
// .moc include below is required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestThumbnailer)
#include "tst_thumbnailer.moc"
