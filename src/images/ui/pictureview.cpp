/*
 * Draws the part of a picture that the Zoom holds as visible, scaled with its proportions kept and
 * centred in the viewport. Clicks change the Zoom through zoomAt, and scroll-bar moves change it
 * through moveTo. refresh copies the Zoom back into the scroll bars, whose ranges and values are
 * in picture pixels.
 */
#include "images/ui/pictureview.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace qx::img {

PictureView::PictureView(QWidget* parent) : QAbstractScrollArea(parent) {
    verticalScrollBar()->setSingleStep(10);
    horizontalScrollBar()->setSingleStep(10);
    verticalScrollBar()->setPageStep(50);
    horizontalScrollBar()->setPageStep(50);
}

void PictureView::setPicture(const QImage& picture) {
    picture_ = picture;
    zoom_.reset(picture.size());
    refresh();
}

void PictureView::setFactors(double in, double out, double outShift) {
    in_ = in;
    out_ = out;
    outShift_ = outShift;
}

QRectF PictureView::target() const {
    const QSizeF vis = zoom_.visible().size();
    const QSizeF area = viewport()->size();
    // Nothing is drawn without a picture or a viewport area. Otherwise the fitted rectangle is
    // centred. For example, a visible part of 200×100 in a 400×400 view is drawn 400×200 at (0,
    // 100).
    if (vis.isEmpty() || area.isEmpty()) return {};
    const QSizeF s = vis.scaled(area, Qt::KeepAspectRatio);
    return QRectF(QPointF((area.width() - s.width()) / 2, (area.height() - s.height()) / 2), s);
}

QSizeF PictureView::shownSize() const {
    return target().size();
}

void PictureView::refresh() {
    syncBars();
    viewport()->update();
}

void PictureView::syncBars() {
    // syncing_ keeps the setValue calls below from reaching scrollContentsBy. Without it, the Zoom
    // would be moved back to the integer bar positions, losing the fractional position.
    syncing_ = true;
    const QRectF v = zoom_.visible();
    const QSizeF f = zoom_.full();
    const bool whole = zoom_.whole();
    setHorizontalScrollBarPolicy(whole ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(whole ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    // The range is the full size minus the visible size, so a bar at its maximum shows the
    // picture's far edge.
    horizontalScrollBar()->setRange(0, int(std::max(0.0, f.width() - v.width())));
    verticalScrollBar()->setRange(0, int(std::max(0.0, f.height() - v.height())));
    horizontalScrollBar()->setValue(int(v.left()));
    verticalScrollBar()->setValue(int(v.top()));
    syncing_ = false;
}

void PictureView::paintEvent(QPaintEvent*) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), palette().window());
    if (picture_.isNull()) return;
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(target(), picture_, zoom_.visible());
}

void PictureView::mousePressEvent(QMouseEvent* e) {
    if (picture_.isNull()) return;
    const QRectF t = target();
    const QPointF at = e->position() - t.topLeft();
    // A left click uses in_; a right click uses out_, or outShift_ with Shift held. Any other
    // button is ignored.
    double factor = in_;
    if (e->button() == Qt::RightButton)
        factor = (e->modifiers() & Qt::ShiftModifier) ? outShift_ : out_;
    else if (e->button() != Qt::LeftButton)
        return;
    zoom_.zoomAt(at, t.size(), factor);
    refresh();
    Q_EMIT zoomed();
}

void PictureView::resizeEvent(QResizeEvent* e) {
    QAbstractScrollArea::resizeEvent(e);
    // Only a repaint is needed: target() is computed from the new viewport size at paint time, and
    // the Zoom does not change.
    viewport()->update();
}

void PictureView::scrollContentsBy(int, int) {
    if (syncing_) return;
    zoom_.moveTo(QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()));
    viewport()->update();
}

}  // namespace qx::img
