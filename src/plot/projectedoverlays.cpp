/*
 * Draws overlay tables, unit outlines, datums and refit lines for section and 3-D views by passing
 * world points through the projection's ViewProjector and then the viewport. Pens are cosmetic and
 * antialiasing is off, so widths stay in device pixels. Every line is clipped to the client area
 * grown by 8 pixels on each side. A segment is dropped whole when the projector marks either end
 * not shown. Refit endpoints come from the Projection's arrays by record counter, so refits are
 * drawn only when those arrays match the point set's size.
 */
#include "plot/projectedoverlays.h"

#include <cmath>

#include "shell/surface.h"

namespace qx::plot {

namespace {

// Cosmetic pens keep their width in device pixels under any painter transform. A width of 0 or
// less becomes 1.
QPen pen(Bgr c, int width, Qt::PenStyle style = Qt::SolidLine) {
    QPen p(toQColor(c), std::max(1, width), style);
    p.setCosmetic(true);
    return p;
}

// Snaps to a pixel centre: 12.7 becomes 12.5 and -0.2 becomes -0.5.
QPointF centre(QPointF d) {
    return {std::floor(d.x()) + 0.5, std::floor(d.y()) + 0.5};
}

// A world segment through the projection, clipped to a box round the client area; false when
// an end is not shown (outside the band, behind the eye) or nothing is left.
bool segment(const Viewport& vp, const ViewProjector& pj, const QRectF& box, double x0, double y0,
             double z0, double x1, double y1, double z1, QLineF& out) {
    const ViewProjector::Hvd a = pj.project(x0, y0, z0), b = pj.project(x1, y1, z1);
    if (!a.shown || !b.shown) return false;
    QPointF da = centre(vp.toDevice(a.h, a.v)), db = centre(vp.toDevice(b.h, b.v));
    if (!clipSegment(da, db, box)) return false;
    out = QLineF(da, db);
    return true;
}

}  // namespace

void drawProjectedOverlays(QPainter& p, const Viewport& vp, const Projection& pr,
                           const OverlayScene& s, const PointSet& ps, const DrawColors& colours,
                           int pointSize, bool printing, double unitZ) {
    const ViewProjector& pj = pr.projector();
    const int width = printing ? 2 : 1;
    // The margin lets lines whose ends lie just outside the client area still reach its edge.
    const QRectF box(-8, -8, vp.client.width() + 16, vp.client.height() + 16);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(Qt::NoBrush);

    QVector<QLineF> lines;
    QVector<QPointF> dots;
    for (const OverlayTable& t : s.tables) {
        if (!t.on || t.rows.empty()) continue;
        lines.clear();
        dots.clear();
        const OverlayRow* prev = nullptr;
        for (const OverlayRow& r : t.rows) {
            // A row with suffix -1 came from null data and breaks the polyline.
            if (r.suffix < 0) {
                prev = nullptr;
                continue;
            }
            // Suffix 0, or the first row after a break, starts a new polyline and is drawn as a
            // dot. Each later row is a segment from the previous row. Suffixes 0, 1, 2, -1, 1 give
            // a dot, two segments, a break, then a dot.
            if (r.suffix == 0 || !prev) {
                const ViewProjector::Hvd q = pj.project(r.x, r.y, r.z);
                const QPointF d = centre(vp.toDevice(q.h, q.v));
                if (q.shown && box.contains(d)) dots.push_back(d);
            } else if (QLineF l;
                       segment(vp, pj, box, prev->x, prev->y, prev->z, r.x, r.y, r.z, l)) {
                lines.push_back(l);
            }
            // prev moves on even when a segment was dropped, so the next row still joins this one.
            prev = &r;
        }
        p.setPen(pen(t.colour, width));
        if (!lines.isEmpty()) p.drawLines(lines);
        if (!dots.isEmpty()) p.drawPoints(dots.constData(), int(dots.size()));
    }

    // Units are drawn only in the 3-D (orbit) view, flat at height unitZ.
    if (s.unitsOn && pj.kind() == ViewKind::Orbit) {
        lines.clear();
        for (const UnitShape& u : s.units) {
            QLineF l;
            if (u.circle) {
                // The circle is drawn as 48 chords of 7.5 degrees each.
                constexpr int kSides = 48;
                for (int k = 0; k < kSides; ++k) {
                    const double a0 = 2 * M_PI * k / kSides, a1 = 2 * M_PI * (k + 1) / kSides;
                    if (segment(vp, pj, box, u.cx + u.radius * std::cos(a0),
                                u.cy + u.radius * std::sin(a0), unitZ,
                                u.cx + u.radius * std::cos(a1), u.cy + u.radius * std::sin(a1),
                                unitZ, l))
                        lines.push_back(l);
                }
            } else {
                // Corners go round the rectangle, and index (k + 1) % 4 closes it back to the
                // first corner.
                const double xs[4] = {u.minX, u.maxX, u.maxX, u.minX};
                const double ys[4] = {u.minY, u.minY, u.maxY, u.maxY};
                for (int k = 0; k < 4; ++k)
                    if (segment(vp, pj, box, xs[k], ys[k], unitZ, xs[(k + 1) % 4], ys[(k + 1) % 4],
                                unitZ, l))
                        lines.push_back(l);
            }
        }
        p.setPen(pen(colours.units, width));
        if (!lines.isEmpty()) p.drawLines(lines);
    }

    if (s.datumsOn) {
        p.setPen(pen(colours.datums, width));
        // The symbol is a circle of radius 4 with a cross reaching 5 pixels each way from the
        // centre.
        const double r = kDatumSymbolRadius;
        for (const DatumMark& d : s.datums) {
            const ViewProjector::Hvd q = pj.project(d.x, d.y, d.z);
            const QPointF c = centre(vp.toDevice(q.h, q.v));
            if (!q.shown || !box.contains(c)) continue;
            p.drawEllipse(c, r - 1, r - 1);
            p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
            p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        }
    }

    // The projection's arrays must have been built for this point set, because they are indexed by
    // the pairs' record counters.
    if (s.refitsShown && pr.size() == std::size_t(ps.maxRecordCounter()) + 1) {
        // Refit pens are as wide as the points, plus one pixel when printing.
        const int w = std::max(1, pointSize) + (printing ? 1 : 0);
        for (std::size_t k = 0; k < s.refits.series().size(); ++k) {
            const RefitSeries& rs = s.refits.series()[k];
            if (!rs.plotted) continue;
            lines.clear();
            for (const RefitPair& rp : s.refits.pairs()) {
                if (rp.series != int(k) || !ps.valid(rp.rc1) || !ps.valid(rp.rc2)) continue;
                if (!ps.onScreen(rp.rc1) || !ps.onScreen(rp.rc2)) continue;
                QPointF a = centre(vp.toDevice(pr.h()[rp.rc1], pr.v()[rp.rc1]));
                QPointF b = centre(vp.toDevice(pr.h()[rp.rc2], pr.v()[rp.rc2]));
                if (clipSegment(a, b, box)) lines.push_back(QLineF(a, b));
            }
            if (lines.isEmpty()) continue;
            // A series with no colour uses the default point colour, drawn dotted.
            p.setPen(pen(rs.colour.value_or(colours.point), w, Qt::DotLine));
            p.drawLines(lines);
        }
    }
    p.restore();
}

}  // namespace qx::plot
