/*
 * Tests the pure view arithmetic behind the plot. It fits data ranges to a client area with equal
 * units per pixel and sizes a window to the data. It also covers zooming by repeat count, by click
 * box and by typed coordinates, and the bearing and text of a measurement.
 */
#include <gtest/gtest.h>

#include "plot/view.h"

namespace {

using qx::Range;
using namespace qx::plot;

TEST(ViewFit, ShowsTheWholeBoxWithEqualUnits) {
    struct Case {
        Range h, v;
        QSize client;
        ScreenEdges expected;
    };
    // In a 200x100 window, 10 units fill the width at 0.05 per pixel, so 100 pixels show 5 units
    // centred on 0.5, which gives -2..3. For 10x9, 9/100 = 0.09 per pixel wins, so the width
    // becomes 18 centred on 5, giving -4..14.
    const Case cases[] = {
        // 10 x 1 data in a window twice as wide as high: the vertical range becomes 5.
        {{0, 10}, {0, 1}, {200, 100}, {0, 10, -2, 3}},
        // 10 x 9 in the same window: the box is never cut, the horizontal range widens.
        {{0, 10}, {0, 9}, {200, 100}, {-4, 14, 0, 9}},
        // Tall window.
        {{0, 10}, {0, 10}, {100, 300}, {0, 10, -10, 20}},
        // Exact fit.
        {{5, 7}, {1, 2}, {400, 200}, {5, 7, 1, 2}},
    };
    for (const auto& c : cases) {
        const auto e = fitEqualUnits(c.h, c.v, c.client);
        ASSERT_TRUE(e);
        EXPECT_NEAR(e->left, c.expected.left, 1e-9);
        EXPECT_NEAR(e->right, c.expected.right, 1e-9);
        EXPECT_NEAR(e->bottom, c.expected.bottom, 1e-9);
        EXPECT_NEAR(e->top, c.expected.top, 1e-9);
        // Units per pixel must match on both axes, and the data box must stay wholly inside the
        // window.
        EXPECT_NEAR((e->right - e->left) / c.client.width(),
                    (e->top - e->bottom) / c.client.height(), 1e-12);
        EXPECT_LE(e->left, c.h.lo);
        EXPECT_GE(e->top, c.v.hi);
    }
    // A zero-width range, a zero-width client or an empty Range gives no fit.
    EXPECT_FALSE(fitEqualUnits({0, 0}, {0, 1}, {100, 100}));
    EXPECT_FALSE(fitEqualUnits({0, 1}, {0, 1}, {0, 100}));
    EXPECT_FALSE(fitEqualUnits(Range(), {0, 1}, {100, 100}));
}

TEST(ViewFit, WindowSizedToDataKeepsAtLeastHalfAspect) {
    // 10 x 1 data would give a 600x60 window, but the height is kept to at least half the width.
    // 300 pixels at 60 per unit then show 5 units, which is -2..3. For 6 x 10, the height is 600
    // at 60 per unit, which makes the width 360.
    const SizedWindow wide = sizeWindowToData({0, 10}, {0, 1}, 600);
    EXPECT_EQ(wide.client, QSize(600, 300));
    EXPECT_EQ(wide.v, Range(-2, 3));
    const SizedWindow tall = sizeWindowToData({0, 6}, {0, 10}, 600);
    EXPECT_EQ(tall.client, QSize(360, 600));
    EXPECT_EQ(tall.h, Range(0, 6));
}

TEST(ViewZoom, Arithmetic) {
    // The width factor is times / 2 + 1, so 16 zooms widen the range to 9 times. The centre stays
    // at 15.
    const std::pair<int, double> out[] = {{2, 2}, {4, 3}, {8, 5}, {16, 9}};
    for (const auto& [times, factor] : out) {
        const Range r = zoomOutRange({10, 20}, times);
        EXPECT_DOUBLE_EQ(r.width(), 10 * factor) << times;
        EXPECT_DOUBLE_EQ(r.centre(), 15) << times;
    }
    const ScreenEdges screen{0, 100, 0, 50};
    const auto in = clickZoomBox(40, 20, {0, 100}, true, screen);
    EXPECT_EQ(in.first, Range(10, 70));  // 60 % of the width
    EXPECT_EQ(in.second, Range(5, 35));  // following the 2:1 screen
    const auto outBox = clickZoomBox(40, 20, {0, 100}, false, screen);
    // Zooming out widens the range by 40% instead of narrowing it.
    EXPECT_DOUBLE_EQ(outBox.first.width(), 140);

    // Five percent is trimmed from each side. A reversed range or a zero-height range is refused.
    const auto z = narrowCoordinateZoom(0, 100, 0, 100);
    ASSERT_TRUE(z);
    EXPECT_EQ(z->first, Range(5, 95));
    EXPECT_EQ(z->second, Range(5, 95));
    EXPECT_FALSE(narrowCoordinateZoom(100, 0, 0, 100));
    EXPECT_FALSE(narrowCoordinateZoom(0, 100, 5, 5));
}

TEST(ViewMeasure, BearingIsClockwiseFromNorth) {
    // (-1, 1000) is about 359.94 degrees, which rounds to 360 and wraps to 0. (1e-9, -1) rounds to
    // 180. Zero offsets give 0.
    const std::tuple<double, double, int> cases[] = {
        {1, 1, 45}, {1, -1, 135}, {-1, -1, 225}, {-1, 1, 315}, {0, 1, 0},     {0, -1, 180},
        {1, 0, 90}, {-1, 0, 270}, {0, 0, 0},     {1, 1000, 0}, {-1, 1000, 0}, {1e-9, -1, 180},
    };
    for (const auto& [dx, dy, b] : cases)
        EXPECT_EQ(bearingDegrees(3, 4, 3 + dx, 4 + dy), b) << dx << "," << dy;
    // The distance is shown to three decimals, without a leading zero before the point.
    EXPECT_EQ(measureText(0, 0, 1, 1), "Distance: 1.414  Angle: 45");
    EXPECT_EQ(measureText(0, 0, 0, -0.5), "Distance: .5  Angle: 180");
    EXPECT_EQ(formatHashes(12), "12.");
}

}  // namespace
