/*
 * Adds a document to the desktop's recent list and reads the desktop's setting for remembering
 * files. Adding loads the whole list, changes one entry in memory and writes the whole list back,
 * so it goes on only after a successful load or when no list exists yet. The two parts share no
 * state, and adding does not consult the setting itself.
 */
#include "ui/desktoprecent.h"

// GLib's headers use "signals" as a name, which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <memory>

namespace qorlith {

namespace {

struct GFreeDeleter {
    void operator()(gchar* p) const { g_free(p); }
};
using GChars = std::unique_ptr<gchar, GFreeDeleter>;

struct BookmarkDeleter {
    void operator()(GBookmarkFile* b) const { g_bookmark_file_free(b); }
};

} // namespace

QString desktopRecentFilePath() {
    const GChars path(g_build_filename(g_get_user_data_dir(), "recently-used.xbel", nullptr));
    return QFile::decodeName(path.get());
}

bool addToDesktopRecent(const QString& path) {
    const QByteArray xbel = QFile::encodeName(desktopRecentFilePath());
    // Made absolute because g_filename_to_uri fails on a relative path.
    const QByteArray file = QFile::encodeName(QFileInfo(path).absoluteFilePath());
    const GChars uri(g_filename_to_uri(file.constData(), nullptr, nullptr));
    if (!uri)
        return false;
    std::unique_ptr<GBookmarkFile, BookmarkDeleter> bookmarks(g_bookmark_file_new());
    GError* error = nullptr;
    if (!g_bookmark_file_load_from_file(bookmarks.get(), xbel.constData(), &error)) {
        // A missing list is started; one that cannot be read or parsed is not overwritten.
        const bool missing = g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT);
        // Also sets the pointer back to null, which GLib requires before the write below can
        // report through it.
        g_clear_error(&error);
        if (!missing)
            return false;
    }
    const QFileInfo program(QCoreApplication::applicationFilePath());
    const QByteArray name = program.fileName().toUtf8();
    // Quoting keeps a program path with spaces one argument: /opt/my app/x becomes '/opt/my app/x'
    // %u, where %u stands for the document's URI.
    const GChars quoted(g_shell_quote(QFile::encodeName(program.absoluteFilePath()).constData()));
    const QByteArray exec = QByteArray(quoted.get()) + " %u";
    g_bookmark_file_set_mime_type(bookmarks.get(), uri.get(), kDocumentMimeType);
    g_bookmark_file_add_application(bookmarks.get(), uri.get(), name.constData(), exec.constData());
    const GChars folder(g_path_get_dirname(xbel.constData()));
    // Succeeds when the folder already exists; a new one is open to its owner only.
    if (g_mkdir_with_parents(folder.get(), 0700) != 0)
        return false;
    const bool written = g_bookmark_file_to_file(bookmarks.get(), xbel.constData(), &error);
    g_clear_error(&error);
    return written;
}

bool desktopRemembersRecent() {
    // g_settings_new aborts when the schema is not installed: look it up first.
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return true;
    // The lookup returns a reference that must be released below, while the default source is only
    // borrowed.
    GSettingsSchema* schema =
        g_settings_schema_source_lookup(source, "org.gnome.desktop.privacy", TRUE);
    if (!schema)
        return true;
    bool remember = true;
    // Reading a key the schema lacks would abort the program, so it is checked first.
    if (g_settings_schema_has_key(schema, "remember-recent-files")) {
        GSettings* settings = g_settings_new_full(schema, nullptr, nullptr);
        remember = g_settings_get_boolean(settings, "remember-recent-files");
        g_object_unref(settings);
    }
    g_settings_schema_unref(schema);
    return remember;
}

} // namespace qorlith
