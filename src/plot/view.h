#pragma once
// View geometry of the plot window: planes and their axes, fitting a world box to the
// client area with equal units on both axes, the world <-> device mapping, and the zoom
// arithmetic. Everything here is pure and in doubles.

#include <QPointF>
#include <QSize>
#include <QString>
#include <algorithm>
#include <cmath>
#include <optional>

#include "selection/pointset.h"

namespace qx::plot {

using ::qx::ViewPlane;

struct AxisMap {
    Axis h, v, d;
    const char* hName;
    const char* vName;
    const char* caption;
    bool sectionAllowed;
};

constexpr AxisMap axisMap(ViewPlane p) noexcept {
    switch (p) {
        case ViewPlane::Side:
            return {Axis::Y, Axis::Z, Axis::X, "Y", "Z", "Side View", false};
        case ViewPlane::Front:
            return {Axis::X, Axis::Z, Axis::Y, "X", "Z", "Front View", false};
        case ViewPlane::Plan:
        default:
            return {Axis::X, Axis::Y, Axis::Z, "X", "Y", "Plan View", true};
    }
}

// A box in the current view's axes: horizontal, vertical, depth.
struct ViewBox {
    Range h, v, d;
    bool operator==(const ViewBox&) const = default;
};
ViewBox toView(const Box3& b, const AxisMap& m);
// Writes the shown axes (and the depth axis when asked) of v into b.
void assignView(Box3& b, const ViewBox& v, const AxisMap& m, bool includeDepth);

// World coordinates of the client area's edges.
struct ScreenEdges {
    double left = 0, right = 1, bottom = 0, top = 1;
    bool operator==(const ScreenEdges&) const = default;
};

// World <-> device for a client area; world Y grows upward. Pixel (i, j) covers device
// [i, i+1) x [j, j+1). Without an inset the world's left/top edge is device 0. An inset of
// m pixels shrinks the mapping evenly about the client's centre so that the edges lie at
// least m pixels inside it (units stay equal on both axes; the world outside the edges
// shows in the margin), so points on the edges are drawn whole.
struct Viewport {
    ScreenEdges e;
    QSize client{1, 1};
    double inset = 0;  // pixels

    // How much the mapping is shrunk: 1 without an inset, never below one half.
    double shrink() const {
        if (!(inset > 0) || client.width() <= 0 || client.height() <= 0) return 1;
        const double k = std::min(1 - 2 * inset / client.width(), 1 - 2 * inset / client.height());
        return std::max(k, 0.5);
    }
    double ox() const { return client.width() * (1 - shrink()) / 2; }
    double oy() const { return client.height() * (1 - shrink()) / 2; }
    double sx() const { return shrink() * client.width() / (e.right - e.left); }
    double sy() const { return shrink() * client.height() / (e.top - e.bottom); }
    QPointF toDevice(double h, double v) const {
        return {ox() + (h - e.left) * sx(), oy() + (e.top - v) * sy()};
    }
    QPointF toWorld(QPointF px) const {
        return {e.left + (px.x() - ox()) / sx(), e.top - (px.y() - oy()) / sy()};
    }
};

// The inset that keeps a point of `pointSize` pixels on the fitted edges whole, with a
// few pixels to spare.
inline double edgeInset(int pointSize) {
    return std::ceil(std::max(1, pointSize) / 2.0) + 2;
}

// Screen edges showing the whole requested box with equal units on both axes: the axis
// whose aspect falls short is widened symmetrically. std::nullopt when the box or the
// client area has no extent (the previous scale stays).
std::optional<ScreenEdges> fitEqualUnits(const Range& h, const Range& v, QSize client);

// Window sizing to the data: the client size for a box in an MDI area whose usable height
// is maxHeight pixels, with the narrow side widened to at least half the long side.
struct SizedWindow {
    QSize client;
    Range h, v;
};
SizedWindow sizeWindowToData(const Range& h, const Range& v, int maxHeight);

// "Zoom Out" n X (n = 2, 4, 8, 16): each range pushed out on both sides by its width / f
// with f = 2, 1, 0.5, 0.25, so it becomes 2, 3, 5, 9 times as wide.
Range zoomOutRange(const Range& r, int times);
// Click zoom around (x, y): half-width 0.3 (zoom in) or 0.7 (out) of the view width, the
// height following the screen's aspect.
std::pair<Range, Range> clickZoomBox(double x, double y, const Range& viewH, bool zoomIn,
                                     const ScreenEdges& screen);
// "Zoom to Exact Coordinates": each range narrowed by 5 % of its width at both ends;
// std::nullopt for an empty or inverted range ("Invalid range!").
std::optional<std::pair<Range, Range>> narrowCoordinateZoom(double hMin, double hMax, double vMin,
                                                            double vMax);
// Bearing in whole degrees clockwise from the vertical axis; 0 when the points coincide.
int bearingDegrees(double x0, double y0, double x1, double y1);
// The distance read-out: number like "#####.###" (no leading zero, trailing zeros dropped).
QString formatHashes(double value);
// "Distance: " D "  Angle: " bearing.
QString measureText(double x0, double y0, double x1, double y1);

}  // namespace qx::plot
