#pragma once
// The overlays of a section or 3-D view: overlay tables, datums and refit lines through the
// view's projection, and in 3-D the unit outlines lying at a given height.

#include <QPainter>

#include "plot/overlays.h"
#include "plot/projection.h"
#include "plot/renderer.h"

namespace qx::plot {

void drawProjectedOverlays(QPainter& p, const Viewport& vp, const Projection& pr,
                           const OverlayScene& s, const PointSet& ps, const DrawColors& colours,
                           int pointSize, bool printing, double unitZ);

}  // namespace qx::plot
