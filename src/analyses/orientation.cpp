/*
 * Computes the orientation of two-shot finds, the statistics of a set of them and the geometry
 * their diagrams are drawn from. Pairs are picked out of a point set by their suffixes, each
 * pair's ends become plunge, trend and bearing, and every angle passes through the shared
 * normalisers. summarise folds a list of orientations into a mean plunge, the eigenvalues of the
 * normalised orientation tensor and Rayleigh probabilities for trends and doubled bearings. The
 * same list is binned into 10-degree rose classes, and the net and wedge helpers turn angles into
 * positions on a circle of a given rim radius.
 */
#include "analyses/orientation.h"

#include <algorithm>
#include <cmath>

#include "selection/pointset.h"

namespace qx::analyses {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRad = kPi / 180.0;
constexpr double kDeg = 180.0 / kPi;

// x reduced into [0, period); the sum of a tiny negative and the period can round up to
// the period itself, which is 0.
double wrap(double x, double period) {
    // Non-finite input maps to 0, so the result is always inside the period.
    if (!std::isfinite(x)) return 0;
    double r = std::fmod(x, period);
    // fmod keeps the sign of x: wrap(-30, 360) gives -30 + 360 = 330, and wrap(725, 360) gives 5.
    if (r < 0) r += period;
    if (r >= period) r = 0;
    return r == 0 ? 0.0 : r;  // no -0
}

}  // namespace

double normaliseTrend(double degrees) {
    return wrap(degrees, 360.0);
}

double normaliseBearing(double degrees) {
    return wrap(degrees, 180.0);
}

double clampPlunge(double degrees) {
    // Negative plunges and NaN become 0, and anything above 90 becomes 90.
    if (!(degrees > 0)) return 0;  // also NaN
    return degrees > 90 ? 90 : degrees;
}

Orientation orientationOf(const Vec3& first, const Vec3& second, Direction dir) {
    Vec3 a = first, b = second;
    // After the swap the pair runs from the higher end downwards, so dz is never positive.
    if (dir == Direction::HigherFirst && a.z < b.z) std::swap(a, b);
    const double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
    Orientation o;
    const double h = std::hypot(dx, dy);
    if (h == 0 && dz == 0) return o;
    o.defined = true;
    // The plunge is the angle of the absolute height difference over the horizontal distance: dx
    // 3, dy 4, dz -5 give h 5 and atan(1), which is 45 degrees.
    o.plunge = clampPlunge(h == 0 ? 90.0 : std::atan(std::abs(dz) / h) * kDeg);
    if (h == 0) return o;  // vertical: trend and bearing 0
    // atan2(dx, dy) measures clockwise from north: dx 1, dy 0 gives 90 (east); dx -1, dy 0 gives
    // -90, normalised to 270.
    o.trend = normaliseTrend(std::atan2(dx, dy) * kDeg);
    // Otherwise the bearing is the trend reduced modulo 180, so a trend of 250 gives a bearing of
    // 70.
    o.bearing = dx == 0 ? 0.0 : normaliseBearing(o.trend);
    return o;
}

std::vector<ShotPair> collectPairs(const PointSet& ps, bool onScreenOnly) {
    std::vector<ShotPair> out;
    const std::int32_t n = ps.maxRecordCounter();
    // i stops before n, so i + 1 is always a valid record counter.
    for (std::int32_t i = 1; i < n; ++i) {
        if (ps.excluded(i) || ps.suffix(i) != 0 || (onScreenOnly && !ps.onScreen(i))) continue;
        if (ps.excluded(i + 1) || ps.suffix(i + 1) != 1) continue;
        ShotPair p;
        p.first = i;
        p.second = i + 1;
        p.a = {ps.x(i), ps.y(i), ps.z(i)};
        p.b = {ps.x(i + 1), ps.y(i + 1), ps.z(i + 1)};
        out.push_back(p);
        // This skips the second shot, so no point belongs to two pairs; when no pair matches, only
        // the loop's increment applies, and point i + 1 may still start a pair.
        ++i;
    }
    return out;
}

std::array<double, 3> symmetricEigenvalues(const std::array<std::array<double, 3>, 3>& m) {
    double a[3][3];
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = m[size_t(i)][size_t(j)];
    // Cyclic Jacobi: each rotation zeroes one off-diagonal element; converges quadratically.
    for (int sweep = 0; sweep < 50; ++sweep) {
        const double off = a[0][1] * a[0][1] + a[0][2] * a[0][2] + a[1][2] * a[1][2];
        // Stops once the off-diagonal sum of squares is negligible, and after 50 sweeps at most.
        if (off < 1e-300) break;
        for (int p = 0; p < 2; ++p)
            for (int q = p + 1; q < 3; ++q) {
                if (a[p][q] == 0) continue;
                // t is the smaller root of t*t + 2*theta*t - 1 = 0, so the rotation is at most 45
                // degrees; c and s are its cosine and sine.
                const double theta = (a[q][q] - a[p][p]) / (2 * a[p][q]);
                const double t =
                    (theta >= 0 ? 1.0 : -1.0) / (std::abs(theta) + std::sqrt(theta * theta + 1));
                const double c = 1 / std::sqrt(t * t + 1), s = t * c;
                // The column update followed by the row update applies the rotation from both
                // sides, which keeps the matrix symmetric and its eigenvalues unchanged.
                for (int k = 0; k < 3; ++k) {  // columns p, q
                    const double akp = a[k][p], akq = a[k][q];
                    a[k][p] = c * akp - s * akq;
                    a[k][q] = s * akp + c * akq;
                }
                for (int k = 0; k < 3; ++k) {  // rows p, q
                    const double apk = a[p][k], aqk = a[q][k];
                    a[p][k] = c * apk - s * aqk;
                    a[q][k] = s * apk + c * aqk;
                }
            }
    }
    // Once the off-diagonal elements vanish, the diagonal holds the eigenvalues; sorting them puts
    // S1 first.
    std::array<double, 3> e{a[0][0], a[1][1], a[2][2]};
    std::sort(e.begin(), e.end(), std::greater<double>());
    return e;
}

double rayleighP(std::int64_t n, double rBar) {
    if (n <= 0) return 1;
    const double nn = double(n);
    const double r = nn * rBar;
    // With n 10 and rBar 0, sqrt(1 + 40 + 400) = 21 cancels 1 + 20, giving p = 1; with rBar 1 the
    // root is about 6.4, giving exp(-14.6), about 4.6e-7.
    const double p = std::exp(std::sqrt(1 + 4 * nn + 4 * (nn * nn - r * r)) - (1 + 2 * nn));
    // The clamp keeps a result pushed outside 0..1 by rounding inside it.
    return std::clamp(p, 0.0, 1.0);
}

OrientationSummary summarise(const std::vector<Orientation>& v) {
    OrientationSummary s;
    double plunge = 0, c = 0, sn = 0, c2 = 0, s2 = 0;
    std::array<std::array<double, 3>, 3> t{};
    for (const Orientation& o : v) {
        if (!o.defined) {
            ++s.undefined;
            continue;
        }
        ++s.count;
        plunge += o.plunge;
        // Bearings are doubled so that the axial directions 1 and 179 become 2 and 358 and lie
        // next to each other on the circle.
        const double tr = o.trend * kRad, pl = o.plunge * kRad, be = 2 * o.bearing * kRad;
        c += std::cos(tr);
        sn += std::sin(tr);
        c2 += std::cos(be);
        s2 += std::sin(be);
        // A unit vector along the line (east, north, up), pointing down for a positive plunge; its
        // sign cancels in the outer product.
        const double u[3] = {std::cos(pl) * std::sin(tr), std::cos(pl) * std::cos(tr),
                             -std::sin(pl)};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) t[size_t(i)][size_t(j)] += u[i] * u[j];
    }
    // With no defined pair, every statistic keeps its default.
    if (s.count == 0) return s;
    const double n = double(s.count);
    s.meanPlunge = plunge / n;
    // Dividing by n gives a trace of 1, so the eigenvalues sum to 1.
    for (auto& row : t)
        for (double& x : row) x /= n;
    s.eigenvalues = symmetricEigenvalues(t);
    const double s1 = s.eigenvalues[0];
    s.isotropy = s.eigenvalues[2] / s1;  // S1 >= 1/3 for unit vectors
    s.elongation = 1 - s.eigenvalues[1] / s1;
    s.meanResultant = std::hypot(c, sn) / n;
    s.axialMeanResultant = std::hypot(c2, s2) / n;
    s.rayleighP = rayleighP(s.count, s.meanResultant);
    s.rayleighAxialP = rayleighP(s.count, s.axialMeanResultant);
    return s;
}

namespace {
template <std::size_t N>
std::int64_t largest(const std::array<std::int64_t, N>& a, std::size_t upTo = N) {
    std::int64_t m = 0;
    // upTo limits how many leading classes are compared; an empty array, or all zeros, gives 0.
    for (std::size_t i = 0; i < upTo && i < N; ++i) m = std::max(m, a[i]);
    return m;
}
}  // namespace

std::int64_t RoseCounts::largestBearing() const {
    return largest(bearing);
}
std::int64_t RoseCounts::largestTrend() const {
    return largest(trend);
}
std::int64_t RoseCounts::largestPlunge() const {
    // Plunge class 9 holds only the value 90 and is left out.
    return largest(plunge, 9);
}

RoseCounts roseCounts(const std::vector<Orientation>& v) {
    RoseCounts r;
    for (const Orientation& o : v) {
        if (!o.defined) continue;
        // Whole degrees first (as the classes of the stored values), then tens.
        const auto cls = [](double deg, std::size_t n) {
            // Floor, then integer division by 10: a bearing of 179.9 gives 179 and class 17, and a
            // plunge of 90 gives class 9; the min caps the class at n - 1.
            return std::min<std::size_t>(n - 1, std::size_t(std::floor(deg)) / 10);
        };
        ++r.bearing[cls(o.bearing, 18)];
        ++r.trend[cls(o.trend, 36)];
        ++r.plunge[cls(o.plunge, 10)];
    }
    return r;
}

double equalAreaRadius(double thetaDegrees, double rim) {
    // theta 90 gives the rim, theta 0 the centre, and theta 60 with rim 90 gives 90 * 0.5 / 0.707,
    // about 63.6.
    return rim * std::sin(thetaDegrees * kRad / 2) / std::sin(45.0 * kRad);
}

namespace {
NetPoint atAzimuth(double azimuth, double r) {
    NetPoint p;
    p.azimuth = normaliseTrend(azimuth);
    // Sine for x and cosine for y put azimuth 0 straight up and 90 to the right.
    p.x = r * std::sin(p.azimuth * kRad);
    p.y = r * std::cos(p.azimuth * kRad);
    return p;
}
}  // namespace

NetPoint poleOf(const Orientation& o, double rim) {
    // A horizontal object's pole lies at the centre; trend 30 with plunge 90 puts it at azimuth
    // 210 on the rim.
    return atAzimuth(o.trend - 180, equalAreaRadius(o.plunge, rim));
}

NetPoint axisOf(const Orientation& o, double rim) {
    // A horizontal object's axis lies on the rim at its trend, and a vertical one's lies at the
    // centre.
    return atAzimuth(o.trend, equalAreaRadius(90 - o.plunge, rim));
}

int quadrantOf(double azimuth) {
    // 89.9 gives 0 and 270 gives 3; the clamp keeps the index within 0..3.
    return std::clamp(int(normaliseTrend(azimuth) / 90.0), 0, 3);
}

std::vector<Point2> wedgeOutline(double fromBearing, double toBearing, double r, double cx,
                                 double cy) {
    std::vector<Point2> out;
    // Sorting the two bearings lets callers pass them in either order.
    const double lo = std::min(fromBearing, toBearing), hi = std::max(fromBearing, toBearing);
    out.push_back({cx, cy});
    // Non-finite bearings leave only the centre, twice.
    if (std::isfinite(lo) && std::isfinite(hi)) {
        // Each bearing from the step count, so no rounding accumulates along the ring.
        const long steps = std::min(360L, long(std::floor(hi - lo + 1e-9)));
        for (long k = 0; k <= steps; ++k) {
            const double b = (lo + double(k)) * kRad;
            out.push_back({cx + r * std::sin(b), cy + r * std::cos(b)});
        }
        // A fractional end gets its own point: lo 0 with hi 10.5 adds a point at 10.5 after the
        // one at 10.
        if (lo + double(steps) < hi - 1e-9)
            out.push_back({cx + r * std::sin(hi * kRad), cy + r * std::cos(hi * kRad)});
    }
    out.push_back({cx, cy});
    return out;
}

}  // namespace qx::analyses
