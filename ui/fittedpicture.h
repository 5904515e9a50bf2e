#pragma once
// Shows a picture upright, fitted into the widget with its proportions kept, centred, decoded at
// the size shown. The decoded pixels are kept until the size changes.
#include "picture.h"
#include "upright.h"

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
    // The pixels last drawn (for tests and the benchmark).
    const QImage& shownImage() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Picture picture_;
    QImage image_;
    QSize imageFor_; // the size image_ was made for; a failed decode is not retried at that size
};

} // namespace qorlith
