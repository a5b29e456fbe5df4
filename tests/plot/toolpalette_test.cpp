// A swatch dropped on the tool box's colour targets: which points take the colour.

#include <gtest/gtest.h>

#include "plot/toolpalette.h"

namespace {

using namespace qx;
using namespace qx::plot;

// Each case builds a fresh plot state, so a recolouring in one case cannot leak into the next.
// Records 1-2 sit in the default-coloured subset and records 3-4 in the other. The expected lists
// show that Foreground recolours the whole default subset, and Highlight recolours only its
// selected record, 2. Background and any byVariable case leave every point as it was.
TEST(ToolPalette, DroppedColoursRecolourOnlyDefaultSubsetsAndNeverAVariablesColours) {
    // Subset 1 (records 1-2) in the default colour, subset 2 (records 3-4) in its own.
    const auto plot = [](CurrentPlotState& st) {
        st.points.redim(4);
        for (std::int32_t rc = 1; rc <= 4; ++rc)
            st.points.setRow(rc, rc, rc, 0, 0, rc <= 2 ? 65535 : 255, true);
        st.subsets = {{"a", 1, -1, 1, 2, true, false, {}}, {"b", 2, 255, 3, 2, true, false, {}}};
        st.finishSubset(0);
        st.finishSubset(1);
        // One record is selected in each subset, so the Highlight case shows that being selected
        // is not enough: record 4 keeps 255 because its subset has its own colour.
        st.points.set(2, PointSet::Selected, true);
        st.points.set(4, PointSet::Selected, true);
    };
    const auto colours = [](const CurrentPlotState& st) {
        std::vector<Bgr> out;
        for (std::int32_t rc = 1; rc <= 4; ++rc) out.push_back(st.points.colour(rc));
        return out;
    };
    struct Case {
        ColourTarget target;
        bool byVariable;
        std::vector<Bgr> expected;
    };
    const Bgr c = 0x123456;
    for (const Case& k : {Case{ColourTarget::Foreground, false, {c, c, 255, 255}},
                          Case{ColourTarget::Highlight, false, {65535, c, 255, 255}},
                          Case{ColourTarget::Background, false, {65535, 65535, 255, 255}},
                          Case{ColourTarget::Foreground, true, {65535, 65535, 255, 255}},
                          Case{ColourTarget::Highlight, true, {65535, 65535, 255, 255}}}) {
        // Folds target and byVariable into one number, so a failing case can be told apart in the
        // message.
        SCOPED_TRACE(int(k.target) * 2 + k.byVariable);
        CurrentPlotState st;
        plot(st);
        // A default DrawColors: the check below requires the dropped colour to land in the field
        // the target names, in every case, including the byVariable ones that leave the points
        // unchanged.
        DrawColors dc;
        applyTargetColour(st, dc, k.target, c, k.byVariable);
        EXPECT_EQ(colours(st), k.expected);
        EXPECT_EQ(k.target == ColourTarget::Foreground  ? dc.point
                  : k.target == ColourTarget::Highlight ? dc.highlight
                                                        : dc.background,
                  c);
        // A new default colour is the points' own, so clearing a highlight keeps it.
        EXPECT_EQ(st.points.pointColor(1),
                  k.target == ColourTarget::Foreground && !k.byVariable ? c : Bgr(65535));
    }
}

}  // namespace
