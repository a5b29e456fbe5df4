#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "plot/renderer.h"
#include "shell/surface.h"

namespace {

using qx::Range;
using namespace qx::plot;

constexpr qx::Bgr kPoint = 65535, kOther = 0x00FF00;

struct Row {
    double x, y, z;
    std::optional<int> suffix;
    bool numbered = true;
    qx::Bgr colour = kPoint;
};

// A plot of the rows as one plotted subset, viewed in a 100 x 100 window over [0, 10]^3 so
// one world unit is ten pixels: world (x, y) lands on pixel (10x, 100 - 10y).
struct Fixture {
    qx::PointSet ps;
    std::vector<qx::Subset> subsets;
    RenderRequest rq;
    QImage img;

    explicit Fixture(const std::vector<Row>& rows, ViewPlane plane = ViewPlane::Plan) {
        ps.redim(int(rows.size()));
        for (int i = 0; i < int(rows.size()); ++i) {
            const Row& r = rows[i];
            ps.setRow(i + 1, r.x, r.y, r.z, r.suffix, r.colour, r.numbered);
        }
        subsets.push_back({"a", 1, -1, 1, int(rows.size()), true, false, {}});
        rq.plane = plane;
        rq.viewport = Viewport{{0, 10, 0, 10}, {100, 100}};
        rq.clip = {Range(0, 10), Range(0, 10), Range(0, 10)};
    }
    RenderCounters draw() { return render(img, ps, subsets, rq); }
    QRgb at(int x, int y) const { return img.pixel(x, y); }
    bool lit(int x, int y, qx::Bgr c = kPoint) const { return at(x, y) == qx::bgrToPixel(c); }
    bool bg(int x, int y) const { return at(x, y) == qx::bgrToPixel(rq.colors.background); }
};

// Density shading: a pixel with many points is brighter than one with a single point, and
// both keep their hue; the counters are those of a plain paint.
TEST(Renderer, DensityShadingBrightensCrowdedPixels) {
    std::vector<Row> rows;
    for (int i = 0; i < 9; ++i) rows.push_back({2.05 + i * 0.001, 7.05, 1, 0});
    rows.push_back({5.05, 5.05, 1, 0});
    Fixture f(rows);
    const RenderCounters plain = f.draw();
    EXPECT_TRUE(f.lit(20, 29));
    EXPECT_TRUE(f.lit(50, 49));
    f.rq.options.density = true;
    const RenderCounters shaded = f.draw();
    EXPECT_EQ(shaded.pointsOnScreen, plain.pointsOnScreen);
    EXPECT_EQ(shaded.objectsDrawn, plain.objectsDrawn);
    const QRgb crowded = f.at(20, 29), single = f.at(50, 49);
    EXPECT_EQ(crowded, qx::bgrToPixel(kPoint));  // the densest pixel at full brightness
    EXPECT_GT(qRed(single), 0);
    EXPECT_LT(qRed(single), qRed(crowded));
    EXPECT_EQ(qBlue(single), 0);  // yellow stays yellow
    EXPECT_NEAR(qRed(single), qGreen(single), 1);
}

TEST(Renderer, PlantedPointLandsOnItsPixelInEachView) {
    struct Case {
        ViewPlane plane;
        int px, py;
    };
    // Point (2.05, 7.05, 4.05): plan shows (x, y), side (y, z), front (x, z).
    const Case cases[] = {
        {ViewPlane::Plan, 20, 29}, {ViewPlane::Side, 70, 59}, {ViewPlane::Front, 20, 59}};
    for (const auto& c : cases) {
        Fixture f({{2.05, 7.05, 4.05, 0}}, c.plane);
        const RenderCounters n = f.draw();
        EXPECT_TRUE(f.lit(c.px, c.py)) << int(c.plane);
        EXPECT_TRUE(f.bg(c.px + 1, c.py) && f.bg(c.px, c.py + 1)) << int(c.plane);
        EXPECT_EQ(n.pointsOnScreen, 1);
        EXPECT_TRUE(f.ps.onScreen(1));
    }
}

TEST(Renderer, EqualUnitsInWideAndTallWindows) {
    for (QSize client : {QSize(300, 100), QSize(100, 300)}) {
        Fixture f({{5, 5, 0, 0}, {6, 5, 0, 0}, {5, 6, 0, 0}});
        const auto e = fitEqualUnits({4, 7}, {4, 7}, client);
        ASSERT_TRUE(e);
        f.rq.viewport = Viewport{*e, client};
        f.rq.clip = {Range(-100, 100), Range(-100, 100), Range(-100, 100)};
        f.draw();
        const QPointF o = f.rq.viewport.toDevice(5, 5);
        const QPointF east = f.rq.viewport.toDevice(6, 5), north = f.rq.viewport.toDevice(5, 6);
        EXPECT_NEAR(east.x() - o.x(), o.y() - north.y(), 1e-9);
        EXPECT_TRUE(f.lit(int(east.x()), int(east.y())));
        EXPECT_TRUE(f.lit(int(north.x()), int(north.y())));
    }
}

// Objects of 1, 2 and 3 shots and a 4-shot outline whose last shot is 0.25 from its first.
std::vector<Row> shapes() {
    return {
        {1, 9, 5, 0},                                               // 1: one shot
        {1, 1, 5, 0}, {5, 1, 5, 1},                                 // 2-3: two shots
        {1, 5, 5, 0}, {3, 5, 5, 1}, {3, 7, 5, 2},                   // 4-6: three shots
        {6, 6, 5, 0}, {8, 6, 5, 1}, {8, 8, 5, 2}, {6, 6.25, 5, 3},  // 7-10
    };
}

TEST(Renderer, DrawOptionsDecideWhatIsDrawnAndCounted) {
    struct Case {
        DrawOption option;
        int objects, onScreen;
        bool twoShotLine, closingLine, singleShot, thirdShot;
    };
    const Case cases[] = {
        {DrawOption::Pixels, 4, 10, false, false, true, true},
        {DrawOption::Suffix0, 4, 4, false, false, true, false},
        {DrawOption::Multipoint, 4, 10, true, true, true, true},
        {DrawOption::TwoShots, 1, 2, true, false, false, false},
    };
    for (const auto& c : cases) {
        Fixture f(shapes());
        f.rq.options.option = c.option;
        const RenderCounters n = f.draw();
        EXPECT_EQ(n.objectsDrawn, c.objects) << int(c.option);
        EXPECT_EQ(n.pointsOnScreen, c.onScreen) << int(c.option);
        EXPECT_EQ(f.lit(30, 90), c.twoShotLine) << int(c.option);  // middle of (1,1)-(5,1)
        EXPECT_EQ(f.lit(60, 39), c.closingLine) << int(c.option);  // (6,6.25)-(6,6)
        EXPECT_EQ(f.lit(10, 10), c.singleShot) << int(c.option);
        EXPECT_EQ(f.lit(30, 50), c.thirdShot) << int(c.option);  // shot 1 of the 3-shot object
    }
}

TEST(Renderer, RedrawingOneObjectClosesOnlyNearOutlines) {
    Fixture f(shapes());
    f.rq.options.option = DrawOption::Multipoint;
    f.draw();
    f.img.fill(qx::bgrToPixel(f.rq.colors.background));
    plotOne2(f.img, f.ps, 7, kOther, f.rq);
    EXPECT_TRUE(f.lit(70, 40, kOther));   // (6,6)-(8,6)
    EXPECT_FALSE(f.lit(60, 39, kOther));  // 0.25 apart: above the 0.1 limit here
    // Drawing in the background colour erases and takes the shots off screen.
    plotOne2(f.img, f.ps, 7, f.rq.colors.background, f.rq);
    EXPECT_TRUE(f.bg(70, 40));
    EXPECT_FALSE(f.ps.onScreen(8));
}

TEST(Renderer, ExcludedFirstShotHidesTheWholeObjectOnlyInObjectModes) {
    for (DrawOption o : {DrawOption::Multipoint, DrawOption::Pixels}) {
        Fixture f(shapes());
        f.ps.exclude(4);  // first shot of the 3-shot object
        f.rq.options.option = o;
        f.draw();
        const bool pixels = o == DrawOption::Pixels;
        EXPECT_EQ(f.lit(30, 50), pixels) << int(o);
        EXPECT_EQ(f.lit(30, 30), pixels) << int(o);
        EXPECT_FALSE(f.lit(30, 40)) << int(o);  // never a line between its shots
        EXPECT_FALSE(f.ps.onScreen(4));
        EXPECT_EQ(f.ps.onScreen(5), pixels);
    }
}

TEST(Renderer, ExcludedMiddleShotBreaksTheLine) {
    Fixture f({{1, 1, 5, 0}, {0, 0, 0, 1}, {5, 1, 5, 2}});
    f.ps.exclude(2);
    f.rq.options.option = DrawOption::Multipoint;
    f.draw();
    EXPECT_FALSE(f.lit(5, 95));   // no line towards the origin
    EXPECT_FALSE(f.lit(30, 90));  // and none across the gap
    EXPECT_TRUE(f.lit(50, 90));
}

TEST(Renderer, ClipObjectsKeepsObjectsWithAnyShotInside) {
    // Object A: first shot outside the clip box, second inside. Lone point B outside.
    Fixture f({{1, 1, 5, 0}, {5, 5, 5, 1}, {8, 8, 5, 0}});
    f.rq.clip = {Range(4, 6), Range(4, 6), Range(0, 10)};
    f.rq.options.option = DrawOption::Multipoint;
    f.draw();
    EXPECT_TRUE(f.lit(10, 90));  // the outside shot of A, drawn whole
    EXPECT_TRUE(f.lit(30, 70));
    EXPECT_FALSE(f.lit(80, 20));
    f.rq.options.option = DrawOption::Pixels;
    f.draw();
    EXPECT_FALSE(f.lit(10, 90));
    EXPECT_TRUE(f.lit(50, 50));
    f.rq.options.clipObjects = false;
    const RenderCounters n = f.draw();
    EXPECT_TRUE(f.lit(80, 20));
    EXPECT_EQ(n.pointsOnScreen, 3);
}

TEST(Renderer, HiddenAndUnnumberedPointsAreSkipped) {
    Fixture f({{1, 1, 5, 0, true, kPoint},
               {2, 2, 5, 0, false, kPoint},
               {3, 3, 5, 0, true, 986895 /* background */}});
    f.rq.options.numberedOnly = true;
    const RenderCounters n = f.draw();
    EXPECT_TRUE(f.lit(10, 90));
    EXPECT_FALSE(f.lit(20, 80));
    EXPECT_EQ(n.pointsOnScreen, 1);
    EXPECT_FALSE(f.ps.onScreen(3));
}

TEST(Renderer, OffScreenPointsAreNotOnScreen) {
    Fixture f({{1, 1, 5, 0}, {20, 1, 5, 0}});
    f.rq.options.clipObjects = false;
    const RenderCounters n = f.draw();
    EXPECT_EQ(n.pointsOnScreen, 1);
    EXPECT_FALSE(f.ps.onScreen(2));
}

TEST(Renderer, SamplingIsStableAndProportional) {
    std::vector<Row> rows;
    for (int i = 0; i < 10000; ++i) rows.push_back({(i % 100) / 10.0, (i / 100) / 10.0, 5, 0});
    Fixture f(rows);
    f.rq.options.samplingFraction = 0.3;
    const RenderCounters a = f.draw();
    EXPECT_NEAR(double(a.pointsOnScreen) / 10000, 0.3, 0.03);
    std::vector<bool> first;
    for (int rc = 1; rc <= 10000; ++rc) first.push_back(f.ps.onScreen(rc));
    f.draw();
    for (int rc = 1; rc <= 10000; ++rc) ASSERT_EQ(f.ps.onScreen(rc), first[rc - 1]) << rc;
}

TEST(Renderer, GridDrawsDottedLinesAtTheSpacing) {
    Fixture f({});
    f.rq.options.showGrid = true;
    f.rq.options.gridSpacing = 2.5;
    f.draw();
    const qx::Bgr grid = f.rq.colors.grid;
    EXPECT_TRUE(f.lit(0, 75, grid) || f.lit(0, 74, grid));  // v = 2.5
    EXPECT_TRUE(f.lit(50, 0, grid) || f.lit(49, 0, grid));  // h = 5
    EXPECT_FALSE(f.lit(33, 33, grid));
    // With an inset of 10 pixels the world shrinks about the centre (8 pixels a unit): the
    // lines keep their world places, and those beyond the edges show in the margin.
    f.rq.viewport.inset = 10;
    f.draw();
    EXPECT_TRUE(f.lit(0, 70, grid) || f.lit(0, 69, grid));  // v = 2.5
    EXPECT_FALSE(f.lit(0, 75, grid) || f.lit(0, 74, grid));
    EXPECT_TRUE(f.lit(50, 0, grid) || f.lit(49, 0, grid));  // h = 5
    EXPECT_TRUE(f.lit(10, 0, grid) || f.lit(9, 0, grid));   // h = 0, the left edge
}

TEST(Renderer, UnusableGridSpacingReturnsAtOnce) {
    Fixture f({});
    f.img = QImage(100, 100, QImage::Format_RGB32);
    f.img.fill(0);
    const auto t0 = std::chrono::steady_clock::now();
    for (double s : {0.0, -1.0, std::nan(""), 1e-6, double(INFINITY)}) {
        f.rq.options.gridSpacing = s;
        EXPECT_FALSE(drawGrid(f.img, f.rq)) << s;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(1));
    f.rq.options.gridSpacing = 1;
    EXPECT_TRUE(drawGrid(f.img, f.rq));
}

TEST(Renderer, UnplottedSubsetLosesItsOnScreenFlags) {
    Fixture f({{1, 1, 5, 0}, {2, 2, 5, 0}});
    f.draw();
    ASSERT_TRUE(f.ps.onScreen(1));
    f.subsets[0].plotted = false;
    const RenderCounters n = f.draw();
    EXPECT_EQ(n.pointsOnScreen, 0);
    EXPECT_FALSE(f.ps.onScreen(1));
    EXPECT_TRUE(f.bg(10, 90));
}

TEST(Renderer, WidePointsAndHugeZoomStayBounded) {
    Fixture f({{5, 5, 5, 0}, {-1e9, 5, 5, 1}});
    f.rq.options.pointSize = 5;
    f.rq.options.option = DrawOption::Multipoint;
    f.rq.options.clipObjects = false;
    f.draw();
    EXPECT_TRUE(f.lit(52, 50) && f.lit(48, 50));  // a disc of width 5
    EXPECT_TRUE(f.lit(0, 50));                    // line to a point 10^10 px away
}

}  // namespace
