#pragma once
// The viewer following its document's file: it watches the file and its folder, and once the file
// has changed and stayed unchanged for a while, with no save of it running, reads it again in
// place of what is shown (reload.h). Where no watch can be set it looks at the file's identity at
// intervals instead. A reload that cannot read the file keeps the old content and shows the
// reload bar, whose "Повторить" tries again.
#include "core/fileio/fileidentity.h"

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>

class TfrmMain;

namespace qorlith {

class ReloadBar;

struct FollowSettings {
    int quietMs = 300; // how long a changed file must stay unchanged before it is read
    int pollMs = 1000; // how often its identity is looked at where it cannot be watched
    bool watch = true; // false acts as where no watch can be set (some network folders)
};
// The settings a follower takes from its next document on; null puts the program's back.
void setFollowSettingsForTesting(const FollowSettings* settings);

class DocumentFollower : public QObject {
    Q_OBJECT
public:
    explicit DocumentFollower(TfrmMain* main);
    ~DocumentFollower() override;

    // The bar that says a reload failed; the main window places it along its top.
    ReloadBar* bar() const { return bar_; }
    // Runs `read`, the load of `path`; once it has read the document, follows `path` from the
    // state it had before the read (a change meanwhile is read again) and hides the bar.
    bool load(const QString& path, const std::function<bool()>& read);
    // Reads the file again now, unless a presentation, a modal box or a save holds it back.
    void retry();

    // The file followed (empty before a document was read) and whether it is looked at by
    // intervals, not watched.
    const QString& path() const { return path_; }
    bool polling() const { return poll_.isActive(); }
    // Whether a change of the file waits to be read.
    bool changePending() const { return quiet_.isActive() || pending_; }

private:
    void fileChanged();
    void folderChanged();
    void pollTick();
    // After the quiet period: reads the file when it changed and nothing holds a reload back.
    void check();
    bool heldBack() const;
    void reload();
    // Sets the watches on the file and its folder again; polls where one cannot be set.
    void rewatch(bool fileAgain);
    void unwatch();

    TfrmMain* main_;
    ReloadBar* bar_;
    QFileSystemWatcher watcher_;
    QTimer quiet_;
    QTimer poll_;
    FollowSettings settings_;
    QString path_;
    std::optional<FileIdentity> seen_;  // at the last change noticed
    std::optional<FileIdentity> tried_; // before the last read, whether it succeeded or not
    bool pending_ = false;              // a change the identity may not show, or a retry
};

} // namespace qorlith
