// The section along a line, the depth slice and the 3-D view, drawn by the plot controller:
// planted points on their pixels, points outside the band or slice left out, nearer points
// hiding farther ones, picking and highlighting in the projected views.

#include <gtest/gtest.h>

#include <cmath>

#include "plot/controller.h"
#include "shell/surface.h"

namespace {

using qx::Range;
using namespace qx::plot;

struct Planted {
    double x, y, z;
    qx::Bgr colour;
};

struct ViewsFixture {
    qx::CurrentPlotState state;
    std::unique_ptr<PlotController> c;

    ViewsFixture(const std::vector<Planted>& rows, QSize client) {
        state.points.redim(int(rows.size()));
        for (int i = 0; i < int(rows.size()); ++i) {
            const Planted& r = rows[std::size_t(i)];
            state.points.setRow(i + 1, r.x, r.y, r.z, 0, r.colour, true);
            state.points.setPointColor(i + 1, r.colour);
        }
        state.subsets = {{"a", 1, -1, 1, int(rows.size()), true, false, {}}};
        state.finishSubset(0);
        c = std::make_unique<PlotController>(state);
        c->edgeMargin = false;  // the cases name exact pixels of the edges' mapping
        c->setClientSize(client);
        c->showPlot();
    }
    // The pixel the renderer gives world (h, v) of the current view: the far edges belong to
    // the last column and row.
    QPoint pixel(double h, double v) const {
        const QPointF d = c->viewport().toDevice(h, v);
        const QSize s = c->viewport().client;
        // Points that set the fit lie on the edges; a rounding below 0 is still the first
        // column.
        return {std::clamp(int(std::floor(d.x())), 0, s.width() - 1),
                std::clamp(int(std::floor(d.y())), 0, s.height() - 1)};
    }
    QRgb at(QPoint p) const { return c->image().pixel(p); }
    bool shows(QPoint p, qx::Bgr colour) const { return at(p) == qx::bgrToPixel(colour); }
    bool blank(QPoint p) const { return at(p) == qx::bgrToPixel(c->colors.background); }
};

constexpr qx::Bgr kRed = 255, kGreen = 65280, kBlue = 16711680, kWhite = 16777215, kCyan = 16776960;

// A line from (10, 20) to (16, 28): length 10, direction (0.6, 0.8); its right-hand side
// (where the viewer stands) is (0.8, -0.6). Points are given by distance along the line,
// offset to the right and Z.
Planted onLine(double along, double right, double z, qx::Bgr colour) {
    return {10 + 0.6 * along + 0.8 * right, 20 + 0.8 * along - 0.6 * right, z, colour};
}

TEST(SectionView, PlantedPointsLandOnDistanceAlongTheLineAndZ) {
    struct Case {
        double along, right, z;
        qx::Bgr colour;
        bool drawn;
    };
    // Band 2 wide: offsets up to 1 either side are inside. Inner points lie on pixel
    // centres (20 pixels a metre).
    const std::vector<Case> cases = {
        {2.525, 0.5, 101, kRed, true},     // right-hand side
        {7.525, -0.9, 103, kGreen, true},  // left-hand side, near the band's edge
        {0, 0, 102, kBlue, true},          // the line's start: the left edge
        {10, 0.99, 102, kWhite, true},     // the line's end near the band's edge: the right edge
        {5, 1.1, 102, kCyan, false},       // just outside the band
        {4, -1.2, 101.5, kCyan, false},    // outside on the other side
    };
    std::vector<Planted> rows;
    for (const Case& k : cases) rows.push_back(onLine(k.along, k.right, k.z, k.colour));
    ViewsFixture f(rows, {200, 100});
    ASSERT_TRUE(f.c->setSection({10, 20, 16, 28, 2.0}));
    EXPECT_EQ(f.c->viewKind(), ViewKind::Section);
    // The line fills the width (20 pixels a metre); Z is centred on the band's points
    // (101..103), 5 m high.
    EXPECT_DOUBLE_EQ(f.c->viewport().e.left, 0);
    EXPECT_DOUBLE_EQ(f.c->viewport().e.right, 10);
    EXPECT_DOUBLE_EQ(f.c->viewport().e.top, 104.5);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& k = cases[i];
        const QPoint p = f.pixel(k.along, k.z);
        SCOPED_TRACE(testing::Message() << "case " << i << " pixel " << p.x() << "," << p.y());
        EXPECT_EQ(f.shows(p, k.colour), k.drawn);
        EXPECT_EQ(f.state.points.onScreen(std::int32_t(i) + 1), k.drawn);
    }
    EXPECT_EQ(f.pixel(2.525, 101), QPoint(50, 70));
    EXPECT_EQ(f.pixel(10, 102), QPoint(199, 50));
    EXPECT_EQ(f.c->counters().pointsOnScreen, 4);
}

TEST(SectionView, ReversedLineMirrorsThePicture) {
    // The same band drawn from the other end: the viewer changes side, so a point near the
    // first line's start appears near the right edge.
    ViewsFixture f({onLine(2, 0.3, 101, kRed), onLine(9, -0.3, 103, kGreen)}, {200, 100});
    ASSERT_TRUE(f.c->setSection({16, 28, 10, 20, 2.0}));
    EXPECT_TRUE(f.shows(f.pixel(8, 101), kRed));
    EXPECT_TRUE(f.shows(f.pixel(1, 103), kGreen));
}

TEST(SectionView, RefusesLinesWithoutLengthOrWidth) {
    ViewsFixture f({{1, 1, 1, kRed}, {2, 2, 2, kRed}}, {100, 100});
    EXPECT_FALSE(f.c->setSection({5, 5, 5, 5, 1}));
    EXPECT_FALSE(f.c->setSection({0, 0, 1, 1, 0}));
    EXPECT_FALSE(f.c->setSection({0, 0, 1, 1, -1}));
    EXPECT_EQ(f.c->viewKind(), ViewKind::Plane);
}

TEST(SectionView, PickAndHighlightUseTheSectionsAxes) {
    ViewsFixture f(
        {onLine(2, 0.2, 101, kRed), onLine(6, 0.9, 102, kGreen), onLine(6, 1.5, 102, kBlue)},
        {200, 100});
    f.c->options.sensitivity = 5;
    ASSERT_TRUE(f.c->setSection({10, 20, 16, 28, 2.0}));
    EXPECT_EQ(f.c->pickAt(2.01, 101.01), 1);
    EXPECT_NEAR(f.c->currentX(), 2.0, 1e-9);
    // The third point has the same distance and Z but lies outside the band.
    EXPECT_EQ(f.c->pickAt(6, 102), 2);
    f.c->selectPoints(Range(5, 7), Range(101.5, 102.5));
    EXPECT_FALSE(f.state.points.selected(1));
    EXPECT_TRUE(f.state.points.selected(2));
    EXPECT_FALSE(f.state.points.selected(3));
}

TEST(SectionView, ArrowReturnsToThePlanAndTheRefusalGoes) {
    ViewsFixture f({{1, 1, 1, kRed}, {3, 2, 2, kRed}}, {100, 100});
    const ScreenEdges plan = f.c->view().screen;
    EXPECT_TRUE(f.c->axesAsColumnsRefusal().isEmpty());
    ASSERT_TRUE(f.c->setSection({0, 0, 4, 0, 1}));
    EXPECT_FALSE(f.c->axesAsColumnsRefusal().isEmpty());
    EXPECT_FALSE(f.c->axes().sectionAllowed);
    f.c->keyPress(Qt::Key_Up, Qt::NoModifier);
    EXPECT_EQ(f.c->viewKind(), ViewKind::Plane);
    EXPECT_EQ(f.c->view().plane, ViewPlane::Plan);
    EXPECT_EQ(f.c->view().screen, plan);
    EXPECT_TRUE(f.c->axesAsColumnsRefusal().isEmpty());
    // The plan's world box was left as it was by the section's zooms.
    EXPECT_EQ(f.state.view[qx::Axis::X], Range(1, 3));
}

TEST(SectionView, LineDrawnOnThePlanReachesTheHost) {
    ViewsFixture f({{0, 0, 1, kRed}, {10, 10, 2, kRed}}, {100, 100});
    std::optional<SectionLine> got;
    f.c->onSectionLine = [&](const SectionLine& l) { got = l; };
    f.c->beginSectionLine();
    const QPointF a = f.c->viewport().toDevice(2, 3), b = f.c->viewport().toDevice(8, 3);
    f.c->mousePress(a, Qt::LeftButton);
    f.c->mouseMove(b, Qt::LeftButton);
    f.c->mouseRelease(b, Qt::LeftButton);
    ASSERT_TRUE(got.has_value());
    EXPECT_NEAR(got->x1, 2, 0.11);
    EXPECT_NEAR(got->y1, 3, 0.11);
    EXPECT_NEAR(got->x2, 8, 0.11);
    EXPECT_FALSE(f.c->drawingSectionLine());
}

TEST(DepthSlice, KeepsTheFrameAndDrawsOnlyItsDepths) {
    ViewsFixture f(
        {{1, 1, 1.0, kRed}, {2, 2, 2.0, kGreen}, {3, 3, 2.5, kBlue}, {4, 4, 3.0, kWhite}},
        {100, 100});
    const ScreenEdges frame = f.c->view().screen;
    QString caption;
    f.c->onCaption = [&](const QString& t) { caption = t; };
    f.c->setSlice(Range(1.5, 2.5));
    EXPECT_EQ(f.c->view().screen, frame);
    EXPECT_FALSE(f.shows(f.pixel(1, 1), kRed));
    EXPECT_TRUE(f.shows(f.pixel(2, 2), kGreen));
    EXPECT_TRUE(f.shows(f.pixel(3, 3), kBlue));  // on the slice's upper bound
    EXPECT_FALSE(f.shows(f.pixel(4, 4), kWhite));
    EXPECT_EQ(f.c->counters().pointsOnScreen, 2);
    EXPECT_TRUE(caption.endsWith(" Z 1.500 to 2.500")) << caption.toStdString();
    // Page Up moves the slice up by its thickness.
    EXPECT_TRUE(f.c->keyPress(Qt::Key_PageUp, Qt::NoModifier));
    EXPECT_EQ(f.c->slice(), Range(2.5, 3.5));
    EXPECT_FALSE(f.shows(f.pixel(2, 2), kGreen));
    EXPECT_TRUE(f.shows(f.pixel(3, 3), kBlue));
    EXPECT_TRUE(f.shows(f.pixel(4, 4), kWhite));
    EXPECT_EQ(f.c->view().screen, frame);
    f.c->keyPress(Qt::Key_PageDown, Qt::NoModifier);
    f.c->keyPress(Qt::Key_PageDown, Qt::NoModifier);
    EXPECT_EQ(f.c->slice(), Range(0.5, 1.5));
    EXPECT_TRUE(f.shows(f.pixel(1, 1), kRed));
    // A pick finds only what the slice shows.
    f.c->options.sensitivity = 5;
    EXPECT_EQ(f.c->pickAt(2, 2), 0);
    f.c->setSlice(Range());
    EXPECT_EQ(f.c->counters().pointsOnScreen, 4);
    EXPECT_FALSE(caption.contains("Z "));
}

TEST(DepthSlice, AppliesToSideViewsToo) {
    ViewsFixture f({{1, 1, 1.0, kRed}, {2, 2, 2.0, kGreen}}, {100, 100});
    f.c->setPlane(ViewPlane::Front);
    f.c->setSlice(Range(1.5, 2.5));
    EXPECT_FALSE(f.shows(f.pixel(1, 1), kRed));
    EXPECT_TRUE(f.shows(f.pixel(2, 2), kGreen));
}

// Four points of the box [0, 4] x [0, 2] x [0, 1] (centre (2, 1, 0.5)); the second and the
// fourth share Y and Z, so seen from east or west one hides the other.
const std::vector<Planted> kBlock = {
    {4, 1, 0.5, kRed}, {2, 2, 1, kGreen}, {0, 0, 0, kBlue}, {4, 2, 1, kWhite}};

TEST(OrbitView, PlantedPointsLandWhereTheAnglesPutThem) {
    struct Case {
        double azimuth, elevation;
        bool perspective;
        // Expected (h, v) of each block point; colour expected on its pixel (0: hidden).
        std::array<std::array<double, 2>, 4> hv;
        std::array<qx::Bgr, 4> seen;
    };
    const double s45 = std::sqrt(0.5) * 1.5;  // 45 degrees: v = 0.707 (y - 1) + 0.707 (z - 0.5)
    // Perspective from the south: eye 2 x |(4, 2, 1)| = 9.165 m from the centre; a point
    // 1 m nearer is scaled by 9.165 / 8.165, 1 m farther by 9.165 / 10.165.
    const double nearer = 9.16515 / 8.16515, farther = 9.16515 / 10.16515;
    const std::vector<Case> cases = {
        // Plan: east right, north up.
        {180, 90, false, {{{2, 0}, {0, 1}, {-2, -1}, {2, 1}}}, {kRed, kGreen, kBlue, kWhite}},
        // From the north, straight down: the plan turned half round.
        {0, 90, false, {{{-2, 0}, {0, -1}, {2, 1}, {-2, -1}}}, {kRed, kGreen, kBlue, kWhite}},
        // From the south at eye level: as the front view.
        {180, 0, false, {{{2, 0}, {0, 0.5}, {-2, -0.5}, {2, 0.5}}}, {kRed, kGreen, kBlue, kWhite}},
        // From the east: north to the right; the point at x = 4 is nearer and hides x = 2.
        {90, 0, false, {{{0, 0}, {1, 0.5}, {-1, -0.5}, {1, 0.5}}}, {kRed, kWhite, kBlue, kWhite}},
        // From the west: north to the left; now x = 2 is nearer, although drawn first.
        {270, 0, false, {{{0, 0}, {-1, 0.5}, {1, -0.5}, {-1, 0.5}}}, {kRed, kGreen, kBlue, kGreen}},
        // From the south, 45 degrees up.
        {180, 45, false, {{{2, 0}, {0, s45}, {-2, -s45}, {2, s45}}}, {kRed, kGreen, kBlue, kWhite}},
        {180,
         0,
         true,
         {{{2, 0}, {0, 0.5 * farther}, {-2 * nearer, -0.5 * nearer}, {2 * farther, 0.5 * farther}}},
         {kRed, kGreen, kBlue, kWhite}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "azimuth " << k.azimuth << " elevation " << k.elevation
                                        << (k.perspective ? " perspective" : ""));
        // 301 pixels: the points inside the frame fall inside pixels, not on their borders.
        ViewsFixture f(kBlock, {301, 301});
        f.c->setOrbit({k.azimuth, k.elevation, k.perspective});
        ASSERT_EQ(f.c->viewKind(), ViewKind::Orbit);
        for (std::size_t i = 0; i < 4; ++i) {
            const QPoint p = f.pixel(k.hv[i][0], k.hv[i][1]);
            EXPECT_TRUE(f.shows(p, k.seen[i])) << "point " << i + 1 << " pixel " << p.x() << ","
                                               << p.y() << " holds " << std::hex << f.at(p);
        }
    }
}

TEST(OrbitView, PickTakesThePointInFront) {
    ViewsFixture east(kBlock, {301, 301}), west(kBlock, {301, 301});
    east.c->options.sensitivity = west.c->options.sensitivity = 5;
    east.c->setOrbit({90, 0, false});
    EXPECT_EQ(east.c->pickAt(1, 0.5), 4);
    west.c->setOrbit({270, 0, false});
    EXPECT_EQ(west.c->pickAt(-1, 0.5), 2);
    EXPECT_EQ(west.c->pickAt(0, 0), 1);
}

TEST(OrbitView, DragOrbitsKeepingTheZoomAndResetReturnsToThePlan) {
    ViewsFixture f(kBlock, {300, 300});
    f.c->setOrbit(kPlanOrbit);
    const ScreenEdges plan = f.c->view().screen;
    f.c->mousePress({150, 150}, Qt::LeftButton);
    f.c->mouseMove({200, 100}, Qt::LeftButton);
    f.c->mouseRelease({200, 100}, Qt::LeftButton);
    EXPECT_DOUBLE_EQ(f.c->orbit().azimuth, 180 - 50 * PlotController::kOrbitDegreesPerPixel);
    EXPECT_DOUBLE_EQ(f.c->orbit().elevation, 90 - 50 * PlotController::kOrbitDegreesPerPixel);
    EXPECT_EQ(f.c->view().screen, plan);
    EXPECT_EQ(f.c->picked().record, 0);  // a drag is not a pick
    f.c->togglePerspective();
    EXPECT_TRUE(f.c->orbit().perspective);
    f.c->resetOrbit();
    EXPECT_EQ(f.c->orbit(), kPlanOrbit);
    EXPECT_TRUE(f.shows(f.pixel(2, 0), kRed));
    // A click without moving picks.
    f.c->options.sensitivity = 5;
    const QPointF at = f.c->viewport().toDevice(0, 1);
    f.c->mousePress(at, Qt::LeftButton);
    f.c->mouseRelease(at, Qt::LeftButton);
    EXPECT_EQ(f.c->picked().record, 2);
}

TEST(ViewWords, ParseTheBatchJobsViews) {
    const auto s = parseSectionWord("section:1002.45,2005.18,1008.15,2001.73,1.0");
    ASSERT_TRUE(s.has_value());
    EXPECT_EQ(*s, (SectionLine{1002.45, 2005.18, 1008.15, 2001.73, 1.0}));
    EXPECT_FALSE(parseSectionWord("section:1,2,3,4").has_value());
    EXPECT_FALSE(parseSectionWord("section:1,2,1,2,1").has_value());
    EXPECT_FALSE(parseSectionWord("section:1,2,3,4,0").has_value());
    EXPECT_FALSE(parseSectionWord("section:1,2,3,x,1").has_value());
    const auto o = parseOrbitWord("3d:30,25");
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(*o, (OrbitAngles{30, 25, false}));
    EXPECT_TRUE(parseOrbitWord("3d:0,-90").has_value());
    EXPECT_FALSE(parseOrbitWord("3d:0,90.5").has_value());
    EXPECT_FALSE(parseOrbitWord("3d:30").has_value());
    EXPECT_EQ(parseSliceWord("99.5,100.25"), Range(99.5, 100.25));
    EXPECT_EQ(parseSliceWord("2,2"), Range(2, 2));
    EXPECT_FALSE(parseSliceWord("3,2").has_value());
    EXPECT_FALSE(parseSliceWord("1;2").has_value());
}

}  // namespace
