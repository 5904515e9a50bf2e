#pragma once
// A home of its own for tests that record recent documents: HOME, XDG_CONFIG_HOME and
// XDG_DATA_HOME point into a temporary folder, the desktop settings come from memory (the desktop
// remembers recent files), and QORLITH_NO_RECENT, which the test runner sets for every other test,
// is lifted. Make it in main() before the application object: Qt and GLib read these folders once.
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace qorlith::test {

class RecentSandbox {
public:
    RecentSandbox();
    QString path(const QString& name) const { return dir_.filePath(name); }
    // Removes the stored list and the desktop's list, so each test starts with none.
    void reset() const;
    // The URIs of the desktop's recent files, read back with GLib, and for one of them its MIME
    // type and the applications that used it (empty when the entry is missing).
    static QStringList desktopUris();
    static QString desktopMimeType(const QString& path);
    static QStringList desktopApplications(const QString& path);
    // How often the entry was recorded by the application `name` (0 when it was not).
    static int desktopUseCount(const QString& path, const QString& name);
    static QString uriOf(const QString& path);

private:
    QTemporaryDir dir_;
};

} // namespace qorlith::test
