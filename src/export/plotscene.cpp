/*
 * Copies the controller's plot-state pointer, plane, clip box, viewport, options, overlays and
 * annotations into a PlotScene.
 */
#include "export/plotscene.h"

namespace qx::xport {

PlotScene sceneOf(plot::PlotController& c) {
    PlotScene s;
    s.state = &c.plotState();
    s.plane = c.view().plane;
    s.clip = c.view().clip;
    s.viewport = c.viewport();
    s.options = c.options;
    s.overlays = c.overlays();
    s.annotations = &c.annotations();
    return s;
}

}  // namespace qx::xport
