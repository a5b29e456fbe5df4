// The depth-slice window: its slider moves the plot's slice, and a slice moved on the plot
// (Page Up) moves the slider.

#include <gtest/gtest.h>

#include <QDoubleSpinBox>
#include <QSlider>

#include "plot/ui/frmslice.h"

namespace {

using namespace qx::plot;

TEST(SliceWindow, SliderAndPlotMoveTogether) {
    qx::CurrentPlotState state;
    state.points.redim(3);
    state.points.setRow(1, 1, 1, 100.0, 0, 65535, true);
    state.points.setRow(2, 2, 2, 100.5, 0, 65535, true);
    state.points.setRow(3, 3, 3, 101.0, 0, 65535, true);
    state.subsets = {{"a", 1, -1, 1, 3, true, false, {}}};
    state.finishSubset(0);
    frmPlot w(state);
    w.resize(200, 200);
    PlotController& c = w.controller();
    c.setClientSize(w.size());
    c.showPlot();

    frmSlice s(w);
    s.thickness()->setValue(0.2);
    s.slider()->setValue(100400);  // 100.400 m
    EXPECT_EQ(c.slice(), qx::Range(100.4, 100.4 + 0.2));
    EXPECT_EQ(c.counters().pointsOnScreen, 1);
    EXPECT_EQ(s.depthText(), "Z 100.400 to 100.600");

    c.keyPress(Qt::Key_PageUp, Qt::NoModifier);
    s.syncFromPlot();
    EXPECT_EQ(s.slider()->value(), 100600);
    EXPECT_EQ(c.counters().pointsOnScreen, 0);
}

}  // namespace
