/*
 * Builds a grid of 16-pixel screen cells holding the record counters of the points drawn at the
 * last paint, then answers picks by scanning only the cells that a search square covers. build
 * stores the plane, viewport and projection pointer, and pick uses them to map the world square
 * into the same cells. Cell contents are kept as prefix offsets in start_ plus one flat ids_
 * array, filled by a counting sort. pick scans every counter when the index is not valid, and
 * scans all bucketed ids when the square spans more than 4096 cells.
 */
#include "plot/pickindex.h"

#include <cmath>
#include <limits>

namespace qx::plot {

namespace {

// Per-record-counter arrays for the picture's horizontal and vertical coordinates. D is the depth
// used for ranking, and shown is the projection's visibility mask; each is null when it does not
// apply.
struct PickAxes {
    const double* H;
    const double* V;
    const double* D = nullptr;  // set when the nearer point wins
    const std::uint8_t* shown = nullptr;
};

// The projection is used only when its arrays have exactly maxRecordCounter + 1 entries, so they
// match this point set. Otherwise the plane's own axes are read from the point set, with no depth
// ranking and no mask.
PickAxes pickAxes(const PointSet& ps, ViewPlane plane, const Projection* pr) {
    if (pr && pr->size() == std::size_t(ps.maxRecordCounter()) + 1)
        return {pr->h(), pr->v(), pr->depthTest() ? pr->d() : nullptr, pr->shownMask()};
    const AxisMap m = axisMap(plane);
    return {ps.axis(m.h), ps.axis(m.v)};
}

}  // namespace

void PickIndex::build(const PointSet& ps, ViewPlane plane, const Viewport& vp,
                      const Projection* projection) {
    plane_ = plane;
    projection_ = projection;
    vp_ = vp;
    // Ceiling division: a 1000-pixel client gives (1000 + 15) / 16 = 63 columns, and the last one
    // covers pixels 992 to 1007.
    cols_ = (vp.client.width() + kCell - 1) / kCell;
    rows_ = (vp.client.height() + kCell - 1) / kCell;
    const PickAxes ax = pickAxes(ps, plane, projection);
    const double* H = ax.H;
    const double* V = ax.V;
    const std::uint8_t* flags = ps.flags();
    const double sx = vp.sx(), sy = vp.sy(), ox = vp.ox(), oy = vp.oy();
    const std::int32_t n = ps.maxRecordCounter();
    // Counting sort by cell: one pass to count, one to place.
    std::vector<std::int32_t> cellOf(std::size_t(n) + 1, -1);
    // The extra slot lets each count go into c + 1, so after the prefix sum start_[c] is the first
    // ids_ slot of cell c.
    start_.assign(std::size_t(cols_) * rows_ + 1, 0);
    for (std::int32_t r = 1; r <= n; ++r) {
        if ((flags[r] & (PointSet::OnScreen | PointSet::Excluded)) != PointSet::OnScreen) continue;
        const double px = ox + (H[r] - vp.e.left) * sx, py = oy + (vp.e.top - V[r]) * sy;
        if (px < 0 || py < 0) continue;
        const int clientW = vp.client.width(), clientH = vp.client.height();
        // The renderer puts points on the far edges into the last column or row.
        const int cx = std::min(int(px), clientW - 1) / kCell,
                  cy = std::min(int(py), clientH - 1) / kCell;
        // Positions up to half a pixel past the far edge are still bucketed in the last cell: px
        // 1000.3 on a 1000-pixel client gives min(1000, 999) / 16 = column 62.
        if (px >= clientW + 0.5 || py >= clientH + 0.5 || cx >= cols_ || cy >= rows_) continue;
        const int c = cy * cols_ + cx;
        cellOf[r] = c;
        ++start_[c + 1];
    }
    for (std::size_t i = 1; i < start_.size(); ++i) start_[i] += start_[i - 1];
    ids_.assign(std::size_t(start_.back()), 0);
    // One write cursor per cell. Because r ascends, each cell's ids come out in ascending
    // record-counter order.
    std::vector<std::int32_t> fill(start_.begin(), start_.end() - 1);
    for (std::int32_t r = 1; r <= n; ++r)
        if (cellOf[r] >= 0) ids_[fill[cellOf[r]]++] = r;
    valid_ = true;
}

std::int32_t PickIndex::pick(const PointSet& ps, double x, double y, double t) const {
    // A negative, zero or NaN tolerance finds nothing.
    if (!(t > 0)) return 0;
    const PickAxes ax = pickAxes(ps, plane_, projection_);
    const double* H = ax.H;
    const double* V = ax.V;
    std::int32_t best = 0;
    double bestD = std::numeric_limits<double>::infinity();
    auto consider = [&](std::int32_t r) {
        if (!ps.valid(r) || !ps.onScreen(r) || ps.excluded(r)) return;
        if (ax.shown && !ax.shown[r]) return;
        const double dh = H[r] - x, dv = V[r] - y;
        if (!(std::abs(dh) < t) || !(std::abs(dv) < t)) return;
        const double d = std::hypot(dh, dv);
        if (d > t) return;
        // Nearer the viewer ranks first in a depth-tested view (score: minus the depth).
        const double score = ax.D ? -ax.D[r] : d;
        // With a depth array, the largest d gives the lowest score. Starting from an infinite
        // bestD, the first candidate in range always takes the lead.
        if (score < bestD || (score == bestD && r < best)) best = r, bestD = score;
    };
    if (!valid_) {
        for (std::int32_t r = 1; r <= ps.maxRecordCounter(); ++r) consider(r);
        return best;
    }
    // The world square's top-left is (x - t, y + t) because device y grows downward. Its cell
    // range is floored and then clamped to the grid.
    const QPointF a = vp_.toDevice(x - t, y + t), b = vp_.toDevice(x + t, y - t);
    const double cx0 = std::floor(a.x() / kCell), cy0 = std::floor(a.y() / kCell);
    const double cx1 = std::floor(b.x() / kCell), cy1 = std::floor(b.y() / kCell);
    const int x0 = int(std::max(0.0, cx0)), y0 = int(std::max(0.0, cy0));
    const int x1 = int(std::min(double(cols_ - 1), cx1)),
              y1 = int(std::min(double(rows_ - 1), cy1));
    // The square lies wholly outside the grid.
    if (x0 > x1 || y0 > y1) return 0;
    if (double(x1 - x0 + 1) * (y1 - y0 + 1) > 4096) {
        // The square covers most of the screen: walking the buckets gains nothing.
        for (std::int32_t id : ids_) consider(id);
        return best;
    }
    for (int cy = y0; cy <= y1; ++cy)
        for (int cx = x0; cx <= x1; ++cx) {
            const int c = cy * cols_ + cx;
            for (std::int32_t i = start_[c]; i < start_[c + 1]; ++i) consider(ids_[i]);
        }
    return best;
}

}  // namespace qx::plot
