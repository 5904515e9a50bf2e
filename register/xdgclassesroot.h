#pragma once
// The freedesktop back end: each value of the classes root becomes its counterpart in the current
// user's data and configuration folders.
//   ".qorlix" -> ProgID             a shared-mime-info package declaring the type for "*.qorlix"
//   ProgID\shell\Open\command       a desktop entry for the program, the type's default application
//   ProgID\shell\<verb>\command     a desktop entry for the program, added to the type's handlers
//   ProgID\DefaultIcon              the viewer's icon in the hicolor theme, under the type's icon
//   name
// With the Open command comes the thumbnailer entry for the qorlith-thumbnailer beside the viewer,
// where file managers' thumbnail sandboxes can see it.
#include "register/registration.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace qorlith::reg {

// The document type on freedesktop systems.
inline constexpr char kMimeType[] = "application/x-qorlith";

struct XdgFolders {
    QString dataHome;   // $XDG_DATA_HOME, by default ~/.local/share
    QString configHome; // $XDG_CONFIG_HOME, by default ~/.config
    // The folders a file manager's thumbnail sandbox shows (GNOME's binds only system folders): a
    // thumbnailer elsewhere would be registered and never run.
    QStringList sandboxRoots = {QStringLiteral("/usr"), QStringLiteral("/opt")};
    static XdgFolders fromEnvironment();
};

class XdgClassesRootWriter final : public ClassesRootWriter {
public:
    // `iconPng` is the viewer's icon; a desktop file cannot point into an executable for it.
    XdgClassesRootWriter(XdgFolders folders, QByteArray iconPng);
    bool writeDefault(const std::wstring& key, const std::wstring& value) override;
    // Rebuilds the MIME and desktop caches with the system's tools, when they are installed.
    void refresh() override;

private:
    bool writeMimePackage(const QString& extension);
    bool writeHandler(const QString& verb, const QString& command);
    bool writeIcon();
    bool writeThumbnailer(const QString& viewer);

    XdgFolders folders_;
    QByteArray iconPng_;
};

// `argument` quoted for the Exec key of a desktop entry, as it is written in the file: inside
// double quotes with '"', '`', '$' and '\' escaped, the string escapes applied on top, and '%'
// doubled.
QString quoteExecArgument(const QString& argument);

// The thumbnailer entry for `program`: its Exec line with the program quoted for the shell-like
// parsing file managers apply after filling in the fields.
QByteArray thumbnailerEntry(const QString& program);

// `mimeApps` (a mimeapps.list) with `desktopId` set as the default application of `mimeType`
// (`makeDefault`) or added to its associations; every other entry is kept as it was.
QByteArray mergeMimeApps(const QByteArray& mimeApps, const QString& mimeType,
                         const QString& desktopId, bool makeDefault);

} // namespace qorlith::reg
