/*
 * Keeps the full-size tiles of a large picture, decoding them off the owner's thread. want turns
 * areas of the upright picture into ranges of stored tiles and queues those missing. One drain at
 * a time works through the queue and posts the results back to accept, which stores them, trims to
 * the budget and emits arrived. The mutex guards the queue alone; the tile map is touched just on
 * the owner's side. A generation number, raised with each setPicture, tells late results from
 * current ones.
 */
#include "viewer/picture/picturetiles.h"

#include "ui/picturedecode.h"
#include "ui/upright.h"

#include <QMetaObject>

namespace qorlith {

namespace {

// The memory a tile's pixels take (a view of a region counts its own part of it).
qint64 tileBytes(const QImage& image) {
    // Four bytes a pixel: a full tile of 256 by 128 takes 131,072. Widening to 64 bits comes
    // before the multiplication, so it cannot overflow an int.
    return qint64(image.width()) * image.height() * 4;
}

} // namespace

// The queue is shared, not a plain member, because a drain still running on a decode thread may
// outlive this object.
PictureTiles::PictureTiles(QObject* parent) : QObject(parent), queue_(std::make_shared<Queue>()) {
    queue_->owner = this;
}

// A region being decoded goes on to its end, and its tiles to nobody.
PictureTiles::~PictureTiles() {
    // Waits for a drain that is just posting its tiles. Once owner is null nothing more is posted,
    // and Qt discards calls already posted to a destroyed object.
    const std::lock_guard lock(queue_->mutex);
    queue_->owner = nullptr;
    queue_->jobs.clear();
}

void PictureTiles::setPicture(const Picture& picture) {
    picture_ = picture;
    // A job already being decoded cannot be recalled; its tiles arrive with the old number and
    // accept refuses them. Clearing asked_ below lets the same ranges be requested again.
    ++generation_;
    tiles_.clear();
    bytes_ = 0;
    asked_.clear();
    const std::lock_guard lock(queue_->mutex);
    queue_->jobs.clear();
}

// Takes an upright area back to the picture as stored, where tiles are counted. Under a quarter
// turn an area 100 wide and 200 high becomes 200 by 100. Fractions round outwards, and whatever
// lies beyond the picture is cut off.
QRect PictureTiles::storedArea(const QRect& upright) const {
    const QSize stored = picture_.size();
    const QTransform back = uprightTransform(picture_.orientation(), stored).inverted();
    return back.mapRect(QRectF(upright)).toAlignedRect() & QRect(QPoint(0, 0), stored);
}

QRect PictureTiles::tilesUnder(const QRect& upright) const {
    const QRect area = storedArea(upright);
    if (area.isEmpty())
        return {};
    // Both corners are inclusive: stored columns 200 to 600 and rows 0 to 300 give tile columns 0
    // to 2 and tile rows 0 to 2.
    return QRect(QPoint(area.left() / kTileWidth, area.top() / kTileHeight),
                 QPoint(area.right() / kTileWidth, area.bottom() / kTileHeight));
}

QRect PictureTiles::missingWithin(const QRect& tiles) const {
    // Rounded up, so a narrower last column counts: a width of 1000 makes 4 columns. Tiles are
    // keyed row by row as r * columns + c, and decode and accept must use the same count.
    const int columns = (picture_.width() + kTileWidth - 1) / kTileWidth;
    QRect missing;
    for (int r = tiles.top(); r <= tiles.bottom(); ++r)
        for (int c = tiles.left(); c <= tiles.right(); ++c)
            if (!tiles_.contains(r * columns + c))
                missing |= QRect(c, r, 1, 1);
    return missing;
}

// Called again with each paint, so unchanged ranges return early and leave the queue alone. As
// tiles arrive the missing ranges shrink, and the queue is rebuilt for what is left.
void PictureTiles::want(const QRect& shown, const QRect& ahead) {
    if (picture_.isEmpty())
        return;
    shownTiles_ = tilesUnder(shown);
    const QList<QRect> asked{missingWithin(shownTiles_), missingWithin(tilesUnder(ahead))};
    if (asked == asked_)
        return; // already on their way
    asked_ = asked;
    std::deque<Job> jobs;
    for (const QRect& missing : asked) {
        if (missing.isEmpty())
            continue;
        // Row by row when the whole range would be large, so the region decoded stays small.
        const qint64 rowBytes = qint64(missing.width()) * kTileWidth * kTileHeight * 4;
        // A range 10 tiles wide and 20 high needs 26,214,400 bytes. Above half the budget it
        // becomes 20 jobs of one row each, otherwise a single job for the whole range.
        const bool byRows = rowBytes * missing.height() > kBudget / 2;
        for (int r = missing.top(); r <= missing.bottom(); r += byRows ? 1 : missing.height())
            jobs.push_back(
                {generation_, picture_.bytes(), picture_.orientation(), picture_.size(),
                 QRect(missing.left(), r, missing.width(), byRows ? 1 : missing.height())});
    }
    const std::lock_guard lock(queue_->mutex);
    queue_->jobs = std::move(jobs);
    // Checked under the lock, so there is never a second drain beside the first; one already
    // running picks up the new jobs itself.
    if (!queue_->draining && !queue_->jobs.empty()) {
        queue_->draining = true;
        startPictureDecode([queue = queue_] { drain(queue); });
    }
}

bool PictureTiles::covers(const QRect& area) const {
    const QRect wanted = tilesUnder(area);
    // An area off the picture has no tiles and counts as not covered.
    return !wanted.isEmpty() && missingWithin(wanted).isEmpty();
}

void PictureTiles::forEachTile(const QRect& area,
                               const std::function<void(const QRect&, const QImage&)>& draw) const {
    const QRect range = tilesUnder(area);
    const int columns = (picture_.width() + kTileWidth - 1) / kTileWidth;
    for (int r = range.top(); r <= range.bottom(); ++r)
        for (int c = range.left(); c <= range.right(); ++c)
            if (const auto found = tiles_.constFind(r * columns + c); found != tiles_.cend())
                draw(found->upright, found->image);
}

void PictureTiles::accept(quint64 generation, QList<QPair<int, Tile>> tiles) {
    if (generation != generation_)
        return;
    const int columns = (picture_.width() + kTileWidth - 1) / kTileWidth;
    for (auto& [index, tile] : tiles) {
        // A missing range is a bounding rectangle and may include tiles already held; counting
        // those again would spoil bytes_.
        if (tiles_.contains(index))
            continue;
        bytes_ += tileBytes(tile.image);
        tiles_.insert(index, std::move(tile));
    }
    // Over the budget, the tiles farthest from those on screen go first.
    const QPoint middle = shownTiles_.center();
    while (bytes_ > kBudget && !tiles_.isEmpty()) {
        auto farthest = tiles_.end();
        int distance = -1;
        for (auto it = tiles_.begin(); it != tiles_.end(); ++it) {
            const QPoint at(it.key() % columns, it.key() / columns);
            const int d = (at - middle).manhattanLength();
            // Tiles on screen are never chosen. With the middle at (4, 3), tile (9, 3) at distance
            // 5 goes before tile (2, 2) at distance 3.
            if (!shownTiles_.contains(at) && d > distance)
                farthest = it, distance = d;
        }
        // Just the tiles on screen are left: they stay, even over the budget.
        if (farthest == tiles_.end())
            break;
        bytes_ -= tileBytes(farthest->image);
        tiles_.erase(farthest);
    }
    emit arrived();
}

// Runs on a decode thread and so works from the job alone, without touching the object. An empty
// list means that the region could not be decoded.
QList<QPair<int, PictureTiles::Tile>> PictureTiles::decode(const Job& job) {
    const QSize size = job.stored;
    // Tile numbers become stored pixels, clipped at the picture's edge: the last column of a
    // picture 1000 wide covers 768 to 999.
    const QRect region = QRect(QPoint(job.tiles.left() * kTileWidth, job.tiles.top() * kTileHeight),
                               QPoint((job.tiles.right() + 1) * kTileWidth - 1,
                                      (job.tiles.bottom() + 1) * kTileHeight - 1)) &
                         QRect(QPoint(0, 0), size);
    QImage pixels(region.size(), QImage::Format_RGB32);
    if (pixels.isNull() ||
        !decodeJpegRegion(job.data.view(), region, pixels.bits(), pixels.bytesPerLine()))
        return {};
    const QTransform turn = uprightTransform(job.orientation, size);
    const int columns = (size.width() + kTileWidth - 1) / kTileWidth;
    QList<QPair<int, Tile>> out;
    for (int r = job.tiles.top(); r <= job.tiles.bottom(); ++r)
        for (int c = job.tiles.left(); c <= job.tiles.right(); ++c) {
            const QRect stored =
                QRect(c * kTileWidth, r * kTileHeight, kTileWidth, kTileHeight) & region;
            // An upright tile is a view of the decoded region, which it keeps (no copy to fault
            // in); a turned one is a turned copy.
            const QPoint from = stored.topLeft() - region.topLeft();
            // Each view holds a heap-allocated QImage sharing the region's pixels and deletes it
            // when the view's last copy goes, so the region lives as long as any of its tiles. A
            // tile one column into the region starts 256 * 4 = 1024 bytes along the line.
            const QImage part(
                pixels.constBits() + from.y() * pixels.bytesPerLine() + from.x() * 4,
                stored.width(), stored.height(), pixels.bytesPerLine(), pixels.format(),
                [](void* held) { delete static_cast<QImage*>(held); }, new QImage(pixels));
            out.append(
                {r * columns + c,
                 {turn.mapRect(QRectF(stored)).toRect(), uprightImage(part, job.orientation)}});
        }
    return out;
}

void PictureTiles::drain(const std::shared_ptr<Queue>& queue) {
    for (;;) {
        Job job;
        {
            const std::lock_guard lock(queue->mutex);
            // Finding the queue empty and clearing draining happen under one lock. Otherwise want
            // could add a job in between, see a drain still marked as running, and leave that job
            // waiting.
            if (!queue->owner || queue->jobs.empty()) {
                queue->draining = false;
                return;
            }
            job = std::move(queue->jobs.front());
            queue->jobs.pop_front();
        }
        // Decoded outside the lock, so that want and the destructor do not wait for it.
        QList<QPair<int, Tile>> tiles = decode(job);
        if (tiles.isEmpty())
            continue;
        const std::lock_guard lock(queue->mutex);
        // Posting under the lock keeps the owner from being destroyed midway; accept itself runs
        // later, from the event loop of the owner's thread.
        if (queue->owner)
            QMetaObject::invokeMethod(
                queue->owner,
                [owner = queue->owner, generation = job.generation,
                 tiles = std::move(tiles)]() mutable {
                    owner->accept(generation, std::move(tiles));
                },
                Qt::QueuedConnection);
    }
}

} // namespace qorlith
