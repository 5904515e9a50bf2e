#pragma once
// Picture files turned into the JPEGs a document stores on worker threads, several at once, and
// taken in the files' order; and the progress box of an addition of pictures.
#include "designer/dialogs/frmPictureUnit.h"

#include <QStringList>
#include <functional>
#include <memory>

class QWidget;

namespace qorlith::designer {

class PictureBatch {
public:
    // Starts loading `files` as the picture dialog loads one (TfrmPicture::readPictureFile) on
    // `workers` threads (0: one per core), a few files ahead of the one taken last.
    explicit PictureBatch(const QStringList& files, int workers = 0);
    // Drops the files not yet begun and waits for those under way.
    ~PictureBatch();
    PictureBatch(const PictureBatch&) = delete;
    PictureBatch& operator=(const PictureBatch&) = delete;

    int count() const;
    // The picture of file `index` (each taken once, in order), waiting for it; `waiting` runs
    // every 50 ms or so meanwhile.
    TfrmPicture::Loaded take(int index, const std::function<void()>& waiting);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// What the user sees of an addition of pictures while it runs.
class AddProgress {
public:
    virtual ~AddProgress() = default;
    // `done` of `total` files are taken; false once the user has asked to stop.
    virtual bool update(int done, int total) = 0;
    // The next file is still being converted; false once the user has asked to stop.
    virtual bool waiting() = 0;
};

// The progress box: "Добавление картинок", "N из M" and "Отмена", shown modal once the addition
// has lasted longer than half a second by `clockMs` (milliseconds; empty: the steady clock).
// Until it shows, only events that are not the user's input run.
std::unique_ptr<AddProgress> progressBox(QWidget* parent, std::function<qint64()> clockMs = {});

// What an addition shows its progress in: progressBox() unless a test installed another maker
// (empty: progressBox() again).
using AddProgressMaker = std::function<std::unique_ptr<AddProgress>(QWidget* parent)>;
std::unique_ptr<AddProgress> makeAddProgress(QWidget* parent);
void setAddProgressMaker(AddProgressMaker maker);

} // namespace qorlith::designer
