/*
 * Tests the legend's counts and rows against what the renderer actually draws. The Plot fixture
 * builds eight points in two subsets coloured by three values. Its drawn() renders and tallies the
 * on-screen points per value, so every count from drawnValueCounts and drawnSubsetCount is
 * compared with a real render. Other tests hide a value with setShown and check both pixels and
 * stored colours, and compare legendRows row by row across the value, subset, overlay, unit and
 * datum groups.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "plot/legend.h"
#include "plot/renderer.h"
#include "shell/surface.h"

namespace {

using namespace qx::plot;
using qx::Range;

// Colours are BGR with red in the low byte, so kBone is pure red and kFlint pure green; bgrToPixel
// turns them into image pixels for colourDrawn.
constexpr qx::Bgr kBone = 255, kFlint = 65280, kShell = 16711680;

// Eight points in two subsets on a 100 x 100 window over [0, 10]^2. Values: rc 1 and the last
// rc 8 are "bone" (the loops' ends), rc 4 "bone" but excluded, rc 7 has none; subset 2
// (rc 6..8) holds a "shell" point.
struct Plot {
    qx::CurrentPlotState st;
    ColorBy cb;
    RenderRequest rq;
    QImage img;
    Plot() {
        qx::PointSet& ps = st.points;
        ps.redim(8);
        for (int rc = 1; rc <= 8; ++rc) ps.setRow(rc, rc, rc, 0, 0, 65535, true);
        ps.exclude(4);
        // first covers rc 1..5 (start 1, five rows) with -1 as its colour, which legendRows
        // reports as the default point colour; second covers rc 6..8 in kShell.
        st.subsets.push_back({"first", 1, -1, 1, 5, true, false, {}});
        st.subsets.push_back({"second", 2, kShell, 6, 3, true, false, {}});
        cb.backColor = rq.colors.background;
        cb.values = {{"bone", kBone}, {"Flint", kFlint}, {"shell", kShell}};
        // bone holds rc 1, 4 and 8, Flint holds rc 2, 3 and 5, shell holds rc 6, and rc 7 has no
        // value. With rc 4 excluded the drawn counts come to {2, 3, 1}.
        cb.valueOf = {-1, 0, 1, 1, 0, 1, 2, -1, 0};
        // Every value is flagged as changed before redraw, and colourDrawn needs that to find each
        // value's colour in the image.
        for (std::size_t k = 0; k < cb.values.size(); ++k) cb.values[k].changed = true;
        cb.redraw(ps);
        // A 0..10 square on a 100 x 100 window gives ten pixels per unit; the z clip of -1..1
        // holds every point, since all sit at z 0.
        rq.viewport = Viewport{{0, 10, 0, 10}, {100, 100}};
        rq.clip = {Range(0, 10), Range(0, 10), Range(-1, 1)};
    }
    // Points drawn per value, read from the renderer's on-screen flags.
    std::vector<qint64> drawn() {
        render(img, st.points, st.subsets, rq);
        std::vector<qint64> n(cb.values.size(), 0);
        // Record counters start at 1, matching the unused slot 0 of valueOf.
        for (int rc = 1; rc <= st.points.maxRecordCounter(); ++rc)
            if (st.points.onScreen(rc) && cb.valueOf[std::size_t(rc)] >= 0)
                ++n[std::size_t(cb.valueOf[std::size_t(rc)])];
        return n;
    }
    bool colourDrawn(qx::Bgr c) const {
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == qx::bgrToPixel(c)) return true;
        return false;
    }
};

TEST(Legend, ValueCountsAreThePointsDrawn) {
    Plot p;
    EXPECT_EQ(drawnValueCounts(p.cb, p.st), (std::vector<qint64>{2, 3, 1}));
    EXPECT_EQ(drawnValueCounts(p.cb, p.st), p.drawn());
    // An unticked subset draws nothing, and its points leave the counts.
    p.st.subsets[1].plotted = false;
    // Unticking subset 2 drops rc 6 (shell) and rc 8 (bone), giving {1, 3, 0}; subset 1 still
    // draws rc 1, 2, 3 and 5, which makes four.
    EXPECT_EQ(drawnValueCounts(p.cb, p.st), (std::vector<qint64>{1, 3, 0}));
    EXPECT_EQ(drawnValueCounts(p.cb, p.st), p.drawn());
    EXPECT_EQ(drawnSubsetCount(p.st, 0), 4);
    EXPECT_EQ(drawnSubsetCount(p.st, 1), 0);
}

TEST(Legend, AnUntickedValueIsNotDrawnAndKeepsItsColour) {
    Plot p;
    // Hiding Flint takes its three points out of the render but must leave its stored colour
    // untouched.
    ASSERT_TRUE(p.cb.setShown(1, false, p.st.points));
    EXPECT_EQ(p.drawn(), (std::vector<qint64>{2, 0, 1}));
    EXPECT_FALSE(p.colourDrawn(kFlint));
    EXPECT_TRUE(p.colourDrawn(kBone));
    EXPECT_EQ(p.cb.values[1].colour, kFlint);
    // Colouring everything the same keeps it hidden; ticking it again brings it back.
    p.cb.currentColor = kShell;
    p.cb.same(p.st.points);
    EXPECT_EQ(p.drawn(), (std::vector<qint64>{2, 0, 1}));
    ASSERT_TRUE(p.cb.setShown(1, true, p.st.points));
    EXPECT_EQ(p.drawn(), (std::vector<qint64>{2, 3, 1}));
    // Index 3 is past the three values, so setShown reports failure.
    EXPECT_FALSE(p.cb.setShown(3, false, p.st.points));
}

TEST(Legend, RowsListEveryGroupWithItsState) {
    Plot p;
    p.cb.coloredByVariable = true;
    // shell is unticked, so its row keeps its count of 1 but shows false; overlay, unit and datum
    // rows carry -1 as they have no count.
    p.cb.values[2].hidden = true;
    OverlayScene scene;
    scene.units = {{"A1"}};
    scene.unitsOn = false;
    scene.datums = {{"D1", 1, 2, 3}};
    scene.datumsOn = true;
    LegendInputs in;
    in.plot = &p.st;
    in.colours = &p.cb;
    in.scene = &scene;
    in.overlayList = {{"Walls", true}, {"Pits", false}};
    const std::vector<LegendRow> rows = legendRows(in);
    const DrawColors dc;
    const std::vector<LegendRow> expected = {
        {LegendGroup::Value, 0, "bone", kBone, 2, true},
        {LegendGroup::Value, 1, "Flint", kFlint, 3, true},
        {LegendGroup::Value, 2, "shell", kShell, 1, false},
        {LegendGroup::Subset, 0, "first", dc.point, 4, true},
        {LegendGroup::Subset, 1, "second", kShell, 3, true},
        {LegendGroup::Overlay, 0, "Walls", dc.overlay, -1, true},
        {LegendGroup::Overlay, 1, "Pits", dc.overlay, -1, false},
        {LegendGroup::Units, 0, "Units", dc.units, -1, false},
        {LegendGroup::Datums, 0, "Datums", dc.datums, -1, true},
    };
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k], expected[k]) << k;
    // Without colouring by a variable there are no value rows.
    p.cb.coloredByVariable = false;
    EXPECT_EQ(legendRows(in).front().group, LegendGroup::Subset);
}

}  // namespace
