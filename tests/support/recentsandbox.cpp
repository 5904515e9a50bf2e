/*
 * Sends the process's home and settings folders into a temporary folder, then lets a test see what
 * the desktop's recent-files list holds. Each query parses the list file anew with GLib's bookmark
 * API, so it shows what is on disk at that moment. Entries are keyed by URI, so lookups by path go
 * through uriOf first. A list that cannot be loaded reads as empty, or as a count of 0.
 */
#include "tests/support/recentsandbox.h"

#include "ui/desktoprecent.h"

#pragma push_macro("signals")
#undef signals
#include <glib.h>
#pragma pop_macro("signals")

#include <QDir>
#include <QFile>

namespace qorlith::test {

namespace {

// A loaded copy of the desktop's list, freed on scope exit.
class DesktopList {
public:
    DesktopList() : file_(g_bookmark_file_new()) {
        const QByteArray xbel = QFile::encodeName(desktopRecentFilePath());
        // No error details are asked for: a file that is absent or malformed just leaves loaded_
        // false, and get() then returns null.
        loaded_ = g_bookmark_file_load_from_file(file_, xbel.constData(), nullptr);
    }
    ~DesktopList() { g_bookmark_file_free(file_); }
    DesktopList(const DesktopList&) = delete;
    DesktopList& operator=(const DesktopList&) = delete;
    GBookmarkFile* get() const { return loaded_ ? file_ : nullptr; }

private:
    GBookmarkFile* file_;
    bool loaded_ = false;
};

} // namespace

RecentSandbox::RecentSandbox() {
    const QByteArray root = QFile::encodeName(dir_.path());
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/config");
    qputenv("XDG_DATA_HOME", root + "/data");
    qputenv("XDG_CACHE_HOME", root + "/cache");
    qputenv("GSETTINGS_BACKEND", "memory");
    qunsetenv("QORLITH_NO_RECENT");
}

void RecentSandbox::reset() const {
    // The whole config folder goes, not one file in it, while the cache folder stays as it is.
    QDir(path(QStringLiteral("config"))).removeRecursively();
    QFile::remove(desktopRecentFilePath());
}

QStringList RecentSandbox::desktopUris() {
    QStringList out;
    const DesktopList list;
    if (!list.get())
        return out;
    gsize count = 0;
    gchar** uris = g_bookmark_file_get_uris(list.get(), &count);
    for (gsize i = 0; i < count; ++i)
        out << QString::fromUtf8(uris[i]);
    g_strfreev(uris);
    return out;
}

QString RecentSandbox::uriOf(const QString& path) {
    gchar* uri = g_filename_to_uri(QFile::encodeName(path).constData(), nullptr, nullptr);
    const QString out = QString::fromUtf8(uri);
    g_free(uri);
    return out;
}

QString RecentSandbox::desktopMimeType(const QString& path) {
    const DesktopList list;
    if (!list.get())
        return {};
    gchar* mime =
        g_bookmark_file_get_mime_type(list.get(), uriOf(path).toUtf8().constData(), nullptr);
    // An unknown URI gives null here, which fromUtf8 turns into a null string and g_free accepts.
    const QString out = QString::fromUtf8(mime);
    g_free(mime);
    return out;
}

QStringList RecentSandbox::desktopApplications(const QString& path) {
    QStringList out;
    const DesktopList list;
    if (!list.get())
        return out;
    // Must start at 0: for an unknown URI GLib returns null without setting the count, and the
    // loop then reads nothing.
    gsize count = 0;
    gchar** apps = g_bookmark_file_get_applications(list.get(), uriOf(path).toUtf8().constData(),
                                                    &count, nullptr);
    for (gsize i = 0; i < count; ++i)
        out << QString::fromUtf8(apps[i]);
    g_strfreev(apps);
    return out;
}

int RecentSandbox::desktopUseCount(const QString& path, const QString& name) {
    const DesktopList list;
    guint count = 0;
    if (!list.get() || !g_bookmark_file_get_application_info(
                           list.get(), uriOf(path).toUtf8().constData(), name.toUtf8().constData(),
                           nullptr, &count, nullptr, nullptr))
        return 0;
    return int(count);
}

} // namespace qorlith::test
