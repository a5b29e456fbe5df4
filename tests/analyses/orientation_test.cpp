// Orientation of two-shot objects: angles of shot pairs, the statistics of a set, the rose
// classes, the net positions and the wedge outline shared by screen and DXF.

#include <gtest/gtest.h>

#include <cmath>

#include "analyses/orientation.h"
#include "analyses/orientationdiagram.h"
#include "selection/pointset.h"

using namespace qx::analyses;

namespace {

// Expected values of the pair table: recomputed by hand from P = atan(|dz| / h),
// T = atan2(dx, dy) after the higher end is put first, r(theta) = 90 sin(theta/2) / sin 45.
struct PairCase {
    const char* name;
    Vec3 a, b;
    double trend, plunge, bearing;
    double poleX, poleY, axisX, axisY;
};

const PairCase kPairs[] = {
    {"north-east, lower",
     {0, 0, 0},
     {1, 1, -1},
     45,
     35.264390,
     45,
     -27.261,
     -27.261,
     41.373,
     41.373},
    {"first lower: swapped",
     {0, 0, -1},
     {1, 1, 0},
     225,
     35.264390,
     45,
     27.261,
     27.261,
     -41.373,
     -41.373},
    {"due north", {0, 0, 0}, {0, 1, -0.5}, 0, 26.565051, 0, 0, -29.243, 0, 66.915},
    {"due south", {0, 0, 0}, {0, -1, -0.5}, 180, 26.565051, 0, 0, 29.243, 0, -66.915},
    {"due east", {0, 0, 0}, {1, 0, -0.5}, 90, 26.565051, 90, -29.243, 0, 66.915, 0},
    {"due west", {0, 0, 0}, {-1, 0, -0.5}, 270, 26.565051, 90, 29.243, 0, -66.915, 0},
    {"vertical", {0, 0, 0}, {0, 0, -1}, 0, 90, 0, 0, -90, 0, 0},
    {"south-east, steep",
     {0, 0, 0},
     {1, -2, -3},
     153.434949,
     53.300775,
     153.434949,
     -25.532,
     51.063,
     17.920,
     -35.839},
    // Equal heights: no end is higher, so the stored direction stands.
    {"horizontal", {0, 0, 5}, {-1, -1, 5}, 225, 0, 45, 0, 0, -63.640, -63.640},
};

TEST(Orientation, PairsGiveTrendPlungeBearingAndNetPositions) {
    for (const PairCase& c : kPairs) {
        SCOPED_TRACE(c.name);
        const Orientation o = orientationOf(c.a, c.b);
        ASSERT_TRUE(o.defined);
        EXPECT_NEAR(o.trend, c.trend, 1e-6);
        EXPECT_NEAR(o.plunge, c.plunge, 1e-6);
        EXPECT_NEAR(o.bearing, c.bearing, 1e-6);
        // Axes exactly: no atan(1e10) stand-in leaves 5.7e-9 or 180.0000000057.
        if (c.trend == 0 || c.trend == 180 || c.bearing == 0) {
            EXPECT_EQ(o.trend, c.trend);
            EXPECT_EQ(o.bearing, c.bearing);
        }
        const NetPoint pole = poleOf(o), axis = axisOf(o);
        EXPECT_NEAR(pole.x, c.poleX, 5e-4);
        EXPECT_NEAR(pole.y, c.poleY, 5e-4);
        EXPECT_NEAR(axis.x, c.axisX, 5e-4);
        EXPECT_NEAR(axis.y, c.axisY, 5e-4);
        // Entering the pair the other way round changes neither trend nor bearing when one
        // end is higher; the bearing never depends on the order.
        const Orientation r = orientationOf(c.b, c.a);
        EXPECT_NEAR(r.bearing, o.bearing, 1e-9);
        if (c.a.z != c.b.z) {
            EXPECT_NEAR(r.trend, o.trend, 1e-9);
        }
    }
}

TEST(Orientation, CoincidentShotsHaveNoDirectionAndRefitsKeepTheirs) {
    EXPECT_FALSE(orientationOf({1, 2, 3}, {1, 2, 3}).defined);
    // A refit line from a lower parent to a higher child keeps pointing at the child.
    const Orientation up = orientationOf({0, 0, -1}, {1, 1, 0}, Direction::AsStored);
    EXPECT_NEAR(up.trend, 45, 1e-9);
    EXPECT_NEAR(up.plunge, 35.264390, 1e-6);
}

TEST(Orientation, OneHelperNormalisesEveryAngle) {
    struct Case {
        double in, trend, bearing, plunge;
    };
    const Case cases[] = {
        {-1e-15, 0, 0, 0},  // would round up to 360 / 180 when added to the period
        {360, 0, 0, 90},   {-90, 270, 90, 0},         {725, 5, 5, 90},
        {180, 180, 0, 90}, {359.5, 359.5, 179.5, 90}, {45, 45, 45, 45},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(normaliseTrend(c.in), c.trend);
        EXPECT_EQ(normaliseBearing(c.in), c.bearing);
        EXPECT_EQ(clampPlunge(c.in), c.plunge);
        EXPECT_FALSE(std::signbit(normaliseTrend(c.in)));
    }
    EXPECT_EQ(normaliseTrend(std::nan("")), 0);
    EXPECT_EQ(clampPlunge(std::nan("")), 0);
}

Orientation tp(double trend, double plunge) {
    Orientation o;
    o.defined = true;
    o.trend = trend;
    o.plunge = plunge;
    o.bearing = normaliseBearing(trend);
    return o;
}

// Reference values: eigenvalues from the closed trigonometric solution of the tensor's
// characteristic cubic (Smith 1961), Rayleigh p from Zar (Biostatistical Analysis, 4th ed.,
// eq. 27.4), both in an independent Python script; the p-values agree with a Monte-Carlo
// simulation of uniform angles (50,000 draws) to within its error.
TEST(Orientation, SummaryMatchesIndependentlyComputedValues) {
    struct Case {
        const char* name;
        std::vector<Orientation> v;
        double s1, s2, s3, isotropy, elongation, p, axialP;
    };
    const Case cases[] = {
        {"mixed",
         {tp(10, 20), tp(30, 5), tp(200, 40), tp(350, 10), tp(120, 60)},
         0.643348051197,
         0.281405685549,
         0.075246263253,
         0.116960427740,
         0.562591842743,
         0.571684331004,
         0.236438785336},
        {"cluster",
         {tp(40, 10), tp(45, 12), tp(50, 8), tp(220, 15), tp(38, 20), tp(47, 5)},
         0.960829459254,
         0.033817569072,
         0.005352971674,
         0.005571198533,
         0.964803775794,
         0.0649224541242,
         0.000458749664077},
        // Three perpendicular axes: an isotropic fabric.
        {"isotropic", {tp(0, 0), tp(90, 0), tp(0, 90)}, 1.0 / 3, 1.0 / 3, 1.0 / 3, 1, 0, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const OrientationSummary s = summarise(c.v);
        EXPECT_EQ(s.count, std::int64_t(c.v.size()));
        EXPECT_NEAR(s.eigenvalues[0], c.s1, 1e-10);
        EXPECT_NEAR(s.eigenvalues[1], c.s2, 1e-10);
        EXPECT_NEAR(s.eigenvalues[2], c.s3, 1e-10);
        EXPECT_NEAR(s.isotropy, c.isotropy, 1e-10);
        EXPECT_NEAR(s.elongation, c.elongation, 1e-10);
        if (c.p >= 0) {
            EXPECT_NEAR(s.rayleighP, c.p, 1e-10);
            EXPECT_NEAR(s.rayleighAxialP, c.axialP, 1e-12);
        }
    }
    // Zar's eight angles (Example 27.1): 45, 55, 81, 96, 110, 117, 132, 154 degrees.
    std::vector<Orientation> zar;
    for (double a : {45, 55, 81, 96, 110, 117, 132, 154}) zar.push_back(tp(a, 0));
    EXPECT_NEAR(summarise(zar).meanResultant, 0.825217744820, 1e-12);
    EXPECT_NEAR(summarise(zar).rayleighP, 0.00185163750772, 1e-12);
}

TEST(Orientation, SummaryOfNothingOrOfUndefinedPairsStaysFinite) {
    const OrientationSummary none = summarise({});
    EXPECT_EQ(none.count, 0);
    EXPECT_EQ(none.rayleighP, 1);
    std::vector<Orientation> v = {Orientation{}, tp(45, 35.264390), tp(225, 26.565051)};
    const OrientationSummary s = summarise(v);
    EXPECT_EQ(s.count, 2);
    EXPECT_EQ(s.undefined, 1);
    // The mean of the real plunges, not of their whole degrees (35 + 26 = 30.5).
    EXPECT_NEAR(s.meanPlunge, 30.9147205, 1e-6);
    for (double e : s.eigenvalues) EXPECT_TRUE(std::isfinite(e));
    EXPECT_NEAR(s.eigenvalues[0] + s.eigenvalues[1] + s.eigenvalues[2], 1.0, 1e-12);
}

TEST(Orientation, RoseClassesUseWholeDegreesAndSkipVerticalWedges) {
    const std::vector<Orientation> v = {tp(359.99, 90), tp(10.0, 9.99), tp(190.5, 10.0),
                                        tp(0, 89.999)};
    const RoseCounts c = roseCounts(v);
    EXPECT_EQ(c.trend[35], 1);
    EXPECT_EQ(c.trend[1], 1);
    EXPECT_EQ(c.trend[19], 1);
    EXPECT_EQ(c.trend[0], 1);
    EXPECT_EQ(c.bearing[17], 1);  // 179.99
    EXPECT_EQ(c.bearing[1], 2);   // 10 and 10.5
    EXPECT_EQ(c.plunge[9], 1);    // exactly 90
    EXPECT_EQ(c.plunge[8], 1);    // 89.999
    EXPECT_EQ(c.plunge[0], 1);
    EXPECT_EQ(c.plunge[1], 1);
    EXPECT_EQ(c.largestPlunge(), 1);
    EXPECT_EQ(roseCounts({tp(0, 90), tp(10, 90)}).largestPlunge(), 0);
}

TEST(Orientation, WedgeOutlineRunsFromTheSmallerBearingToTheLarger) {
    for (const auto& [from, to] : {std::pair{50.0, 40.0}, std::pair{40.0, 50.0}}) {
        const std::vector<Point2> w = wedgeOutline(from, to, 90);
        ASSERT_GE(w.size(), 4u);
        EXPECT_EQ(w.front().x, 0);
        EXPECT_EQ(w.back().y, 0);
        EXPECT_NEAR(w[1].x, 57.851, 5e-4);
        EXPECT_NEAR(w[1].y, 68.944, 5e-4);
        EXPECT_NEAR(w[w.size() - 2].x, 68.944, 5e-4);
        EXPECT_NEAR(w[w.size() - 2].y, 57.851, 5e-4);
        double last = 39.9;
        for (std::size_t i = 1; i + 1 < w.size(); ++i) {
            EXPECT_NEAR(std::hypot(w[i].x, w[i].y), 90, 1e-9);
            const double b = std::atan2(w[i].x, w[i].y) * 180 / M_PI;
            EXPECT_GT(b, last);
            EXPECT_LE(b, 50 + 1e-9);
            last = b;
        }
    }
    // A bearing off the whole degrees still ends the ring.
    const std::vector<Point2> w = wedgeOutline(0, 2.5, 10);
    EXPECT_NEAR(std::atan2(w[w.size() - 2].x, w[w.size() - 2].y) * 180 / M_PI, 2.5, 1e-9);
}

TEST(Orientation, PairsComeFromConsecutiveSuffixZeroAndOneShots) {
    qx::PointSet ps;
    ps.redim(11);
    auto row = [&](int rc, double x, int suffix, bool onScreen = true) {
        ps.setRow(rc, x, 0, 100 - x, suffix, 0, true);
        ps.set(rc, qx::PointSet::OnScreen, onScreen);
    };
    row(1, 1, 0);  // pair 1-2: the first record
    row(2, 2, 1);
    row(3, 3, 0);  // single shot
    row(4, 4, 0);  // followed by a suffix-2 shot: not measured
    row(5, 5, 2);
    row(6, 6, 0, false);  // off screen
    row(7, 7, 1);
    ps.setRow(8, 8, 0, std::nullopt, 0, 0, true);  // excluded first shot
    row(9, 9, 1);
    row(10, 10, 0);  // pair 10-11: the last record
    row(11, 11, 1, false);
    const auto pairs = collectPairs(ps, true);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, 1);
    EXPECT_EQ(pairs[0].b.x, 2);
    EXPECT_EQ(pairs[1].first, 10);
    EXPECT_EQ(pairs[1].second, 11);
    EXPECT_EQ(collectPairs(ps, false).size(), 3u);  // the off-screen 6-7 too
}

TEST(OrientationDiagram, NetOfOnePairHasItsPoleAxisAndOneWedge) {
    NetOptions o;
    o.normals = o.axes = o.rose = true;
    const std::vector<Orientation> v = {orientationOf({0, 0, 0}, {1, 1, -1})};
    const Diagram d = netDiagram(v, o);
    int wedges = 0, normals = 0, axes = 0;
    for (const Primitive& p : d.items) {
        if (p.kind == Primitive::Kind::Wedge) {
            ++wedges;
            EXPECT_EQ(p.layer, QStringLiteral("RoseDiagram"));
            EXPECT_EQ(p.radius, 90);
            EXPECT_EQ(p.fromBearing, 40);
            EXPECT_EQ(p.toBearing, 50);
        } else if (p.kind == Primitive::Kind::Circle && p.layer == QStringLiteral("Normals")) {
            ++normals;
            EXPECT_NEAR(p.a.x, -27.261, 5e-4);
            EXPECT_NEAR(p.a.y, -27.261, 5e-4);
            EXPECT_EQ(p.radius, 1);
        } else if (p.kind == Primitive::Kind::Circle && p.layer == QStringLiteral("Artifacts")) {
            ++axes;
            EXPECT_NEAR(p.a.x, 41.373, 5e-4);
        }
    }
    EXPECT_EQ(wedges, 1);
    EXPECT_EQ(normals, 1);
    EXPECT_EQ(axes, 1);
    const QuadrantCounts q = quadrantCounts(v, o);
    EXPECT_EQ(q.n[0][2], 1);  // pole at 225: 180-270
    EXPECT_EQ(q.n[1][0], 1);  // axis at 45: 0-90
    EXPECT_EQ(netImage(v, o, 200).size(), QSize(200, 200));
}

TEST(OrientationDiagram, AllVerticalPairsDrawFrameButNoInclinationWedge) {
    const RoseCounts c = roseCounts({tp(0, 90), tp(0, 90)});
    const Diagram d = inclinationDiagram(c);
    int frameWedges = 0, roseWedges = 0, texts = 0;
    for (const Primitive& p : d.items) {
        if (p.kind == Primitive::Kind::Wedge)
            ++(p.layer == QStringLiteral("Frame") ? frameWedges : roseWedges);
        if (p.kind == Primitive::Kind::Text) ++texts;
    }
    EXPECT_EQ(frameWedges, 1);
    EXPECT_EQ(roseWedges, 0);
    EXPECT_EQ(texts, 2);
    // Nothing at all: frames only, no division by a zero count.
    const Diagram none = declinationDiagram(roseCounts({}));
    for (const Primitive& p : none.items) EXPECT_EQ(p.layer, QStringLiteral("Frame"));
}

}  // namespace
