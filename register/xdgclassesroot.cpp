/*
 * Turns registry-style rows into freedesktop files. writeDefault splits a key at its backslashes,
 * and the shape of the result picks the MIME package, a desktop entry with its mimeapps.list
 * change, or the icon; the Open row may add a thumbnailer entry. The MIME type's name links these
 * files, so they all take it from kMimeType. Files are replaced whole, except that mimeapps.list
 * is first read and merged line by line to keep the entries of other programs. refresh has to
 * follow the writes, since its tools build their databases from the folders just filled.
 */
#include "register/xdgclassesroot.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

namespace qorlith::reg {

namespace {

QString homeFolder(const char* variable, const QString& fallback) {
    // Relative values are invalid and ignored, as the base directory rules require.
    const QString value = qEnvironmentVariable(variable);
    // An unset variable reads as empty, which is not absolute either, so it takes the fallback
    // too; the fallback must start with a slash because it is appended directly.
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QDir::homePath() + fallback;
}

// A slash cannot stand in a file name, so application/x-qorlith becomes application-x-qorlith. The
// package, the desktop entry and the icon file have to agree on this name.
QString iconName() {
    return QString::fromLatin1(kMimeType).replace(QLatin1Char('/'), QLatin1Char('-'));
}

// Writes `bytes` as the whole of `path`, replacing it at once (QSaveFile) or not at all.
bool writeWholeFile(const QString& path, const QByteArray& bytes) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

// The file's contents, empty when it does not exist; nothing when it exists but cannot be read, so
// that it is not replaced by a file without the entries it holds.
std::optional<QByteArray> readIfExists(const QString& path) {
    QFile file(path);
    if (!file.exists())
        return QByteArray();
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The string escapes of desktop entry values.
QString escapeString(const QString& text) {
    QString out;
    // A single pass keeps the backslash put in for a line break or tab from being escaped again.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\':
            out += QLatin1String("\\\\");
            break;
        case '\n':
            out += QLatin1String("\\n");
            break;
        case '\t':
            out += QLatin1String("\\t");
            break;
        case '\r':
            out += QLatin1String("\\r");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The program of a command value `"<program>" "%1"`; empty when the value has another form. The
// program is taken up to the last quote, as a path here may itself hold quotes.
QString commandProgram(const QString& command) {
    const QLatin1String tail("\" \"%1\"");
    // The tail has 6 characters, so a command of 7 holds only quotes around nothing and is
    // refused. "/a/b" "%1" has 11, which leaves the 4 characters /a/b.
    if (!command.startsWith(QLatin1Char('"')) || !command.endsWith(tail) ||
        command.size() <= tail.size() + 1)
        return {};
    return command.mid(1, command.size() - tail.size() - 1);
}

// /opt/q/qorlithShow gives qorlithShow.desktop. The same id names the file under applications and
// the entry in mimeapps.list, which must match for the handler to be found.
QString desktopIdOf(const QString& program) {
    QString name = QFileInfo(program).fileName();
    if (name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        name.chop(4);
    return name + QLatin1String(".desktop");
}

QByteArray desktopEntry(const QString& program) {
    const QString name = QFileInfo(program).fileName();
    const QString mime = QString::fromLatin1(kMimeType);
    const QString text = QLatin1String("[Desktop Entry]\n"
                                       "Type=Application\n"
                                       "Name=") +
                         escapeString(name) + QLatin1String("\nExec=") +
                         quoteExecArgument(program) + QLatin1String(" %f\nIcon=") + iconName() +
                         QLatin1String("\nMimeType=") + mime +
                         QLatin1String(";\nTerminal=false\nCategories=Office;\n");
    return text.toUtf8();
}

QByteArray mimePackage(const QString& extension) {
    const QString text =
        QLatin1String(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <mime-type type=\"") +
        QLatin1String(kMimeType) +
        QStringLiteral("\">\n"
                       "    <comment>Qorlith slide document</comment>\n"
                       "    <comment xml:lang=\"ru\">Документ слайдов Qorlith</comment>\n"
                       "    <icon name=\"") +
        iconName() +
        QLatin1String("\"/>\n"
                      "    <generic-icon name=\"x-office-presentation\"/>\n"
                      "    <glob pattern=\"*") +
        extension.toHtmlEscaped() +
        QLatin1String("\"/>\n"
                      "  </mime-type>\n"
                      "</mime-info>\n");
    return text.toUtf8();
}

// `argument` single-quoted for the shell where it holds anything but plain path characters.
QString shellQuoted(const QString& argument) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_./+-]+$"));
    if (plain.match(argument).hasMatch())
        return argument;
    QString quoted = argument;
    // Nothing can be escaped inside single quotes, so each quote closes the string, adds an
    // escaped quote and opens it again: it's becomes 'it'\''s'.
    quoted.replace(QLatin1Char('\''), QLatin1String("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

bool underAny(const QString& path, const QStringList& roots) {
    for (const QString& root : roots) {
        const QString folder = QDir::cleanPath(root);
        // The added slash makes /usr match /usr/bin/x but not /usrlocal/x.
        if (path.startsWith(folder + QLatin1Char('/')))
            return true;
    }
    return false;
}

// Gives the tool 60 seconds and then kills it. A missing tool or folder is passed over and the
// exit status is not read, so a refresh cannot change the outcome of the writes.
void runTool(const QString& tool, const QString& folder) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty() || !QFileInfo(folder).isDir())
        return;
    QProcess process;
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(program, {folder});
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
    }
}

} // namespace

XdgFolders XdgFolders::fromEnvironment() {
    return {homeFolder("XDG_DATA_HOME", QStringLiteral("/.local/share")),
            homeFolder("XDG_CONFIG_HOME", QStringLiteral("/.config"))};
}

XdgClassesRootWriter::XdgClassesRootWriter(XdgFolders folders, QByteArray iconPng)
    : folders_(std::move(folders)), iconPng_(std::move(iconPng)) {}

// Qorlith_File\shell\Open\command has 4 parts and Qorlith_File\DefaultIcon has 2; the ProgID
// itself is not checked. The icon row's value goes unused, as the picture came with the
// constructor. Any other shape returns false, which makes writeRows stop.
bool XdgClassesRootWriter::writeDefault(const std::wstring& key, const std::wstring& value) {
    const QString k = QString::fromStdWString(key);
    const QString v = QString::fromStdWString(value);
    const QStringList parts = k.split(QLatin1Char('\\'));
    if (parts.size() == 1 && k.startsWith(QLatin1Char('.')) && k.size() > 1 && !v.isEmpty())
        return writeMimePackage(k);
    if (parts.size() == 4 && parts[1].compare(QLatin1String("shell"), Qt::CaseInsensitive) == 0 &&
        parts[3].compare(QLatin1String("command"), Qt::CaseInsensitive) == 0)
        return writeHandler(parts[2], v);
    if (parts.size() == 2 &&
        parts[1].compare(QLatin1String("DefaultIcon"), Qt::CaseInsensitive) == 0)
        return writeIcon();
    return false;
}

bool XdgClassesRootWriter::writeMimePackage(const QString& extension) {
    return writeWholeFile(folders_.dataHome + QLatin1String("/mime/packages/qorlith.xml"),
                          mimePackage(extension));
}

bool XdgClassesRootWriter::writeHandler(const QString& verb, const QString& command) {
    const QString program = commandProgram(command);
    if (program.isEmpty())
        return false;
    const QString id = desktopIdOf(program);
    // The desktop entry is written first, so that the list is not made to name an id whose file
    // could not be created.
    if (!writeWholeFile(folders_.dataHome + QLatin1String("/applications/") + id,
                        desktopEntry(program)))
        return false;
    // Open is the type's default action; any other verb offers the program among its handlers.
    const bool makeDefault = verb.compare(QLatin1String("Open"), Qt::CaseInsensitive) == 0;
    if (makeDefault && !writeThumbnailer(program))
        return false;
    const QString list = folders_.configHome + QLatin1String("/mimeapps.list");
    const std::optional<QByteArray> current = readIfExists(list);
    return current && writeWholeFile(list, mergeMimeApps(*current, QString::fromLatin1(kMimeType),
                                                         id, makeDefault));
}

bool XdgClassesRootWriter::writeIcon() {
    if (iconPng_.isEmpty())
        return false;
    return writeWholeFile(folders_.dataHome + QLatin1String("/icons/hicolor/32x32/mimetypes/") +
                              iconName() + QLatin1String(".png"),
                          iconPng_);
}

bool XdgClassesRootWriter::writeThumbnailer(const QString& viewer) {
    // canonicalFilePath is empty for a missing file and resolves links, so a link under /opt to a
    // program in a home folder is judged by its real place.
    const QString program =
        QFileInfo(QFileInfo(viewer).dir().filePath(QStringLiteral("qorlith-thumbnailer")))
            .canonicalFilePath();
    if (program.isEmpty() || !underAny(program, folders_.sandboxRoots))
        return true; // nothing a file manager could run
    return writeWholeFile(folders_.dataHome + QLatin1String("/thumbnailers/qorlix.thumbnailer"),
                          thumbnailerEntry(program));
}

void XdgClassesRootWriter::refresh() {
    runTool(QStringLiteral("update-mime-database"), folders_.dataHome + QLatin1String("/mime"));
    runTool(QStringLiteral("update-desktop-database"),
            folders_.dataHome + QLatin1String("/applications"));
}

QString quoteExecArgument(const QString& argument) {
    // A reader undoes the string escapes first and the quoting second, so they are applied in the
    // opposite order: a dollar sign becomes \$ and then \\$ in the file, and one backslash ends up
    // as four.
    QString quoted = QStringLiteral("\"");
    for (const QChar c : argument) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') ||
            c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted += QLatin1Char('"');
    return escapeString(quoted).replace(QLatin1Char('%'), QLatin1String("%%"));
}

QByteArray thumbnailerEntry(const QString& program) {
    // Percent signs are doubled before the field codes are appended, so those codes stay active.
    // TryExec takes the bare path with string escapes only, while /opt/a b/t appears in Exec as
    // '/opt/a b/t'.
    const QString exec = shellQuoted(program).replace(QLatin1Char('%'), QLatin1String("%%"));
    const QString text = QLatin1String("[Thumbnailer Entry]\nTryExec=") + escapeString(program) +
                         QLatin1String("\nExec=") + escapeString(exec) +
                         QLatin1String(" -s %s %i %o\nMimeType=") + QLatin1String(kMimeType) +
                         QLatin1String(";\n");
    return text.toUtf8();
}

namespace {

// One "type=a;b;" entry of a mimeapps.list section, with the line it came from.
struct ListEntry {
    // Index into the lines, or -1 when there is no entry; adding or removing lines makes it stale.
    qsizetype line = -1;
    QStringList ids;
};

bool isSectionHeader(const QByteArray& line) {
    return line.trimmed().startsWith('[');
}

qsizetype findSection(const QList<QByteArray>& lines, const QByteArray& header) {
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].trimmed() == header)
            return i;
    return -1;
}

qsizetype sectionEnd(const QList<QByteArray>& lines, qsizetype header) {
    qsizetype end = header + 1;
    while (end < lines.size() && !isSectionHeader(lines[end]))
        ++end;
    return end;
}

// Takes the first entry with this key. Spaces around ids and empty pieces are dropped, so "k=a;
// b;" gives a and b.
ListEntry findEntry(const QList<QByteArray>& lines, qsizetype header, const QByteArray& key) {
    for (qsizetype i = header + 1; i < sectionEnd(lines, header); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype eq = line.indexOf('=');
        if (line.startsWith('#') || eq < 0 || line.left(eq).trimmed() != key)
            continue;
        ListEntry entry{i, {}};
        for (const QByteArray& id : line.mid(eq + 1).split(';'))
            if (!id.trimmed().isEmpty())
                entry.ids += QString::fromUtf8(id.trimmed());
        return entry;
    }
    return {};
}

// Gives `key` in `section` the list that `change` makes of the present one; an empty list removes
// the entry.
template <typename Change>
void updateEntry(QList<QByteArray>& lines, const QByteArray& section, const QByteArray& key,
                 Change change) {
    const QByteArray header = '[' + section + ']';
    qsizetype at = findSection(lines, header);
    const ListEntry entry = at < 0 ? ListEntry{} : findEntry(lines, at, key);
    const QStringList ids = change(entry.ids);
    // An unchanged list leaves the lines alone. With no entry present, removing an id yields an
    // empty list equal to the present one, so no empty section or entry is created; beyond this
    // point a missing entry has ids to write.
    if (ids == entry.ids)
        return;
    const QByteArray line = key + '=' + ids.join(QLatin1Char(';')).toUtf8() + ';';
    if (entry.line >= 0) {
        if (ids.isEmpty())
            lines.removeAt(entry.line);
        else
            lines[entry.line] = line;
        return;
    }
    if (at < 0) {
        if (!lines.isEmpty() && !lines.constLast().trimmed().isEmpty())
            lines += QByteArray();
        lines += header;
        at = lines.size() - 1;
    }
    // After the section's last entry, before the blank lines that part it from the next one.
    qsizetype insert = sectionEnd(lines, at);
    // With [A], x=1;, an empty line and [B], the section ends at 3 and the entry goes in at 2. The
    // bound keeps it below the header when the section is empty.
    while (insert > at + 1 && lines[insert - 1].trimmed().isEmpty())
        --insert;
    lines.insert(insert, line);
}

} // namespace

QByteArray mergeMimeApps(const QByteArray& mimeApps, const QString& mimeType,
                         const QString& desktopId, bool makeDefault) {
    // A final newline leaves an empty last piece, dropped here and restored by the join at the
    // end. Even empty input splits into one piece, so constLast has an element to look at.
    QList<QByteArray> lines = mimeApps.split('\n');
    if (lines.constLast().isEmpty())
        lines.removeLast();
    const QByteArray key = mimeType.toUtf8();
    if (makeDefault) {
        // The first id in the list is the preferred one, so a;id;b becomes id;a;b and the other
        // programs stay behind it as fallbacks.
        updateEntry(lines, "Default Applications", key, [&](QStringList ids) {
            ids.removeAll(desktopId);
            ids.prepend(desktopId);
            return ids;
        });
    } else {
        updateEntry(lines, "Added Associations", key, [&](QStringList ids) {
            if (!ids.contains(desktopId))
                ids += desktopId;
            return ids;
        });
    }
    // A handler the user once removed from the type is offered again.
    updateEntry(lines, "Removed Associations", key, [&](QStringList ids) {
        ids.removeAll(desktopId);
        return ids;
    });
    return lines.join('\n') + '\n';
}

} // namespace qorlith::reg
