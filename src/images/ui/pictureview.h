#pragma once
// A picture shown in a scroll area: the visible part fills the view keeping proportions, a
// left click zooms in and a right click zooms out around the clicked point.

#include <QAbstractScrollArea>
#include <QImage>

#include "images/zoom.h"

namespace qx::img {

class PictureView : public QAbstractScrollArea {
    Q_OBJECT
  public:
    explicit PictureView(QWidget* parent = nullptr);

    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    Zoom& zoom() { return zoom_; }
    // Factors of a left click, a right click and a right click with Shift.
    void setFactors(double in, double out, double outShift);
    // The size the visible part takes in the view.
    QSizeF shownSize() const;
    // Applies zoom() after it was changed from outside.
    void refresh();

  Q_SIGNALS:
    void zoomed();

  protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    QRectF target() const;
    void syncBars();

    QImage picture_;
    Zoom zoom_;
    double in_ = 0.5, out_ = 2, outShift_ = 2;
    bool syncing_ = false;
};

}  // namespace qx::img
