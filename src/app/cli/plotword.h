#pragma once
// The PLOT words shared by the plot and render jobs.

#include <QString>

#include "database/site.h"
#include "selection/pointset.h"

namespace qx::cli {

// Opens the site at `path` into `site` (settings check off, as for scripts) and runs PLOT
// into `state`: all | last-import | imaged | since:N (N = 1, 2, 3, 7, 14 or year) |
// where:CONDITION.
bool loadPlotWord(db::Site& site, const QString& path, const QString& word, CurrentPlotState& state,
                  QString* error);

// Closes the plot (its temporary tables go) and the site database.
void finishPlotWord(db::Site& site, CurrentPlotState& state);

}  // namespace qx::cli
