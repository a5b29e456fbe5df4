#pragma once
// The display settings of the options bar, the Draw menu and "[options]" as a plot
// controller takes them (the window and the headless renderer draw alike).

#include "plot/controller.h"
#include "shell/displaysettings.h"

namespace qx::app {

void applyDisplay(plot::PlotController& c, const DisplaySettings& d);

}  // namespace qx::app
