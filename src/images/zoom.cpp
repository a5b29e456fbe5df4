/*
 * Holds the rectangle of a picture, in picture pixels, that a viewer shows. reset shows all of it.
 * zoomAt scales the rectangle around a clicked point, moveTo shifts it and showFraction sizes and
 * places it. Each of these keeps the rectangle inside the picture wherever it fits.
 */
#include "images/zoom.h"

#include <algorithm>

namespace qx::img {

void Zoom::reset(QSizeF full) {
    full_ = full;
    visible_ = QRectF(QPointF(0, 0), full);
}

bool Zoom::whole() const {
    return visible_.width() >= full_.width() && visible_.height() >= full_.height();
}

void Zoom::zoomAt(QPointF at, QSizeF shown, double factor) {
    if (full_.isEmpty() || shown.isEmpty()) return;
    const QSizeF size = visible_.size() * factor;
    // Example, a 1000×800 picture showing 400×300: factor 2 gives 800×600, still smaller, so the
    // new part is placed. Factor 3 gives 1200×900, which covers both sides and resets to the whole
    // picture.
    if (size.width() >= full_.width() && size.height() >= full_.height()) {
        reset(full_);
        return;
    }
    auto place = [](double oldStart, double oldSize, double click, double shownSize, double newSize,
                    double fullSize) {
        // The clicked picture point becomes the centre. For example, left 100, width 400, shown
        // 200 wide, a click at x 50 and a new width of 200 give 100 + 50/200×400 − 100 = 100.
        double start = oldStart + click / shownSize * oldSize - newSize / 2;
        start = std::max(0.0, start);
        // A part running past the far edge is centred on that axis.
        if (start + newSize > fullSize) start = std::max(0.0, (fullSize - newSize) / 2);
        return start;
    };
    // At most one side can exceed the picture here. That side is capped at the full size, and
    // place then puts it at 0.
    const double w = std::min(size.width(), full_.width());
    const double h = std::min(size.height(), full_.height());
    const double left =
        place(visible_.left(), visible_.width(), at.x(), shown.width(), w, full_.width());
    const double top =
        place(visible_.top(), visible_.height(), at.y(), shown.height(), h, full_.height());
    visible_ = QRectF(left, top, w, h);
}

void Zoom::moveTo(QPointF topLeft) {
    const double left =
        std::clamp(topLeft.x(), 0.0, std::max(0.0, full_.width() - visible_.width()));
    const double top =
        std::clamp(topLeft.y(), 0.0, std::max(0.0, full_.height() - visible_.height()));
    visible_.moveTopLeft(QPointF(left, top));
}

void Zoom::showFraction(QSizeF size, double fraction) {
    visible_.setSize(
        QSizeF(std::min(size.width(), full_.width()), std::min(size.height(), full_.height())));
    const double top = fraction * full_.height() - visible_.height() / 2;
    // The part is centred horizontally. moveTo then clamps a top above the picture to 0, and a top
    // too far down to the full height minus the visible height.
    const double left = (full_.width() - visible_.width()) / 2;
    moveTo(QPointF(left, top));
}

double Zoom::zoomFactor() const {
    // A zero visible width, as before any picture is set, gives 1.
    return visible_.width() > 0 ? full_.width() / visible_.width() : 1;
}

}  // namespace qx::img
