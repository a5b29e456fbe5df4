#pragma once
// The PLOT words shared by the plot and render jobs.

#include <QString>

#include "selection/pointset.h"

namespace qx::cli {

// Opens SITE (settings check off, as for scripts) and runs PLOT into `state`:
// all | last-import | imaged | since:N (N = 1, 2, 3, 7, 14 or year) | where:CONDITION.
bool loadPlotWord(const QString& site, const QString& word, CurrentPlotState& state,
                  QString* error);

// Closes the plot (its temporary tables go) and the site database.
void finishPlotWord(CurrentPlotState& state);

}  // namespace qx::cli
