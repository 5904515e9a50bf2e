#pragma once
// Pictures decoded off the user-interface thread: a few worker threads for the whole program,
// shared by every window that shows a picture, which get their pixels back on their own thread
// once they are made. A window draws nothing of a picture (or its pixels of another size) until
// then, so a picture that takes long to decode never holds up the window.
#include "core/picture.h"

#include <QFutureWatcher>
#include <QImage>
#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

namespace qorlith {

// Runs `work` on the shared decode threads.
void startPictureDecode(std::function<void()> work);

// For tests and benchmarks. While held, decodes wait before they begin (a decode that takes as
// long as the test likes).
void holdPictureDecodes(bool held);
// Decodes started since the program began, and those started but not yet done.
quint64 pictureDecodesStarted();
int pictureDecodesInFlight();
// Handles events until no decode is queued or running and what they made has been handed over;
// false when that takes longer than `timeoutMs`.
bool waitForPictureDecodes(int timeoutMs = 30000);
// Handles events until `done` holds, asked once more when what was posted meanwhile is handled;
// false when that takes longer than `timeoutMs`. For the waits of tests and benchmarks.
bool handleEventsUntil(const std::function<bool()>& done, int timeoutMs);

// A picture's pixels at one size, as renderPicture makes them, decoded on the shared threads.
// Asking for another size (or picture) drops any decode on its way, so that a result made for an
// old size is never handed over; what the last decode made stays available as a stand-in.
class PictureDecode : public QObject {
    Q_OBJECT
public:
    explicit PictureDecode(QObject* parent = nullptr);
    ~PictureDecode() override;

    // The pixels of `picture` at `size` once they are made. Until then a null image, and their
    // decode is started unless it is on its way; ready() tells when they come. A picture that
    // cannot be drawn at that size stays null and is not decoded again at that size.
    const QImage& pixels(const Picture& picture, QSize size);
    // What the last decode of this picture made, at whatever size it was asked for (null when
    // none has come since reset()).
    const QImage& held() const { return image_; }
    // Whether the pixels last asked for are on their way.
    bool isPending() const { return pending_; }
    // Forgets the pixels and drops any decode on its way.
    void reset();

signals:
    // The pixels asked for are made (or found undrawable).
    void ready();

private:
    void arrived();

    Picture picture_;
    QSize size_;
    QImage image_;
    QSize imageFor_; // the size image_ was made for
    bool pending_ = false;
    bool done_ = false; // a decode for picture_ at size_ has come back
    QFutureWatcher<QImage> watcher_;
    // The request whose result is still wanted; a queued decode for another one is skipped.
    std::shared_ptr<std::atomic<quint64>> wanted_;
    quint64 generation_ = 0;
};

} // namespace qorlith
