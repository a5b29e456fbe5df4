/*
 * Maps world coordinates into the picture coordinates of section and 3-D views. A ViewProjector
 * holds an origin and three unit axes (right, up, toward) and turns a point into h, v, depth and a
 * shown flag. Projection runs the projector over every record counter of a point set into arrays
 * indexed by counter. It keeps a shown mask only when the projector can hide points, and on
 * request the extents of the non-excluded shown points. The parse functions turn the "section:",
 * "3d:" and slice words into checked values, or nothing.
 */
#include "plot/projection.h"

#include <QStringList>
#include <cmath>

namespace qx::plot {

namespace {

constexpr double kDegree = M_PI / 180.0;

double dot(const double a[3], double x, double y, double z) {
    return a[0] * x + a[1] * y + a[2] * z;
}

// Comma-separated finite numbers after `prefix`, exactly `count` of them.
std::optional<std::vector<double>> numbers(const QString& text, const QString& prefix, int count) {
    if (!text.startsWith(prefix, Qt::CaseInsensitive)) return std::nullopt;
    const QStringList parts = text.mid(prefix.size()).split(u',');
    if (parts.size() != count) return std::nullopt;
    std::vector<double> out;
    for (const QString& p : parts) {
        bool ok = false;
        const double v = p.trimmed().toDouble(&ok);
        if (!ok || !std::isfinite(v)) return std::nullopt;
        out.push_back(v);
    }
    return out;
}

}  // namespace

double SectionLine::length() const {
    return std::hypot(x2 - x1, y2 - y1);
}

bool SectionLine::valid() const {
    const double l = length();
    // A zero-length, infinite or NaN line, or a width that is not positive, is rejected.
    return l > 1e-9 && std::isfinite(l) && width > 0 && std::isfinite(width);
}

OrbitFrame orbitFrame(const OrbitAngles& a) {
    // Azimuth 0 and elevation 0 give toward = (0, 1, 0), right = (-1, 0, 0) and up = (0, 0, 1):
    // the viewer stands north of the centre looking south, with west to the right.
    const double az = a.azimuth * kDegree, el = a.elevation * kDegree;
    const double ca = std::cos(az), sa = std::sin(az), ce = std::cos(el), se = std::sin(el);
    OrbitFrame f{};
    // Towards the viewer: horizontally to the azimuth (clockwise from north: x = sin, y = cos),
    // raised by the elevation.
    f.toward[0] = ce * sa;
    f.toward[1] = ce * ca;
    f.toward[2] = se;
    // Right: the horizontal direction a quarter turn clockwise from the way the viewer looks.
    f.right[0] = -ca;
    f.right[1] = sa;
    f.right[2] = 0;
    // Up = right x forward, forward = -toward.
    f.up[0] = -(f.right[1] * f.toward[2] - f.right[2] * f.toward[1]);
    f.up[1] = -(f.right[2] * f.toward[0] - f.right[0] * f.toward[2]);
    f.up[2] = -(f.right[0] * f.toward[1] - f.right[1] * f.toward[0]);
    return f;
}

ViewProjector ViewProjector::section(const SectionLine& line) {
    ViewProjector p;
    p.kind_ = ViewKind::Section;
    const double l = line.length();
    // A zero-length line falls back to the x direction.
    const double ux = l > 0 ? (line.x2 - line.x1) / l : 1, uy = l > 0 ? (line.y2 - line.y1) / l : 0;
    p.ox_ = line.x1;
    p.oy_ = line.y1;
    // In a section the vertical coordinate is the raw z, so there is no vertical origin.
    p.oz_ = 0;
    p.r_[0] = ux, p.r_[1] = uy, p.r_[2] = 0;
    p.u_[0] = 0, p.u_[1] = 0, p.u_[2] = 1;
    // The right-hand side of the direction (ux, uy) is (uy, -ux): the viewer stands there.
    p.t_[0] = uy, p.t_[1] = -ux, p.t_[2] = 0;
    // A point is shown when its distance from the line, |d|, is at most half the band width.
    p.halfWidth_ = line.width / 2;
    return p;
}

ViewProjector ViewProjector::orbit(const OrbitAngles& a, const double centre[3], double extent) {
    ViewProjector p;
    p.kind_ = ViewKind::Orbit;
    const OrbitFrame f = orbitFrame(a);
    for (int i = 0; i < 3; ++i) p.r_[i] = f.right[i], p.u_[i] = f.up[i], p.t_[i] = f.toward[i];
    p.ox_ = centre[0], p.oy_ = centre[1], p.oz_ = centre[2];
    // The eye sits twice the extent out along the toward axis. A value of 0 means parallel
    // projection, where every point is shown.
    p.eye_ = a.perspective ? 2 * std::max(extent, 1e-6) : 0;
    return p;
}

ViewProjector::Hvd ViewProjector::project(double x, double y, double z) const {
    const double qx = x - ox_, qy = y - oy_, qz = z - oz_;
    const double h = dot(r_, qx, qy, qz), v = dot(u_, qx, qy, qz), d = dot(t_, qx, qy, qz);
    if (kind_ == ViewKind::Section) return {h, z, d, std::abs(d) <= halfWidth_};
    if (eye_ <= 0) return {h, v, d, true};
    // Perspective: sizes on the plane through the centre keep their metres; the eye sees
    // only what lies in front of it.
    const double dist = eye_ - d;
    // A point closer to the eye than 0.1% of the eye distance, or behind it, is hidden. With eye
    // 100 and d = 50, dist = 50 and sizes double, while d = 0 keeps s = 1.
    if (!(dist > eye_ * 1e-3)) return {h, v, d, false};
    const double s = eye_ / dist;
    return {h * s, v * s, d, true};
}

void Projection::clear() {
    h_.clear();
    v_.clear();
    d_.clear();
    shown_.clear();
    extents_ = Box3{};
}

void Projection::build(const PointSet& ps, const ViewProjector& p, bool withExtents) {
    projector_ = p;
    allShown_ = p.showsAll();
    const std::size_t n = std::size_t(ps.maxRecordCounter()) + 1;
    h_.resize(n);
    v_.resize(n);
    d_.resize(n);
    // When the projector shows everything, shown_ is left empty rather than filled with ones.
    shown_.resize(allShown_ ? 0 : n);
    const double* X = ps.axis(Axis::X);
    const double* Y = ps.axis(Axis::Y);
    const double* Z = ps.axis(Axis::Z);
    // Counter 0 is unused and is zeroed.
    h_[0] = v_[0] = d_[0] = 0;
    if (!allShown_) shown_[0] = 0;
    for (std::size_t r = 1; r < n; ++r) {
        const ViewProjector::Hvd q = p.project(X[r], Y[r], Z[r]);
        h_[r] = q.h;
        v_[r] = q.v;
        d_[r] = q.d;
        if (!allShown_) shown_[r] = q.shown ? 1 : 0;
    }
    extents_ = Box3{};
    if (!withExtents) return;
    const std::uint8_t* flags = ps.flags();
    for (std::size_t r = 1; r < n; ++r) {
        // The extents of h, v and d are stored in the X, Y and Z slots. They skip excluded points
        // and those the projector hides, but do not depend on on-screen flags.
        if ((flags[r] & PointSet::Excluded) || !shown(std::int32_t(r))) continue;
        extents_[Axis::X].include(h_[r]);
        extents_[Axis::Y].include(v_[r]);
        extents_[Axis::Z].include(d_[r]);
    }
}

std::optional<SectionLine> parseSectionWord(const QString& text) {
    const auto v = numbers(text, QStringLiteral("section:"), 5);
    if (!v) return std::nullopt;
    const SectionLine s{(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4]};
    if (!s.valid()) return std::nullopt;
    return s;
}

std::optional<OrbitAngles> parseOrbitWord(const QString& text) {
    const auto v = numbers(text, QStringLiteral("3d:"), 2);
    // Reads azimuth and elevation. The elevation must lie in -90..90, and perspective starts off.
    if (!v || (*v)[1] < -90 || (*v)[1] > 90) return std::nullopt;
    return OrbitAngles{(*v)[0], (*v)[1], false};
}

std::optional<Range> parseSliceWord(const QString& text) {
    const auto v = numbers(text, QString(), 2);
    // Reads two bare numbers, where the first must not exceed the second.
    if (!v || (*v)[0] > (*v)[1]) return std::nullopt;
    return Range((*v)[0], (*v)[1]);
}

}  // namespace qx::plot
