#pragma once
// The visible part of a picture in a zoomable viewer, in picture pixels.

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace qx::img {

class Zoom {
  public:
    // The whole picture shows.
    void reset(QSizeF full);
    QSizeF full() const { return full_; }
    QRectF visible() const { return visible_; }
    bool whole() const;

    // A click at `at` (pixels of the shown picture, whose size is `shown`) multiplies the
    // visible part by `factor` (0.5 zooms in, 2 out) centred on the clicked point; reaching
    // the whole picture or more shows the whole picture.
    void zoomAt(QPointF at, QSizeF shown, double factor);
    // Moves the visible part (scroll bars), kept inside the picture.
    void moveTo(QPointF topLeft);
    // Places the visible part of size `size` with its vertical middle at `fraction` of the
    // picture's height (a notebook page scrolled to an ID), kept inside the picture.
    void showFraction(QSizeF size, double fraction);
    // "1:ratio" and the zoom of a caption: full width / visible width.
    double zoomFactor() const;

  private:
    QSizeF full_;
    QRectF visible_;
};

}  // namespace qx::img
