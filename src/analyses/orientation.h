#pragma once
// Orientation of elongated finds measured with two shots: plunge, trend and axial bearing
// of each pair, and the statistics of a set of them (mean plunge, the eigenvalues of the
// orientation tensor with the isotropy and elongation indices, Rayleigh tests of uniform
// trends and bearings). Pure functions; every sum and mean is accumulated in double.
//
// Conventions: X east, Y north, Z up; angles in degrees. Trend 0 <= T < 360 clockwise from
// north, pointing from the higher end to the lower one; axial bearing 0 <= D < 180 (the
// trend of the undirected line); plunge 0 <= P <= 90 below the horizontal.

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace qx {
class PointSet;
}

namespace qx::analyses {

struct Vec3 {
    double x = 0, y = 0, z = 0;
};

// The one normalisation of every angle this module returns.
double normaliseTrend(double degrees);    // into [0, 360)
double normaliseBearing(double degrees);  // into [0, 180)
double clampPlunge(double degrees);       // into [0, 90]

struct Orientation {
    double plunge = 0, trend = 0, bearing = 0;
    bool defined = false;  // false when the two ends coincide: no direction at all
};

// Which end a trend starts from: the plot's two-shot objects point from the higher end to
// the lower one (ends swapped when the first is lower); refit lines keep their stored
// parent-to-child direction.
enum class Direction : std::uint8_t { HigherFirst, AsStored };

// A vertical pair has plunge 90, trend 0 and bearing 0; a pair due north or south has
// bearing 0; a horizontal pair keeps the direction first -> second.
Orientation orientationOf(const Vec3& first, const Vec3& second,
                          Direction dir = Direction::HigherFirst);

struct ShotPair {
    std::int32_t first = 0, second = 0;  // record counters
    Vec3 a, b;
};

// The two-shot objects of a point set: point i with suffix 0 followed directly by point
// i + 1 with suffix 1, neither excluded; with `onScreenOnly` point i must also have been
// drawn on screen. The walk continues after i + 1.
std::vector<ShotPair> collectPairs(const PointSet& ps, bool onScreenOnly);

struct OrientationSummary {
    std::int64_t count = 0;      // pairs with a direction
    std::int64_t undefined = 0;  // pairs whose ends coincide (not in any number below)
    // Each value is valid only when count > 0 (check `count` before showing it).
    double meanPlunge = 0;
    std::array<double, 3> eigenvalues{};  // S1 >= S2 >= S3, summing to 1
    double isotropy = 0;                  // S3 / S1
    double elongation = 0;                // 1 - S2 / S1
    double rayleighP = 1;                 // uniformity of trends (0..360)
    double rayleighAxialP = 1;            // uniformity of bearings (axial, doubled angles)
    double meanResultant = 0;             // R-bar of the trends
    double axialMeanResultant = 0;        // R-bar of the doubled bearings
};

OrientationSummary summarise(const std::vector<Orientation>& v);

// Eigenvalues, largest first, of the symmetric 3 x 3 matrix m (row-major, m[i][j] ==
// m[j][i]), by Jacobi rotations.
std::array<double, 3> symmetricEigenvalues(const std::array<std::array<double, 3>, 3>& m);

// Probability of a mean resultant length of at least rBar among n uniform angles (Rayleigh
// test; the approximation of Greenwood and Durand as given by Zar, Biostatistical Analysis,
// eq. 27.4). 1 for n == 0.
double rayleighP(std::int64_t n, double rBar);

// Rose classes of 10 degrees, counted from whole-degree (truncated) values.
struct RoseCounts {
    std::array<std::int64_t, 18> bearing{};  // D classes 0..17
    std::array<std::int64_t, 36> trend{};    // T classes 0..35
    std::array<std::int64_t, 10> plunge{};   // P classes 0..9 (90 is class 9)
    std::int64_t largestBearing() const;
    std::int64_t largestTrend() const;
    std::int64_t largestPlunge() const;  // of classes 0..8: a vertical pair draws no wedge
};
RoseCounts roseCounts(const std::vector<Orientation>& v);

// Equal-area (Schmidt) net of rim radius `rim`: the distance from the centre of a line at
// angle theta (degrees) from the vertical, rim * sin(theta / 2) / sin(45).
double equalAreaRadius(double thetaDegrees, double rim = 90.0);

struct NetPoint {
    double x = 0, y = 0;  // north up, east right
    double azimuth = 0;   // degrees, [0, 360)
};
// The pole of the plane dipping along the object (azimuth T - 180, radius r(P)) and the
// long axis itself (azimuth T, radius r(90 - P)) on the lower-hemisphere net.
NetPoint poleOf(const Orientation& o, double rim = 90.0);
NetPoint axisOf(const Orientation& o, double rim = 90.0);
// Quadrant 0..3 of an azimuth: [0, 90), [90, 180), [180, 270), [270, 360).
int quadrantOf(double azimuth);

// The outline of a rose wedge between two bearings (degrees clockwise from north, in either
// order) of radius r: the centre, ring points at lo + k degrees for every whole k up to hi,
// the point at hi, and the centre again. Screen and DXF drawings share it.
struct Point2 {
    double x = 0, y = 0;
};
std::vector<Point2> wedgeOutline(double fromBearing, double toBearing, double r, double cx = 0,
                                 double cy = 0);

}  // namespace qx::analyses
