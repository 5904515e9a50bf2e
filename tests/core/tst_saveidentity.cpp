// Saving keeps the file what it was: its owner, group, mode and other names, and a symbolic link
// stays a link to the file it names. The save runs in a child process that has become an ordinary
// user, since root passes every permission check.
#include "coreUnit.h"
#include "documentbytes.h"
#include "jpegfixtures.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace qorlith;
using namespace qorlith::test;

namespace {

// Ids of no account: the saver, another user, and a group the two share.
constexpr uid_t kSaver = 54321;
constexpr gid_t kSaverGroup = 54321;
constexpr uid_t kOther = 54322;
constexpr gid_t kShared = 54323;

// How the path handed to the save leads to the file.
enum class Layout { Plain, HardLink, SymLink };

// Saves the document to `path`, relative to `base`, in a child that runs as `saver` (kSaver with
// the primary group kSaverGroup and the supplementary `groups`, or root as it is): 0 saved, 1 not
// saved, other values when the child could not become that user. The child enters `base` while it
// is still root, so the folders above it need not be open to the saver (a chroot's root may be
// closed to everyone else).
int saveAs(uid_t saver, const QList<gid_t>& groups, const QString& base, const QString& path) {
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        int code = 3;
        const std::vector<gid_t> list(groups.begin(), groups.end());
        if (chdir(QFile::encodeName(base).constData()) != 0)
            _exit(4);
        if (saver == 0 || (setgroups(list.size(), list.data()) == 0 &&
                           setresgid(kSaverGroup, kSaverGroup, kSaverGroup) == 0 &&
                           setresuid(saver, saver, saver) == 0 && geteuid() == saver))
            code = SaveDocument(path) ? 0 : 1;
        _exit(code);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

bool setIdentity(const QString& path, uid_t owner, gid_t group, mode_t mode) {
    const QByteArray name = QFile::encodeName(path);
    return chown(name.constData(), owner, group) == 0 && chmod(name.constData(), mode) == 0;
}

struct stat statOf(const QString& path) {
    struct stat st {};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        st.st_nlink = 0;
    return st;
}

} // namespace

Q_DECLARE_METATYPE(Layout)

class TestSaveIdentity : public QObject {
    Q_OBJECT
    QByteArray oldBytes;
    QByteArray newBytes;
    QByteArray jpeg;

private slots:
    void initTestCase() {
        if (geteuid() != 0)
            QSKIP("needs root to save as another user; run as root to check it");
        jpeg = makeJpeg(16, 8, Qt::blue);
        oldBytes = documentFile({"old"}, {{DocumentItem{ikText, "old text", 0}}}, {});
        newBytes = documentFile(
            {"new"}, {{DocumentItem{ikPicture, "p", 0}, DocumentItem{ikHeader, "h", 0}}}, {jpeg});
    }

    void keepsTheFile_data() {
        QTest::addColumn<uint>("folderOwner");
        QTest::addColumn<uint>("folderGroup");
        QTest::addColumn<uint>("folderMode");
        QTest::addColumn<uint>("fileOwner");
        QTest::addColumn<uint>("fileGroup");
        QTest::addColumn<uint>("fileMode");
        QTest::addColumn<Layout>("layout");
        QTest::addColumn<uint>("saver");
        QTest::addColumn<QList<gid_t>>("saverGroups");
        QTest::addColumn<bool>("saved");
        // A new file took the old one's place (the rename path, which never leaves a file half
        // written), rather than the old file written in place.
        QTest::addColumn<bool>("replaced");
        using G = QList<gid_t>;
        QTest::newRow("own file") << kSaver << kSaverGroup << 0755u << kSaver << kSaverGroup
                                  << 0600u << Layout::Plain << kSaver << G{} << true << true;
        QTest::newRow("folder without write permission")
            << kOther << kOther << 0755u << kOther << kOther << 0666u << Layout::Plain << kSaver
            << G{} << true << false;
        QTest::newRow("file of a shared group")
            << kOther << kShared << 0775u << kOther << kShared << 0664u << Layout::Plain << kSaver
            << G{kShared} << true << false;
        QTest::newRow("own file of a shared group")
            << kOther << kShared << 0775u << kSaver << kShared << 0664u << Layout::Plain << kSaver
            << G{kShared} << true << true;
        QTest::newRow("hard-linked file")
            << kSaver << kSaverGroup << 0755u << kSaver << kSaverGroup << 0644u << Layout::HardLink
            << kSaver << G{} << true << false;
        QTest::newRow("symbolic link") << kSaver << kSaverGroup << 0755u << kSaver << kSaverGroup
                                       << 0640u << Layout::SymLink << kSaver << G{} << true << true;
        QTest::newRow("read-only file")
            << kSaver << kSaverGroup << 0755u << kSaver << kSaverGroup << 0444u << Layout::Plain
            << kSaver << G{} << false << false;
        QTest::newRow("another user's file in a shared folder")
            << kOther << kOther << 0777u << kOther << kOther << 0644u << Layout::Plain << kSaver
            << G{} << false << false;
        QTest::newRow("another user's file saved by root")
            << kOther << kOther << 0755u << kOther << kShared << 0640u << Layout::Plain << 0u << G{}
            << true << true;
    }
    void keepsTheFile() {
        QFETCH(uint, folderOwner);
        QFETCH(uint, folderGroup);
        QFETCH(uint, folderMode);
        QFETCH(uint, fileOwner);
        QFETCH(uint, fileGroup);
        QFETCH(uint, fileMode);
        QFETCH(Layout, layout);
        QFETCH(uint, saver);
        QFETCH(QList<gid_t>, saverGroups);
        QFETCH(bool, saved);
        QFETCH(bool, replaced);

        // The saver must reach the folder: the temporary folder is opened to everyone.
        QTemporaryDir base(QStringLiteral("/tmp/qorlith-identity-XXXXXX"));
        QVERIFY(base.isValid());
        QVERIFY(chmod(QFile::encodeName(base.path()).constData(), 0755) == 0);
        const QString folder = base.filePath(QStringLiteral("folder"));
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + QStringLiteral("/doc.qorlix");
        const QString file =
            layout == Layout::SymLink ? folder + QStringLiteral("/real.qorlix") : path;
        const QString otherName = folder + QStringLiteral("/other name.qorlix");
        QVERIFY(writeAll(file, oldBytes));
        QVERIFY(setIdentity(file, fileOwner, fileGroup, fileMode));
        QStringList names{QStringLiteral("doc.qorlix")};
        if (layout == Layout::SymLink) {
            QVERIFY(QFile::link(QStringLiteral("real.qorlix"), path));
            QVERIFY(lchown(QFile::encodeName(path).constData(), fileOwner, fileGroup) == 0);
            names << QStringLiteral("real.qorlix");
        } else if (layout == Layout::HardLink) {
            QVERIFY(link(QFile::encodeName(file).constData(),
                         QFile::encodeName(otherName).constData()) == 0);
            names << QStringLiteral("other name.qorlix");
        }
        QVERIFY(setIdentity(folder, folderOwner, folderGroup, folderMode));

        Document = DocumentModel();
        SectionTitles = {"new"};
        SectionItems = {{DocumentItem{ikPicture, "p", 0}, DocumentItem{ikHeader, "h", 0}}};
        Pictures = {Picture::fromJpeg(jpeg)};
        PictureInUse = {true};
        const ino_t before = statOf(path).st_ino;
        QCOMPARE(saveAs(saver, saverGroups, base.path(), QStringLiteral("folder/doc.qorlix")),
                 saved ? 0 : 1);

        const QByteArray expected = saved ? newBytes : oldBytes;
        QCOMPARE(readAll(path), expected);
        const struct stat st = statOf(path);
        QCOMPARE(uint(st.st_uid), fileOwner);
        QCOMPARE(uint(st.st_gid), fileGroup);
        QCOMPARE(uint(st.st_mode & 07777), fileMode);
        QCOMPARE(uint(st.st_nlink), layout == Layout::HardLink ? 2u : 1u);
        QCOMPARE(st.st_ino != before, replaced);
        if (layout == Layout::HardLink) {
            QCOMPARE(readAll(otherName), expected);
            QCOMPARE(statOf(otherName).st_ino, st.st_ino);
        }
        if (layout == Layout::SymLink) {
            QVERIFY(QFileInfo(path).isSymLink());
            QCOMPARE(QFileInfo(path).symLinkTarget(), file);
        }
        names.sort();
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                 names); // nothing left beside the file
    }
};

QTEST_GUILESS_MAIN(TestSaveIdentity)
#include "tst_saveidentity.moc"
