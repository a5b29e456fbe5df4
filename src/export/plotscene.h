#pragma once
// What the plot exports read: the point set and the view as the plot window shows them
// (plane, clip box, screen edges, drawing options), with the overlays and the title and
// labels. Nothing here is written back.

#include "plot/annotations.h"
#include "plot/controller.h"
#include "plot/overlays.h"
#include "plot/renderer.h"
#include "plot/view.h"
#include "selection/pointset.h"

namespace qx::xport {

struct PlotScene {
    const CurrentPlotState* state = nullptr;
    plot::ViewPlane plane = plot::ViewPlane::Plan;
    plot::ViewBox clip;       // ClipBox
    plot::Viewport viewport;  // screen edges and client size (text heights)
    plot::PlotOptions options;
    const plot::OverlayScene* overlays = nullptr;    // may be null
    const plot::Annotations* annotations = nullptr;  // may be null

    const PointSet& points() const { return state->points; }
    plot::AxisMap axes() const { return plot::axisMap(plane); }
};

// The scene of a plot controller after its last paint (its on-screen flags are current).
PlotScene sceneOf(plot::PlotController& c);

// Position of a point in the view's horizontal, vertical and depth axes.
struct ViewPos {
    double h = 0, v = 0, d = 0;
};
inline ViewPos viewPos(const PointSet& ps, const plot::AxisMap& m, std::int32_t rc) {
    return {ps.coord(m.h, rc), ps.coord(m.v, rc), ps.coord(m.d, rc)};
}
inline ViewPos viewPos(double x, double y, double z, const plot::AxisMap& m) {
    const double w[3] = {x, y, z};
    return {w[int(m.h)], w[int(m.v)], w[int(m.d)]};
}

}  // namespace qx::xport
