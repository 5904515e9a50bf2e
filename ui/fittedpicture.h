#pragma once
// Shows a picture upright, fitted into the widget with its proportions kept, centred, decoded at
// the size shown, off the user-interface thread. The decoded pixels are kept until the size
// changes; until those of the new size come, those of the size before stand in, fitted.
#include "core/picture.h"
#include "ui/picturedecode.h"
#include "ui/upright.h"

#include <QImage>
#include <QWidget>

namespace qorlith {

class FittedPicture : public QWidget {
    Q_OBJECT
public:
    explicit FittedPicture(QWidget* parent = nullptr);
    void setPicture(const Picture& picture);
    const Picture& picture() const { return picture_; }
    // Where the picture is drawn within the widget.
    QRect pictureRect() const;
    // The pixels last decoded (for tests and the benchmark).
    const QImage& shownImage() const { return decode_.held(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Picture picture_;
    PictureDecode decode_; // a failed decode is not retried at that size
};

} // namespace qorlith
