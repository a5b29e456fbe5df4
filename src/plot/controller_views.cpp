// The plot controller's views beyond the planes: the section along a line, the 3-D view
// and the depth slice.

#include <cmath>

#include "plot/controller.h"
#include "plot/projectedoverlays.h"
#include "shell/surface.h"

namespace qx::plot {

// The section and 3-D views read h, v and depth from the projection arrays, so they map X, Y, Z
// straight through and use labels of their own. Every other kind, including an unknown one through
// default, takes the standard map of the current plane.
AxisMap PlotController::axes() const {
    switch (kind_) {
        case ViewKind::Section:
            return {Axis::X, Axis::Y, Axis::Z, "D", "Z", "Section View", false};
        case ViewKind::Orbit:
            return {Axis::X, Axis::Y, Axis::Z, "H", "V", "3-D View", false};
        case ViewKind::Plane:
        default:
            return axisMap(view_.plane);
    }
}

// Scales the on-screen request to device pixels. With a ratio of 2, a 400x300 client becomes
// 800x600, the inset doubles and a point size of 3 becomes 6. A ratio of 1, zero, negative or NaN
// returns the request unchanged, and each scaled size is rounded and kept at least 1.
RenderRequest PlotController::imageRequest() const {
    RenderRequest rq = renderRequest();
    const double dpr = devicePixelRatio;
    if (!(dpr > 0) || dpr == 1.0) return rq;
    rq.viewport.client = QSize(std::max(1, int(std::lround(vp_.client.width() * dpr))),
                               std::max(1, int(std::lround(vp_.client.height() * dpr))));
    rq.viewport.inset = vp_.inset * dpr;
    rq.options.pointSize = std::max(1, int(std::lround(options.pointSize * dpr)));
    return rq;
}

// The projection goes in only for the section and 3-D views, so the renderer reads projected
// coordinates there and raw point coordinates in a plane. The pointer refers to this controller's
// projection_ member.
RenderRequest PlotController::renderRequest() const {
    RenderRequest rq;
    rq.viewport = vp_;
    rq.plane = view_.plane;
    rq.clip = view_.clip;
    rq.options = options;
    rq.colors = colors;
    rq.projection = projected() ? &projection_ : nullptr;
    rq.slice = slice_;
    return rq;
}

// The section band needs an unprojected plan view, a section set at least once and
// showSectionOnPlan. It is painted before the overlays, so overlays land on top of it.
void PlotController::paintOverlays(QPainter& p, bool printing) const {
    if (!projected() && view_.plane == ViewPlane::Plan && sectionUsed_ && showSectionOnPlan)
        paintSectionOnPlan(p);
    if (!overlays_ || overlays_->empty()) return;
    if (!projected()) {
        drawOverlays(p, vp_, view_.plane, *overlays_, state_.points, colors, options.pointSize,
                     printing);
        return;
    }
    // Unit outlines stand on the top of the data in 3-D.
    const double unitZ = state_.data[Axis::Z].empty() ? 0 : state_.data[Axis::Z].hi;
    drawProjectedOverlays(p, vp_, projection_, *overlays_, state_.points, colors, options.pointSize,
                          printing, unitZ);
}

// The projected value is used only when the projection holds an entry for rc. A record counter
// past its size, or any plane view, falls back to the point's own coordinate on the axis axes()
// names. A negative rc converts to a huge size_t and also falls back.
double PlotController::hOf(std::int32_t rc) const {
    return projected() && projection_.size() > std::size_t(rc) ? projection_.h()[rc]
                                                               : state_.points.coord(axes().h, rc);
}

// Same rule as hOf, for the vertical coordinate.
double PlotController::vOf(std::int32_t rc) const {
    return projected() && projection_.size() > std::size_t(rc) ? projection_.v()[rc]
                                                               : state_.points.coord(axes().v, rc);
}

// Same rule as hOf, for depth.
double PlotController::dOf(std::int32_t rc) const {
    return projected() && projection_.size() > std::size_t(rc) ? projection_.d()[rc]
                                                               : state_.points.coord(axes().d, rc);
}

// Plane views leave the projection as it is. dataWorld passes true before reading
// projection_.extents().
void PlotController::rebuildProjection(bool withExtents) {
    if (kind_ == ViewKind::Section)
        projection_.build(state_.points, ViewProjector::section(section_), withExtents);
    else if (kind_ == ViewKind::Orbit)
        projection_.build(state_.points, ViewProjector::orbit(orbit_, orbitCentre_, orbitExtent_),
                          withExtents);
}

// Recomputes the data extents first, so both branches see current data. Any axis that ends up
// empty becomes -1..1, and a zero-width one is widened, so every axis of the returned box has a
// width.
Box3 PlotController::dataWorld() {
    state_.recomputeDataExtents();
    if (!projected()) return state_.data;
    rebuildProjection(true);
    Box3 b = projection_.extents();
    if (kind_ == ViewKind::Section) {
        // A band without points still shows the line's length at the plot's depths.
        if (b[Axis::X].empty()) b[Axis::X] = Range(0, section_.length());
        if (b[Axis::Y].empty()) b[Axis::Y] = state_.data[Axis::Z];
        // A section's depth is always the band across the line, centred on it: a width of 20 gives
        // -10..10.
        b[Axis::Z] = Range(-section_.width / 2, section_.width / 2);
    }
    for (auto& r : b.r) {
        if (r.empty()) r = Range(-1, 1);
        r = r.widenedIfZero(1.0);
    }
    return b;
}

// In a section the horizontal range is forced to 0..length whatever the points span. The box
// becomes projView_, and the plot is redrawn at a new scale.
void PlotController::fitProjected() {
    if (!hasPlot()) return;
    Box3 b = dataWorld();
    if (kind_ == ViewKind::Section) {
        b[Axis::X] = Range(0, section_.length());
        pinHorizontal_ = true;
    }
    projView_ = b;
    plotAll(Replot::ChangingScale, false);
}

// An invalid line is refused with nothing changed. Otherwise it leaves line drawing and orbiting,
// turns the Section mouse action back to Pick and refits. onViewChanged fires only when the kind
// changes, not when one section replaces another.
bool PlotController::setSection(const SectionLine& line) {
    if (!line.valid()) return false;
    const bool changed = kind_ != ViewKind::Section;
    section_ = line;
    sectionUsed_ = true;
    kind_ = ViewKind::Section;
    lineTool_ = drawingLine_ = orbiting_ = false;
    if (action_ == MouseAction::Section) action_ = MouseAction::Pick;
    fitProjected();
    if (changed && onViewChanged) onViewChanged();
    return true;
}

// The angles are normalised first: elevation is clamped to -90..90 and azimuth is wrapped into
// 0..360, so -30 becomes 330 and 725 becomes 5.
void PlotController::setOrbit(const OrbitAngles& a) {
    OrbitAngles n = a;
    n.elevation = std::clamp(n.elevation, -90.0, 90.0);
    n.azimuth = std::fmod(n.azimuth, 360.0);
    if (n.azimuth < 0) n.azimuth += 360;
    // Turning an already fitted 3-D view keeps its zoom and centre and only re-renders. Entering
    // the view, or an unfitted plot, recentres on the data and refits.
    const bool keep = kind_ == ViewKind::Orbit && view_.fitted && hasPlot();
    const bool changed = kind_ != ViewKind::Orbit;
    orbit_ = n;
    kind_ = ViewKind::Orbit;
    lineTool_ = drawingLine_ = false;
    if (action_ == MouseAction::Section) action_ = MouseAction::Pick;
    if (keep) {
        marked_ = 0;
        renderCache();
        caption(standardCaption());
        if (reDisplayEnabled_) reDisplay();
    } else if (hasPlot()) {
        // The eye turns about the centre of the data; a perspective eye stands twice the
        // data's diagonal away.
        state_.recomputeDataExtents();
        const Box3 d = state_.fitExtents();
        for (int i = 0; i < 3; ++i) orbitCentre_[i] = d.r[std::size_t(i)].centre();
        // The diagonal of the fitted box: a 3 by 4 by 12 box gives 13.
        orbitExtent_ = std::hypot(d.r[0].width(), d.r[1].width(), d.r[2].width());
        fitProjected();
    }
    if (changed && onViewChanged) onViewChanged();
}

// Goes through setOrbit, so outside the 3-D view this also switches to it and refits.
void PlotController::togglePerspective() {
    OrbitAngles a = orbit_;
    a.perspective = !a.perspective;
    setOrbit(a);
}

// Angles are taken from the drag's starting angles in orbitFrom_, not added up per move. Moves
// under 3 pixels on both axes are ignored until the drag first leaves that square, so a click does
// not turn the view. Moving right lowers the azimuth; moving down raises the elevation.
void PlotController::orbitTo(QPointF pos) {
    const QPointF delta = pos - orbitStart_;
    if (!orbitMoved_ && std::abs(delta.x()) < 3 && std::abs(delta.y()) < 3) return;
    orbitMoved_ = true;
    OrbitAngles a = orbitFrom_;
    a.azimuth -= delta.x() * kOrbitDegreesPerPixel;
    a.elevation += delta.y() * kOrbitDegreesPerPixel;
    setOrbit(a);
}

// An empty range clears the slice. Only a fitted plot re-renders, but onViewChanged is called
// every time.
void PlotController::setSlice(const Range& z) {
    slice_ = z.empty() ? Range() : z;
    if (hasPlot() && view_.fitted) {
        marked_ = 0;
        renderCache();
        caption(standardCaption());
        if (reDisplayEnabled_) reDisplay();
    }
    if (onViewChanged) onViewChanged();
}

// Moves the slice by whole thicknesses: 100..110 stepped by -2 becomes 80..90. No slice, zero
// steps or a non-positive width do nothing.
void PlotController::stepSlice(int steps) {
    if (slice_.empty() || steps == 0) return;
    const double t = slice_.width();
    if (!(t > 0)) return;
    setSlice(Range(slice_.lo + steps * t, slice_.hi + steps * t));
}

QString PlotController::sliceText() const {
    if (slice_.empty()) return {};
    return QStringLiteral(" Z %1 to %2")
        .arg(QString::number(slice_.lo, 'f', 3), QString::number(slice_.hi, 'f', 3));
}

// Empty text means the current view allows treating the axes as data columns.
QString PlotController::axesAsColumnsRefusal() const {
    if (kind_ == ViewKind::Section)
        return QStringLiteral(
            "Not available in a section along a line: its horizontal axis is the distance "
            "along the line, not a column of the data. Return to the plan, side or front view "
            "first.");
    if (kind_ == ViewKind::Orbit)
        return QStringLiteral(
            "Not available in the 3-D view: its axes are not columns of the data. Return to "
            "the plan, side or front view first.");
    return {};
}

// Pixels are written as 32-bit words, so only an RGB32 image in the 3-D view is touched.
void PlotController::paintUnderlay(QImage& img, const Viewport& vp) const {
    if (kind_ != ViewKind::Orbit || img.format() != QImage::Format_RGB32) return;
    // The edges of the data's box, dotted, on background pixels only: the 3-D view reads as a
    // block from any side and no point is covered.
    const ViewProjector& pj = projection_.projector();
    const Box3& b = state_.data;
    if (b.empty()) return;
    const double xs[2] = {b[Axis::X].lo, b[Axis::X].hi}, ys[2] = {b[Axis::Y].lo, b[Axis::Y].hi},
                 zs[2] = {b[Axis::Z].lo, b[Axis::Z].hi};
    QPointF corner[8];
    bool shown[8];
    for (int k = 0; k < 8; ++k) {
        // Bit 0 of k picks the X end, bit 1 the Y end and bit 2 the Z end. So corner 5 (binary
        // 101) is hi X, lo Y, hi Z.
        const ViewProjector::Hvd q = pj.project(xs[k & 1], ys[(k >> 1) & 1], zs[k >> 2]);
        corner[k] = vp.toDevice(q.h, q.v);
        shown[k] = q.shown;
    }
    const std::uint32_t bg = bgrToPixel(colors.background), ink = bgrToPixel(colors.grid);
    const QRectF box(0, 0, img.width(), img.height());
    for (int k = 0; k < 8; ++k)
        for (int bit = 1; bit < 8; bit <<= 1) {
            // Adding a bit k lacks gives the corner that differs on one axis. Skipping j == k
            // means each of the box's 12 edges is visited once, from its lower corner. An edge is
            // skipped when either end is not shown.
            const int j = k | bit;
            if (j == k || !shown[k] || !shown[j]) continue;
            QPointF a = corner[k], c = corner[j];
            if (!clipSegment(a, c, box)) continue;
            // The longer pixel extent sets one step per pixel, and every third step is inked. So a
            // 30-pixel edge marks pixels 0, 3, ..., 30.
            const double len = std::max(std::abs(c.x() - a.x()), std::abs(c.y() - a.y()));
            const int steps = int(std::ceil(len));
            for (int s = 0; s <= steps; s += 3) {
                const double t = steps ? double(s) / steps : 0;
                const int x = int(a.x() + (c.x() - a.x()) * t),
                          y = int(a.y() + (c.y() - a.y()) * t);
                if (x < 0 || y < 0 || x >= img.width() || y >= img.height()) continue;
                auto* row = reinterpret_cast<std::uint32_t*>(img.scanLine(y));
                if (row[x] == bg) row[x] = ink;
            }
        }
}

// The line tool can only be armed in the unprojected plan view; elsewhere the call does nothing.
void PlotController::beginSectionLine() {
    if (projected() || view_.plane != ViewPlane::Plan) return;
    lineTool_ = true;
}

// A zero-length line draws nothing, which also keeps len out of the divisions. nx, ny is the unit
// normal: for a line running east it points south, and the band reaches width/2 to each side.
void PlotController::paintSectionOnPlan(QPainter& p) const {
    const SectionLine& l = section_;
    const double len = l.length();
    if (!(len > 0)) return;
    const double ux = (l.x2 - l.x1) / len, uy = (l.y2 - l.y1) / len;
    // The right-hand side of the line, where the section's viewer stands.
    const double nx = uy, ny = -ux, hw = l.width / 2;
    auto dev = [this](double x, double y) { return vp_.toDevice(x, y); };
    // Saving and restoring keeps these pens and hints out of the overlays painted next.
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    QPen solid(toQColor(colors.overlay), 1);
    solid.setCosmetic(true);
    QPen dashed = solid;
    dashed.setStyle(Qt::DashLine);
    p.setBrush(Qt::NoBrush);
    p.setPen(dashed);
    const QPointF band[4] = {
        dev(l.x1 + nx * hw, l.y1 + ny * hw), dev(l.x2 + nx * hw, l.y2 + ny * hw),
        dev(l.x2 - nx * hw, l.y2 - ny * hw), dev(l.x1 - nx * hw, l.y1 - ny * hw)};
    p.drawPolygon(band, 4);
    p.setPen(solid);
    p.drawLine(dev(l.x1, l.y1), dev(l.x2, l.y2));
    // A tick from the line's middle towards the viewer's side.
    const double mx = (l.x1 + l.x2) / 2, my = (l.y1 + l.y2) / 2;
    p.drawLine(dev(mx, my), dev(mx + nx * hw, my + ny * hw));
    p.restore();
}

}  // namespace qx::plot
