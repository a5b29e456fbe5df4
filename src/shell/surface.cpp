/*
 * Wraps a QPainter on one paint device and converts world coordinates to device pixels itself,
 * through left_, top_, width_ and height_. Outlined figures are built as QPainterPaths in device
 * space before they reach the painter. Every drawing call re-applies the composition mode. Invert
 * mode always paints white, so its result does not depend on the caller's colour. strokeAndFill
 * fills closed figures with fill_ before stroking their outline. The text position current_ is
 * kept in world units and advanced by print. pointColor can read pixels back only when the device
 * is a QImage.
 */
#include "shell/surface.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <QPolygonF>
#include <QtMath>
#include <algorithm>
#include <cmath>

namespace qx {

// Bgr keeps red in the low byte: 0x00FF8040 gives red 0x40, green 0x80 and blue 0xFF.
QColor toQColor(Bgr c) {
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

Bgr fromQColor(const QColor& c) {
    return Bgr(c.red()) | (Bgr(c.green()) << 8) | (Bgr(c.blue()) << 16);
}

Surface::Surface(QPaintDevice* dev) {
    // Only a QImage device is remembered, for pointColor; other devices leave image_ null.
    if (dev->devType() == QInternal::Image) image_ = static_cast<QImage*>(dev);
    size_ = QSize(dev->width(), dev->height());
    // A device reporting no resolution is treated as 96 dpi, which keeps setTwips from dividing by
    // zero.
    dpiX_ = dev->logicalDpiX() > 0 ? dev->logicalDpiX() : 96;
    dpiY_ = dev->logicalDpiY() > 0 ? dev->logicalDpiY() : 96;
    painter_.begin(dev);
    painter_.setRenderHint(QPainter::Antialiasing, false);
    font_ = painter_.font();
    // Starts in twips: at 96 dpi an 800-pixel-wide device is 12000 twips wide.
    setTwips();
}

Surface::~Surface() {
    end();
}

void Surface::end() {
    if (painter_.isActive()) painter_.end();
}

void Surface::setTwips() {
    setScale(0, 0, size_.width() * 1440.0 / dpiX_, size_.height() * 1440.0 / dpiY_);
}

void Surface::setPixels() {
    setScale(0, 0, size_.width(), size_.height());
}

void Surface::setScale(double left, double top, double width, double height) {
    // A zero extent would make the mapping singular; keep the previous scale then.
    if (width == 0 || height == 0 || !std::isfinite(width) || !std::isfinite(height)) return;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
}

QPointF Surface::toDevice(QPointF w) const {
    // A linear map; with twips at 96 dpi, world x 1500 gives device x 100, and a negative height_
    // flips Y.
    return QPointF((w.x() - left_) * size_.width() / width_,
                   (w.y() - top_) * size_.height() / height_);
}

QPointF Surface::toWorld(QPointF d) const {
    // The inverse of toDevice; print uses it to store the next line's position in world units.
    return QPointF(left_ + d.x() * width_ / size_.width(), top_ + d.y() * height_ / size_.height());
}

double Surface::pixelsPerUnitX() const {
    // abs keeps radii and text widths positive when width_ is negative.
    return std::abs(size_.width() / width_);
}

void Surface::setPenWidth(int pixels) {
    // Clamped to at least 1, so a width of 0 or less takes pset's single-pixel branch.
    penWidth_ = std::max(1, pixels);
}
void Surface::setPenStyle(PenStyle s) {
    style_ = s;
}
void Surface::setDrawMode(DrawMode m) {
    mode_ = m;
}
void Surface::setFill(std::optional<QColor> fill) {
    fill_ = fill;
}

// Re-applied before each figure, because clear and drawPicture set the composition mode directly.
void Surface::applyMode() {
    if (mode_ == DrawMode::Copy) {
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else if (painter_.paintEngine() && painter_.paintEngine()->type() == QPaintEngine::Raster) {
        // Exact bit inversion; the pen colour does not matter.
        painter_.setCompositionMode(QPainter::RasterOp_NotDestination);
    } else {
        painter_.setCompositionMode(QPainter::CompositionMode_Difference);
    }
}

void Surface::applyPen(const QColor& c, bool roundCap) {
    applyMode();
    // Invert uses white; under the Difference mode this turns each channel value c into 255 - c.
    QPen pen(mode_ == DrawMode::Invert ? QColor(Qt::white) : c);
    // A cosmetic pen keeps its width in device pixels whatever transform the painter carries.
    pen.setCosmetic(true);
    pen.setWidth(penWidth_);
    pen.setStyle(style_ == PenStyle::Dotted ? Qt::DotLine : Qt::SolidLine);
    pen.setCapStyle(roundCap ? Qt::RoundCap : Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    painter_.setPen(pen);
    painter_.setBrush(Qt::NoBrush);
}

void Surface::pset(QPointF p, const QColor& c) {
    const QPointF d = toDevice(p);
    if (penWidth_ == 1) {
        // floor rather than truncation, so x = -0.5 lands on pixel -1 and is skipped instead of
        // being drawn at 0.
        const int x = int(std::floor(d.x())), y = int(std::floor(d.y()));
        if (x < 0 || y < 0 || x >= size_.width() || y >= size_.height()) return;
        applyMode();
        painter_.fillRect(QRect(x, y, 1, 1), mode_ == DrawMode::Invert ? QColor(Qt::white) : c);
        return;
    }
    // A dot of pen width w is a filled disc of diameter w around the pixel centre.
    const QPointF centre(std::floor(d.x()) + 0.5, std::floor(d.y()) + 0.5);
    QPainterPath path;
    path.addEllipse(centre, penWidth_ / 2.0, penWidth_ / 2.0);
    devicePath(path, c, true);
}

void Surface::line(QPointF a, QPointF b, const QColor& c) {
    polyline(QPolygonF({a, b}), c);
}

// Clips a device segment to the rectangle r (Liang-Barsky); false when nothing is left.
bool clipSegment(QPointF& a, QPointF& b, const QRectF& r) {
    // t0 and t1 bound the kept fraction of a->b; each entering edge raises t0 and each leaving
    // edge lowers t1.
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - r.left(), r.right() - a.x(), a.y() - r.top(), r.bottom() - a.y()};
    for (int i = 0; i < 4; ++i) {
        // A segment parallel to this edge is dropped when it lies outside it; otherwise the edge
        // does not limit it.
        if (p[i] == 0) {
            if (q[i] < 0) return false;
        } else {
            const double t = q[i] / p[i];
            if (p[i] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
    }
    if (t0 > t1) return false;
    // Both ends are computed from the original a, because a is overwritten first.
    const QPointF a0 = a;
    a = QPointF(a0.x() + t0 * dx, a0.y() + t0 * dy);
    b = QPointF(a0.x() + t1 * dx, a0.y() + t1 * dy);
    return true;
}
void Surface::polyline(const QPolygonF& pts, const QColor& c) {
    if (pts.size() < 2) return;
    // Segments are clipped in doubles to the device (plus the pen) before reaching the
    // painter; a zoomed-in view can put endpoints millions of pixels away.
    const double m = penWidth_ + 2.0;
    // The pen-width-plus-two margin keeps any clipped end outside the visible area.
    const QRectF lim(-m, -m, size_.width() + 2 * m, size_.height() + 2 * m);
    QPainterPath path;
    bool open = false;
    QPointF last;
    for (qsizetype i = 1; i < pts.size(); ++i) {
        QPointF a = toDevice(pts[i - 1]), b = toDevice(pts[i]);
        if (!clipSegment(a, b, lim)) {
            open = false;
            continue;
        }
        // Consecutive kept segments join into one subpath; a new subpath starts after a fully
        // clipped segment, or when clipping moved a start away from the previous end.
        if (!open || a != last) path.moveTo(a);
        path.lineTo(b);
        last = b;
        open = true;
    }
    // When nothing is visible, neither pen nor mode is changed.
    if (path.isEmpty()) return;
    applyPen(c, false);
    painter_.drawPath(path);
}

QRectF Surface::deviceRect(QPointF a, QPointF b) const {
    return QRectF(toDevice(a), toDevice(b)).normalized();
}

void Surface::box(QPointF a, QPointF b, const QColor& c) {
    QPainterPath path;
    path.addRect(deviceRect(a, b));
    strokeAndFill(path, c, true);
}

void Surface::filledBox(QPointF a, QPointF b, const QColor& c) {
    const QRectF r = deviceRect(a, b);
    applyMode();
    painter_.fillRect(r, mode_ == DrawMode::Invert ? QColor(Qt::white) : c);
}

void Surface::strokeAndFill(const QPainterPath& path, const QColor& c, bool closedFigure) {
    if (closedFigure && fill_) {
        applyMode();
        painter_.fillPath(path, mode_ == DrawMode::Invert ? QColor(Qt::white) : *fill_);
        if (mode_ == DrawMode::Invert) return;  // one inversion per figure
    }
    applyPen(c, false);
    painter_.drawPath(path);
}

void Surface::circle(QPointF centre, double radius, const QColor& c) {
    const QPointF d = toDevice(centre);
    // The radius is scaled by horizontal pixels only, so the circle stays round when the X and Y
    // scales differ.
    const double r = std::abs(radius) * pixelsPerUnitX();
    QPainterPath path;
    path.addEllipse(d, r, r);
    strokeAndFill(path, c, true);
}

QPainterPath Surface::arcPath(QPointF centre, double radius, double a0, double a1, bool lineAtStart,
                              bool lineAtEnd) const {
    const QPointF d = toDevice(centre);
    const double r = std::abs(radius) * pixelsPerUnitX();
    const QRectF rect(d.x() - r, d.y() - r, 2 * r, 2 * r);
    // Counter-clockwise sweep from a0 to a1 on screen, as the painter's degrees already are.
    double sweep = a1 - a0;
    while (sweep < 0) sweep += 2 * M_PI;
    while (sweep > 2 * M_PI) sweep -= 2 * M_PI;
    const double startDeg = qRadiansToDegrees(a0), sweepDeg = qRadiansToDegrees(sweep);
    QPainterPath path;
    // With a start line the path begins at the centre, so arcTo adds the radius to the arc's
    // start; otherwise arcMoveTo begins on the arc itself.
    if (lineAtStart) {
        path.moveTo(d);
        path.arcTo(rect, startDeg, sweepDeg);
    } else {
        path.arcMoveTo(rect, startDeg);
        path.arcTo(rect, startDeg, sweepDeg);
    }
    if (lineAtEnd) path.lineTo(d);
    return path;
}

void Surface::arc(QPointF centre, double radius, double a0, double a1, const QColor& c,
                  bool lineAtStart, bool lineAtEnd) {
    const QPainterPath path = arcPath(centre, radius, a0, a1, lineAtStart, lineAtEnd);
    // Filled only as a wedge, that is, when radius lines close both ends.
    strokeAndFill(path, c, lineAtStart && lineAtEnd);
}

void Surface::arcSigned(QPointF centre, double radius, double a0, double a1, const QColor& c) {
    // The signs only select the radius lines: a0 = -0.5 draws from 0.5 rad, with a line at the
    // start.
    arc(centre, radius, std::abs(a0), std::abs(a1), c, a0 < 0, a1 < 0);
}

void Surface::devicePath(const QPainterPath& path, const QColor& c, bool filled) {
    if (filled) {
        applyMode();
        painter_.fillPath(path, mode_ == DrawMode::Invert ? QColor(Qt::white) : c);
    } else {
        applyPen(c, false);
        painter_.drawPath(path);
    }
}

void Surface::setFont(const QFont& f) {
    font_ = f;
    painter_.setFont(f);
}

void Surface::print(const QString& text, const QColor& c) {
    applyPen(c, false);
    painter_.setFont(font_);
    // Metrics are taken for the painter's device, so ascent and height are in its own pixels.
    const QFontMetricsF fm(font_, painter_.device());
    const QPointF d = toDevice(current_);
    // drawText positions the baseline, so adding the ascent puts the top of the text at the
    // current position.
    painter_.drawText(QPointF(d.x(), d.y() + fm.ascent()), text);
    current_ = toWorld(QPointF(d.x(), d.y() + fm.height()));
}

double Surface::textWidth(const QString& text) const {
    const QFontMetricsF fm(font_, painter_.device());
    // The advance in device pixels is converted back to world units through width_ /
    // size_.width().
    return std::abs(fm.horizontalAdvance(text) * width_ / size_.width());
}

double Surface::textHeight(const QString& text) const {
    const QFontMetricsF fm(font_, painter_.device());
    // Lines are counted by newlines, so "a", a newline and "b" count as two lines.
    const int lines = std::max<int>(1, int(text.count(QLatin1Char('\n'))) + 1);
    return std::abs(lines * fm.height() * height_ / size_.height());
}

void Surface::clear(const QColor& background) {
    // Source mode overwrites pixels regardless of invert mode or alpha; the next figure resets the
    // mode through applyMode.
    painter_.setCompositionMode(QPainter::CompositionMode_Source);
    painter_.fillRect(QRect(QPoint(0, 0), size_), background);
}

void Surface::drawPicture(const QImage& src, QPointF a, QPointF b, QRect srcRect) {
    // A null srcRect stands for the whole source image.
    if (srcRect.isNull()) srcRect = src.rect();
    painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter_.drawImage(deviceRect(a, b), src, srcRect);
}

QColor Surface::pointColor(QPointF p) const {
    if (!image_) return QColor();
    const QPointF d = toDevice(p);
    // Rounds the same way as pset, so this reads the pixel that pset writes.
    const int x = int(std::floor(d.x())), y = int(std::floor(d.y()));
    if (!image_->rect().contains(x, y)) return QColor();
    return image_->pixelColor(x, y);
}

}  // namespace qx
