#include "viewer/follow/documentfollower.h"

#include "viewer/follow/reload.h"
#include "viewer/follow/reloadbar.h"
#include "viewer/follow/savelock.h"
#include "viewer/frmMainUnit.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>


namespace qorlith {

namespace {

const FollowSettings* g_settings = nullptr;

// The identity of the file at `path` now; none while there is no such file.
std::optional<FileIdentity> identityAt(const QString& path) {
    return fileIdentityAt(QFile::encodeName(path).constData());
}

} // namespace

void setFollowSettingsForTesting(const FollowSettings* settings) {
    g_settings = settings;
}

DocumentFollower::DocumentFollower(TfrmMain* main)
    : QObject(main), main_(main), bar_(new ReloadBar(main)) {
    bar_->hide();
    quiet_.setSingleShot(true);
    connect(&quiet_, &QTimer::timeout, this, &DocumentFollower::check);
    connect(&poll_, &QTimer::timeout, this, &DocumentFollower::pollTick);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, &DocumentFollower::fileChanged);
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this,
            &DocumentFollower::folderChanged);
    connect(bar_, &ReloadBar::retryClicked, this, &DocumentFollower::retry);
}

DocumentFollower::~DocumentFollower() = default;

bool DocumentFollower::load(const QString& path, const std::function<bool()>& read) {
    const std::optional<FileIdentity> before = identityAt(path);
    if (!read())
        return false;
    if (path != path_) {
        unwatch();
        path_ = path;
    }
    settings_ = g_settings ? *g_settings : FollowSettings();
    quiet_.setInterval(settings_.quietMs);
    poll_.setInterval(settings_.pollMs);
    seen_ = tried_ = before;
    pending_ = false;
    quiet_.stop();
    bar_->hide();
    rewatch(true);
    // A change between that look and the watch shows in the identity.
    if (identityAt(path_) != before)
        folderChanged();
    return true;
}

void DocumentFollower::retry() {
    pending_ = true;
    quiet_.stop();
    check();
}

void DocumentFollower::fileChanged() {
    // The content may change without its identity (the same size within one tick of the clock).
    pending_ = true;
    rewatch(true); // a rename or a removal ended the file's watch
    seen_ = identityAt(path_);
    quiet_.start();
}

void DocumentFollower::folderChanged() {
    rewatch(false);
    seen_ = identityAt(path_);
    quiet_.start();
}

void DocumentFollower::pollTick() {
    if (settings_.watch)
        rewatch(false);
    const std::optional<FileIdentity> now = identityAt(path_);
    if (now != seen_) {
        seen_ = now;
        quiet_.start();
    }
}

void DocumentFollower::check() {
    if (path_.isEmpty())
        return;
    const std::optional<FileIdentity> now = identityAt(path_);
    if (now != seen_) { // still changing
        seen_ = now;
        quiet_.start();
        return;
    }
    if (!now || (!pending_ && now == tried_))
        return; // gone (a new file of the name shows in the folder), or nothing new
    if (heldBack()) {
        quiet_.start(); // looked at again after another quiet period
        return;
    }
    reload();
}

bool DocumentFollower::heldBack() const {
    // A presentation shows the model; a modal box or a menu runs inside a page's handler; a
    // pressed button may be a drag or a click under way.
    return main_->presentation() || QApplication::activeModalWidget() ||
           QApplication::activePopupWidget() || QGuiApplication::mouseButtons() != Qt::NoButton ||
           saveRunning(path_);
}

void DocumentFollower::reload() {
    const std::optional<FileIdentity> before = identityAt(path_);
    tried_ = before;
    pending_ = false;
    if (reloadDocument(*main_, path_))
        return;
    const std::optional<FileIdentity> after = identityAt(path_);
    if (after != before) { // changed while it was read: read again once it is quiet
        seen_ = after;
        quiet_.start();
        return;
    }
    bar_->showFailure();
}

void DocumentFollower::rewatch(bool fileAgain) {
    if (!settings_.watch) {
        if (!poll_.isActive())
            poll_.start();
        return;
    }
    const QString folder = QFileInfo(path_).absolutePath();
    if (fileAgain && watcher_.files().contains(path_))
        watcher_.removePath(path_);
    const bool fileWatched = watcher_.files().contains(path_) || watcher_.addPath(path_);
    const bool folderWatched = watcher_.directories().contains(folder) || watcher_.addPath(folder);
    if (fileWatched && folderWatched)
        poll_.stop();
    else if (!poll_.isActive())
        poll_.start();
}

void DocumentFollower::unwatch() {
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    poll_.stop();
}

} // namespace qorlith
