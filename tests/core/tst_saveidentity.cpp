// Saving keeps the file what it was: its owner, group, mode and other names, and a symbolic link
// stays a link to the file it names; where the file is written in place, a write that fails part
// way gives the old file back. The save runs in a child process that has become an ordinary user,
// since root passes every permission check.
#include "core/coreUnit.h"
#include "tests/support/documentbytes.h"
#include "tests/support/faultywrite.h"
#include "tests/support/jpegfixtures.h"
#include "tests/support/testfiles.h"

#include <QDir>
#include <QDirIterator>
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
// closed to everyone else). `keptBackup` gets the backup a failed save names.
int saveAs(uid_t saver, const QList<gid_t>& groups, const QString& base, const QString& path,
           QString* keptBackup = nullptr) {
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid < 0)
        return -1;
    if (pid == 0) {
        close(channel[0]);
        int code = 3;
        const std::vector<gid_t> list(groups.begin(), groups.end());
        if (chdir(QFile::encodeName(base).constData()) != 0)
            _exit(4);
        QString kept;
        if (saver == 0 || (setgroups(list.size(), list.data()) == 0 &&
                           setresgid(kSaverGroup, kSaverGroup, kSaverGroup) == 0 &&
                           setresuid(saver, saver, saver) == 0 && geteuid() == saver))
            code = SaveDocument(path, &kept) ? 0 : 1;
        const QByteArray name = QFile::encodeName(kept);
        if (write(channel[1], name.constData(), size_t(name.size())) != name.size())
            code = 5;
        _exit(code);
    }
    close(channel[1]);
    QByteArray name;
    char buffer[4096];
    for (ssize_t got; (got = read(channel[0], buffer, sizeof buffer)) > 0;)
        name.append(buffer, got);
    close(channel[0]);
    if (keptBackup)
        *keptBackup = QFile::decodeName(name);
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

// Every file under `folder`, by its path relative to it.
QStringList filesUnder(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

constexpr char kCacheOutOfReach[] =
    "the saver cannot reach a cache folder: the root folder is closed to other users";

// A cache folder for the saver, set as XDG_CACHE_HOME while it lives; one of root's (which the
// saver cannot make its folder in) when not `usable`.
class SaverCache {
public:
    explicit SaverCache(bool usable) : dir_(QStringLiteral("/tmp/qorlith-cache-XXXXXX")) {
        const QByteArray name = QFile::encodeName(dir_.path());
        ok_ = dir_.isValid() && chmod(name.constData(), 0755) == 0 &&
              (!usable || chown(name.constData(), kSaver, kSaverGroup) == 0);
        qputenv("XDG_CACHE_HOME", name);
    }
    ~SaverCache() { qunsetenv("XDG_CACHE_HOME"); }
    bool isValid() const { return ok_; }
    // Whether a user other than root can get to the folder at all: not where the root folder is
    // closed to others, as in a chroot unpacked into a private folder.
    static bool reachedBySaver() {
        struct stat root {
        }, tmp{};
        return stat("/", &root) == 0 && stat("/tmp", &tmp) == 0 && (root.st_mode & S_IXOTH) &&
               (tmp.st_mode & S_IXOTH);
    }
    QString path() const { return dir_.path(); }
    QString suiteFolder() const { return dir_.filePath(QStringLiteral("qorlith")); }

private:
    QTemporaryDir dir_;
    bool ok_ = false;
};

// The folder a document is saved into, inside a temporary folder opened to everyone so that the
// saver reaches it: the document's path, and a second name for a hard link. The saver is given
// "folder/doc.qorlix" from `base`.
struct SaveFolder {
    QTemporaryDir base{QStringLiteral("/tmp/qorlith-identity-XXXXXX")};
    QString folder = base.filePath(QStringLiteral("folder"));
    QString path = folder + QStringLiteral("/doc.qorlix");
    QString otherName = folder + QStringLiteral("/other name.qorlix");
    bool ok = base.isValid() && chmod(QFile::encodeName(base.path()).constData(), 0755) == 0 &&
              QDir().mkdir(folder);
};

// The identity of a file written in place, and of its folder.
enum class InPlace { HardLink, SharedGroup, UnwritableFolder };

struct Identity {
    uid_t folderOwner;
    gid_t folderGroup;
    mode_t folderMode;
    uid_t fileOwner;
    gid_t fileGroup;
    mode_t fileMode;
    QList<gid_t> saverGroups;
};

Identity identityOf(InPlace kind) {
    switch (kind) {
    case InPlace::HardLink:
        return {kSaver, kSaverGroup, 0755, kSaver, kSaverGroup, 0644, {}};
    case InPlace::SharedGroup:
        return {kOther, kShared, 0775, kOther, kShared, 0664, {kShared}};
    case InPlace::UnwritableFolder:
        break;
    }
    return {kOther, kOther, 0755, kOther, kOther, 0666, {}};
}

// What a save that meets a failing write ends in.
enum class Outcome {
    Restored,   // the write failed and the old file was put back
    Refused,    // no backup could be made, so nothing was written
    BackupKept, // the old file could not be put back: the backup stays and is named
};

} // namespace

Q_DECLARE_METATYPE(Layout)
Q_DECLARE_METATYPE(InPlace)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(WriteFault)
Q_DECLARE_METATYPE(FaultOn)

class TestSaveIdentity : public QObject {
    Q_OBJECT
    QByteArray oldBytes;
    QByteArray longOldBytes; // longer than newBytes
    QByteArray newBytes;
    QByteArray jpeg;
    QByteArray largeBytes; // over 64 KiB
    QByteArray noise;

    void setDocument(const QByteArray& picture) {
        Document = DocumentModel();
        SectionTitles = {"new"};
        SectionItems = {{DocumentItem{ikPicture, "p", 0}, DocumentItem{ikHeader, "h", 0}}};
        Pictures = {Picture::fromJpeg(picture)};
        PictureInUse = {true};
    }

private slots:
    void initTestCase() {
        if (geteuid() != 0)
            QSKIP("needs root to save as another user; run as root to check it");
        jpeg = makeJpeg(16, 8, Qt::blue);
        oldBytes = documentFile({"old"}, {{DocumentItem{ikText, "old text", 0}}}, {});
        newBytes = documentFile(
            {"new"}, {{DocumentItem{ikPicture, "p", 0}, DocumentItem{ikHeader, "h", 0}}}, {jpeg});
        longOldBytes = documentFile({"old"}, {{DocumentItem{ikText, DocText(4000, 'x'), 0}}}, {});
        QVERIFY(longOldBytes.size() > newBytes.size() + 1000);
        noise = makeNoiseJpeg(320, 240);
        largeBytes = documentFile(
            {"new"}, {{DocumentItem{ikPicture, "p", 0}, DocumentItem{ikHeader, "h", 0}}}, {noise});
        QVERIFY(largeBytes.size() > 70000);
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
        // The old document is longer than the new one, so an in-place write must cut it.
        QTest::addColumn<bool>("longOld");
        using G = QList<gid_t>;
        QTest::newRow("own file") << kSaver << kSaverGroup << 0755u << kSaver << kSaverGroup
                                  << 0600u << Layout::Plain << kSaver << G{} << true << true
                                  << false;
        QTest::newRow("folder without write permission")
            << kOther << kOther << 0755u << kOther << kOther << 0666u << Layout::Plain << kSaver
            << G{} << true << false << true;
        QTest::newRow("file of a shared group")
            << kOther << kShared << 0775u << kOther << kShared << 0664u << Layout::Plain << kSaver
            << G{kShared} << true << false << false;
        QTest::newRow("own file of a shared group")
            << kOther << kShared << 0775u << kSaver << kShared << 0664u << Layout::Plain << kSaver
            << G{kShared} << true << true << false;
        QTest::newRow("hard-linked file")
            << kSaver << kSaverGroup << 0755u << kSaver << kSaverGroup << 0644u << Layout::HardLink
            << kSaver << G{} << true << false << true;
        QTest::newRow("symbolic link")
            << kSaver << kSaverGroup << 0755u << kSaver << kSaverGroup << 0640u << Layout::SymLink
            << kSaver << G{} << true << true << false;
        QTest::newRow("read-only file")
            << kSaver << kSaverGroup << 0755u << kSaver << kSaverGroup << 0444u << Layout::Plain
            << kSaver << G{} << false << false << false;
        QTest::newRow("another user's file in a shared folder")
            << kOther << kOther << 0777u << kOther << kOther << 0644u << Layout::Plain << kSaver
            << G{} << false << false << false;
        QTest::newRow("another user's file saved by root")
            << kOther << kOther << 0755u << kOther << kShared << 0640u << Layout::Plain << 0u << G{}
            << true << true << false;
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
        QFETCH(bool, longOld);
        const QByteArray& previous = longOld ? longOldBytes : oldBytes;
        const SaverCache cache(true);
        QVERIFY(cache.isValid());
        // A folder only others may write to sends the backup to the cache folder.
        if (saved && saver != 0 && folderOwner != saver && !(folderMode & 0022) &&
            !SaverCache::reachedBySaver())
            QSKIP(kCacheOutOfReach);

        const SaveFolder where;
        QVERIFY(where.ok);
        const QString& folder = where.folder;
        const QString& path = where.path;
        const QString file =
            layout == Layout::SymLink ? folder + QStringLiteral("/real.qorlix") : path;
        const QString& otherName = where.otherName;
        QVERIFY(writeAll(file, previous));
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

        setDocument(jpeg);
        const ino_t before = statOf(path).st_ino;
        QCOMPARE(saveAs(saver, saverGroups, where.base.path(), QStringLiteral("folder/doc.qorlix")),
                 saved ? 0 : 1);

        const QByteArray expected = saved ? newBytes : previous;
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
                 names);                                   // nothing left beside the file
        QCOMPARE(filesUnder(cache.path()), QStringList()); // nor in the cache
    }

    // A write over the old file that fails part way (an error, a full disk, a write that comes
    // back short) gives the old file back byte for byte, keeping what it is, and leaves no backup
    // anywhere. Where no backup can be made, nothing is written; where the old file cannot be put
    // back, the backup stays, holding the old file, and the failure names it.
    void restoresTheFileWhenAWriteFails_data() {
        QTest::addColumn<InPlace>("kind");
        QTest::addColumn<FaultOn>("faultOn");
        QTest::addColumn<WriteFault>("fault");
        QTest::addColumn<qint64>("after"); // bytes written before the fault
        QTest::addColumn<bool>("cacheUsable");
        QTest::addColumn<Outcome>("outcome");
        const std::pair<InPlace, const char*> kinds[] = {
            {InPlace::HardLink, "hard link"},
            {InPlace::SharedGroup, "shared group"},
            {InPlace::UnwritableFolder, "unwritable folder"}};
        const std::pair<WriteFault, const char*> faults[] = {{WriteFault::Eio, "EIO"},
                                                             {WriteFault::NoSpace, "ENOSPC"},
                                                             {WriteFault::Short, "short write"}};
        for (const auto& [kind, kindName] : kinds)
            for (const auto& [fault, faultName] : faults)
                for (qint64 after : {0, 3000, 20000, 65537})
                    QTest::addRow("%s, %s after %lld", kindName, faultName, after)
                        << kind << FaultOn::Target << fault << after << true << Outcome::Restored;
        QTest::newRow("unwritable folder, no cache folder: refused")
            << InPlace::UnwritableFolder << FaultOn::Target << WriteFault::Eio << qint64(0) << false
            << Outcome::Refused;
        QTest::newRow("hard link, no space for the backup: refused")
            << InPlace::HardLink << FaultOn::Backup << WriteFault::NoSpace << qint64(10) << true
            << Outcome::Refused;
        QTest::newRow("unwritable folder, no space in the cache: refused")
            << InPlace::UnwritableFolder << FaultOn::Backup << WriteFault::NoSpace << qint64(0)
            << true << Outcome::Refused;
        QTest::newRow("hard link, restore fails too: backup beside, named")
            << InPlace::HardLink << FaultOn::TargetAndRestore << WriteFault::Eio << qint64(3000)
            << true << Outcome::BackupKept;
        QTest::newRow("unwritable folder, restore fails too: backup in the cache, named")
            << InPlace::UnwritableFolder << FaultOn::TargetAndRestore << WriteFault::Short
            << qint64(20000) << true << Outcome::BackupKept;
    }
    void restoresTheFileWhenAWriteFails() {
        QFETCH(InPlace, kind);
        QFETCH(FaultOn, faultOn);
        QFETCH(WriteFault, fault);
        QFETCH(qint64, after);
        QFETCH(bool, cacheUsable);
        QFETCH(Outcome, outcome);
        const Identity id = identityOf(kind);
        const SaverCache cache(cacheUsable);
        QVERIFY(cache.isValid());
        if (kind == InPlace::UnwritableFolder && !SaverCache::reachedBySaver())
            QSKIP(kCacheOutOfReach);

        const SaveFolder where;
        QVERIFY(where.ok);
        const QString& folder = where.folder;
        const QString& path = where.path;
        const QString& otherName = where.otherName;
        // The old document is shorter than the new one: putting it back must cut the file.
        QVERIFY(writeAll(path, oldBytes));
        QVERIFY(setIdentity(path, id.fileOwner, id.fileGroup, id.fileMode));
        QStringList names{QStringLiteral("doc.qorlix")};
        if (kind == InPlace::HardLink) {
            QVERIFY(link(QFile::encodeName(path).constData(),
                         QFile::encodeName(otherName).constData()) == 0);
            names << QStringLiteral("other name.qorlix");
        }
        QVERIFY(setIdentity(folder, id.folderOwner, id.folderGroup, id.folderMode));
        const struct stat before = statOf(path);

        setDocument(noise);
        QString kept;
        {
            const FaultyWrites faulty(path, faultOn, fault, after);
            QCOMPARE(saveAs(kSaver, id.saverGroups, where.base.path(),
                            QStringLiteral("folder/doc.qorlix"), &kept),
                     1);
        }

        const struct stat st = statOf(path);
        QCOMPARE(st.st_ino, before.st_ino);
        QCOMPARE(uint(st.st_uid), uint(id.fileOwner));
        QCOMPARE(uint(st.st_gid), uint(id.fileGroup));
        QCOMPARE(uint(st.st_mode & 07777), uint(id.fileMode));
        QCOMPARE(st.st_nlink, before.st_nlink);
        if (outcome == Outcome::Refused) { // not even written
            QCOMPARE(st.st_mtim.tv_sec, before.st_mtim.tv_sec);
            QCOMPARE(st.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
        }
        if (outcome != Outcome::BackupKept) {
            QCOMPARE(kept, QString());
            QCOMPARE(readAll(path), oldBytes);
            if (kind == InPlace::HardLink)
                QCOMPARE(readAll(otherName), oldBytes);
            names.sort();
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                     names);
            QCOMPARE(filesUnder(cache.path()), QStringList());
            return;
        }
        // The backup: beside the file where its folder takes new files, else in the cache.
        const QString keptIn = kind == InPlace::UnwritableFolder ? cache.suiteFolder() : folder;
        QCOMPARE(QFileInfo(kept).path(), keptIn);
        // Named after the file's name beside it, after its device and inode in the cache.
        QCOMPARE(QFileInfo(kept).fileName(), keptIn == folder
                                                 ? QStringLiteral(".doc.qorlix.qorlith-backup")
                                                 : QStringLiteral("%1-%2.qorlith-backup")
                                                       .arg(quint64(before.st_dev))
                                                       .arg(quint64(before.st_ino)));
        QCOMPARE(readAll(kept).mid(qsizetype(backup::kHeaderSize)), oldBytes);
        const struct stat backup = statOf(kept);
        QCOMPARE(uint(backup.st_uid), uint(kSaver));
        QCOMPARE(uint(backup.st_mode & 07777), 0600u);
        names << QFileInfo(kept).fileName();
        if (keptIn == folder) {
            names.sort();
            QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name),
                     names);
        } else {
            QCOMPARE(filesUnder(cache.path()),
                     QStringList{QStringLiteral("qorlith/") + QFileInfo(kept).fileName()});
        }
    }
};

QTEST_GUILESS_MAIN(TestSaveIdentity)
#include "tst_saveidentity.moc"
