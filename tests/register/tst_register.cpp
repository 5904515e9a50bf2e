// The registration's order, stopping rule and report, with a back end that records what it is
// asked.
#include "register/registration.h"
#include "register/shellUnit.h"
#include "register/xdgclassesroot.h"
#include "tests/support/scriptedinteraction.h"

#include <QtTest>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// Records each row before deciding its result, so the row that fails is in the list too. `failAt`
// counts from 1, and 0 means that no write fails. Writes after the failing one would succeed and
// be recorded, which is how a registration that did not stop would be noticed.
class RecordingWriter final : public reg::ClassesRootWriter {
public:
    explicit RecordingWriter(int failAt) : failAt_(failAt) {}
    bool writeDefault(const std::wstring& key, const std::wstring& value) override {
        attempted.push_back({key, value});
        // The size already includes this row: with `failAt` 2 the first call compares 1 and
        // succeeds, the second compares 2 and fails.
        return int(attempted.size()) != failAt_;
    }
    void refresh() override { ++refreshes; }

    std::vector<reg::Row> attempted;
    int refreshes = 0;

private:
    int failAt_;
};

// The texts are compared exactly, with their \r\n line ends.
const QString kFailed =
    QStringLiteral("Не удалось зарегистрировать файлы слайдов в Linux.\r\n"
                   "Возможно у вас недостаточно прав для записи информации в реестр.\r\n"
                   "Попробуйте обратиться к администратору.");
const QString kSucceeded = QStringLiteral("Регистрация файлов *.qorlix в Linux успешно завершена!");

} // namespace

class TestRegister : public QObject {
    Q_OBJECT

private slots:
    void writesRowsInOrderAndStopsAtFirstFailure_data() {
        QTest::addColumn<int>("failAt");
        QTest::addColumn<int>("attempted");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("icon");
        // `attempted` counts the failing row as well, so it equals `failAt` in the failing rows
        // and is 4, the whole table, when nothing fails.
        QTest::newRow("all written")
            << 0 << 4 << kSucceeded << "Регистрация" << int(MsgIcon::Information);
        QTest::newRow("type fails") << 1 << 1 << kFailed << "Ошибка" << int(MsgIcon::Error);
        QTest::newRow("open fails") << 2 << 2 << kFailed << "Ошибка" << int(MsgIcon::Error);
        QTest::newRow("edit fails") << 3 << 3 << kFailed << "Ошибка" << int(MsgIcon::Error);
        QTest::newRow("icon fails") << 4 << 4 << kFailed << "Ошибка" << int(MsgIcon::Error);
    }
    void writesRowsInOrderAndStopsAtFirstFailure() {
        QFETCH(int, failAt);
        QFETCH(int, attempted);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(int, icon);
        // The folder has a space in its name, so both commands quote the program and the file
        // argument. The icon value is a path followed by an index and has no quotes.
        const std::vector<reg::Row> table = {
            {L".qorlix", L"Qorlith_File"},
            {L"Qorlith_File\\shell\\Open\\command", L"\"/opt/Qorlith Slides/qorlithShow\" \"%1\""},
            {L"Qorlith_File\\shell\\Edit\\command",
             L"\"/opt/Qorlith Slides/qorlithStudio\" \"%1\""},
            {L"Qorlith_File\\DefaultIcon", L"/opt/Qorlith Slides/qorlithShow, 0"},
        };

        ScriptedInteraction ui;
        // The answer is queued before the call because the message box is asked for during it.
        ui.answerMessage(MsgAnswer::Ok);
        RecordingWriter writer(failAt);
        QCOMPARE(RegisterFileType(writer, L"/opt/Qorlith Slides/"), failAt == 0);

        // The expected rows are the start of the table: with `failAt` 3 these are the type, open
        // and edit rows, and the icon row must not have been tried.
        QCOMPARE(writer.attempted, std::vector<reg::Row>(table.begin(), table.begin() + attempted));
        // The refresh is expected once in every case, also after a failed write, when earlier rows
        // may already be in place.
        QCOMPARE(writer.refreshes, 1);
        // One box reports the whole registration, whether it succeeded or failed. The count also
        // guards the call to first() below.
        QCOMPARE(ui.calls.size(), 1);
        const MessageBoxRequest box = ui.calls.first().message;
        QCOMPARE(box.text, text);
        QCOMPARE(box.caption, caption);
        QCOMPARE(int(box.icon), icon);
        QCOMPARE(box.buttons, MsgButtons::Ok);
        QVERIFY2(ui.errors.isEmpty(), qPrintable(ui.errors.join(u'\n')));
    }

    // Folder, program suffix and system name are all passed in, so the Windows results can be
    // checked on any system. The folder must end with its separator, since the program name
    // follows it directly.
    void windowsRowsAndTexts() {
        const std::vector<reg::Row> rows =
            reg::registrationRows(L"C:\\Program Files\\Qorlith\\", L".exe");
        const std::vector<reg::Row> expected = {
            {L".qorlix", L"Qorlith_File"},
            {L"Qorlith_File\\shell\\Open\\command",
             L"\"C:\\Program Files\\Qorlith\\qorlithShow.exe\" \"%1\""},
            {L"Qorlith_File\\shell\\Edit\\command",
             L"\"C:\\Program Files\\Qorlith\\qorlithStudio.exe\" \"%1\""},
            {L"Qorlith_File\\DefaultIcon", L"C:\\Program Files\\Qorlith\\qorlithShow.exe, 0"},
        };
        QCOMPARE(rows, expected);
        QCOMPARE(registrationSucceededText(QStringLiteral("Windows")),
                 QStringLiteral("Регистрация файлов *.qorlix в Windows успешно завершена!"));
        QCOMPARE(
            registrationFailedText(QStringLiteral("Windows")),
            QStringLiteral("Не удалось зарегистрировать файлы слайдов в Windows.\r\n"
                           "Возможно у вас недостаточно прав для записи информации в реестр.\r\n"
                           "Попробуйте обратиться к администратору."));
    }

    // The folder keeps its final slash, the form in which RegisterFileType is given its folder
    // above.
    void folderOfExecutable_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("folder");
        QTest::newRow("spaces") << "/opt/Qorlith Slides/Shell"
                                << "/opt/Qorlith Slides/";
        // Only "/" separates names here. If the backslash did too, the folder would come out as
        // "/opt/a\" instead of "/opt/a\b/".
        QTest::newRow("backslash is a name character") << "/opt/a\\b/Shell"
                                                       << "/opt/a\\b/";
        QTest::newRow("colon is a name character") << "/opt/c:d/Shell"
                                                   << "/opt/c:d/";
        // The only slash is the first character, and it must remain as the folder rather than
        // leave an empty string.
        QTest::newRow("root") << "/Shell"
                              << "/";
    }
    void folderOfExecutable() {
        QFETCH(QString, path);
        QFETCH(QString, folder);
        QCOMPARE(QString::fromStdWString(reg::folderOf(path.toStdWString())), folder);
    }

    // Each row gives the file before, the kind of entry wanted and the exact bytes after, so that
    // changes to unrelated lines are noticed as well.
    void mergeMimeApps_data() {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<bool>("makeDefault");
        QTest::addColumn<QByteArray>("after");
        // With no content to start from, the section is written without a blank line above it.
        QTest::newRow("new file, default")
            << QByteArray() << true
            << QByteArray("[Default Applications]\n"
                          "application/x-qorlith=qorlithShow.desktop;\n");
        QTest::newRow("new file, added")
            << QByteArray() << false
            << QByteArray("[Added Associations]\n"
                          "application/x-qorlith=qorlithStudio.desktop;\n");
        // The program is already second in the list and must move to the front without being
        // listed twice; the other program stays behind it. Untouched lines keep their \r\n, while
        // the rewritten line ends in \n.
        QTest::newRow("other entries kept, default put first")
            << QByteArray("# mine\r\n"
                          "[Default Applications]\r\n"
                          "text/plain=gedit.desktop;\r\n"
                          "application/x-qorlith=other.desktop;qorlithShow.desktop;\r\n"
                          "\r\n"
                          "[Added Associations]\r\n"
                          "image/png=gimp.desktop;\r\n")
            << true
            << QByteArray("# mine\r\n"
                          "[Default Applications]\r\n"
                          "text/plain=gedit.desktop;\r\n"
                          "application/x-qorlith=qorlithShow.desktop;other.desktop;\n"
                          "\r\n"
                          "[Added Associations]\r\n"
                          "image/png=gimp.desktop;\r\n");
        // The type already has a line, so it is extended where it stands. An added program goes to
        // the end of the list, not to the front as a default does, and the missing semicolon after
        // "other.desktop" is supplied first.
        QTest::newRow("added inside its section, before the blank line")
            << QByteArray("[Added Associations]\n"
                          "image/png=gimp.desktop;\n"
                          "application/x-qorlith=other.desktop\n"
                          "\n"
                          "[Default Applications]\n"
                          "image/png=gimp.desktop;\n")
            << false
            << QByteArray("[Added Associations]\n"
                          "image/png=gimp.desktop;\n"
                          "application/x-qorlith=other.desktop;qorlithStudio.desktop;\n"
                          "\n"
                          "[Default Applications]\n"
                          "image/png=gimp.desktop;\n");
        // The last line has no line end. It must get one before the blank line and the new
        // section, or the section header would run on from the entry.
        QTest::newRow("section added after the others")
            << QByteArray("[Default Applications]\nimage/png=gimp.desktop;") << false
            << QByteArray("[Default Applications]\n"
                          "image/png=gimp.desktop;\n"
                          "\n"
                          "[Added Associations]\n"
                          "application/x-qorlith=qorlithStudio.desktop;\n");
        // An association listed as removed would contradict the one being added, so the program is
        // taken out of that list. This applies to the one type only: foo.desktop stays, and so
        // does the text/plain line that names the same program.
        QTest::newRow("no longer removed")
            << QByteArray("[Removed Associations]\n"
                          "application/x-qorlith=qorlithStudio.desktop;foo.desktop;\n"
                          "text/plain=qorlithStudio.desktop;\n")
            << false
            << QByteArray("[Removed Associations]\n"
                          "application/x-qorlith=foo.desktop;\n"
                          "text/plain=qorlithStudio.desktop;\n"
                          "\n"
                          "[Added Associations]\n"
                          "application/x-qorlith=qorlithStudio.desktop;\n");
        // Taking out the only program would leave an entry with no value, so the whole line goes
        // while its section header stays. The default is already as wanted and does not change.
        QTest::newRow("removed entry dropped when empty")
            << QByteArray("[Removed Associations]\n"
                          "application/x-qorlith=qorlithShow.desktop;\n"
                          "[Default Applications]\n"
                          "application/x-qorlith=qorlithShow.desktop;\n")
            << true
            << QByteArray("[Removed Associations]\n"
                          "[Default Applications]\n"
                          "application/x-qorlith=qorlithShow.desktop;\n");
    }
    void mergeMimeApps() {
        QFETCH(QByteArray, before);
        QFETCH(bool, makeDefault);
        QFETCH(QByteArray, after);
        // The kind of entry also decides the program: the default is qorlithShow, the added
        // association qorlithStudio.
        const QString id = makeDefault ? QStringLiteral("qorlithShow.desktop")
                                       : QStringLiteral("qorlithStudio.desktop");
        const QString type = QString::fromLatin1(reg::kMimeType);
        const QByteArray merged = reg::mergeMimeApps(before, type, id, makeDefault);
        QCOMPARE(merged, after);
        // Merging again must change nothing, so that repeated registrations neither lengthen the
        // file nor reorder its lists.
        QCOMPARE(reg::mergeMimeApps(merged, type, id, makeDefault), merged);
    }
};

QTEST_GUILESS_MAIN(TestRegister)
#include "tst_register.moc"
