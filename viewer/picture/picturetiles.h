#pragma once
// The full-size pixels of a picture too large to decode whole, decoded by tiles on the shared
// decode threads (picturedecode.h), one region at a time: the tiles on screen first, then those
// around them, ahead of the pan. Tiles are kept up to a memory budget, those farthest from the
// screen given up first. Each tile is turned upright as it arrives, so that drawing it at 100 %
// copies its pixels.
#include "core/picture.h"

#include <QImage>
#include <QList>
#include <QMap>
#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace qorlith {

class PictureTiles : public QObject {
    Q_OBJECT
public:
    // Tiles of the stored picture; the width a multiple of what the decoder crops by.
    static constexpr int kTileWidth = 256;
    static constexpr int kTileHeight = 128;
    // What the kept tiles may take; with the region being decoded they stay within
    // Picture::kMaxDecodedBytes.
    static constexpr qint64 kBudget = Picture::kMaxDecodedBytes / 2;

    explicit PictureTiles(QObject* parent = nullptr);
    ~PictureTiles() override;

    void setPicture(const Picture& picture);
    // Decodes the tiles under `shown` first, then those under `ahead` (areas of the upright
    // picture, in its pixels); earlier wishes not yet begun are dropped.
    void want(const QRect& shown, const QRect& ahead);
    // Whether every pixel of `area` (of the upright picture) is decoded.
    bool covers(const QRect& area) const;
    // Calls `draw` with each decoded tile meeting `area`: its place in the upright picture and
    // its pixels.
    void forEachTile(const QRect& area,
                     const std::function<void(const QRect&, const QImage&)>& draw) const;
    qint64 bytes() const { return bytes_; }

signals:
    // More tiles were decoded.
    void arrived();

private:
    struct Tile {
        QRect upright;
        QImage image;
    };
    struct Job {
        quint64 generation;
        SharedBytes data;
        int orientation;
        QSize stored;
        QRect tiles; // in tile columns and rows
    };

    QRect storedArea(const QRect& upright) const;
    QRect tilesUnder(const QRect& upright) const;
    // The smallest range within `tiles` holding every tile not yet decoded; empty when none.
    QRect missingWithin(const QRect& tiles) const;
    void accept(quint64 generation, QList<QPair<int, Tile>> tiles);
    static QList<QPair<int, Tile>> decode(const Job& job);

    // The regions still to decode, shared with the decode that works through them, which hands
    // its tiles to `owner` while there is one.
    struct Queue {
        std::mutex mutex;
        std::deque<Job> jobs;
        bool draining = false; // a decode works through the jobs
        PictureTiles* owner = nullptr;
    };
    static void drain(const std::shared_ptr<Queue>& queue);

    Picture picture_;
    quint64 generation_ = 0;
    QMap<int, Tile> tiles_;
    qint64 bytes_ = 0;
    QRect shownTiles_;
    QList<QRect> asked_; // the ranges last asked for, not yet all decoded

    std::shared_ptr<Queue> queue_;
};

} // namespace qorlith
