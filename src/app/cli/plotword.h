#pragma once
// The PLOT words shared by the plot and render jobs.

#include <QString>

#include "database/site.h"
#include "selection/pointset.h"

namespace qx::cli {

// Opens the site at `path` into `site` (settings check off, as for scripts) and runs PLOT
// into `state`: all | last-import | imaged | since:N (N = 1, 2, 3, 7, 14 or year) |
// where:CONDITION | query:NAME (a saved query) | plotfile:NAME | table:NAME (a table
// plotted directly).
bool loadPlotWord(db::Site& site, const QString& path, const QString& word, CurrentPlotState& state,
                  QString* error);

// Keeps the loaded plot as the workbook `name` as the plot window's "Save WorkBook?" does
// and prints "kept<TAB>NAME"; a name in use is refused. Returns 0, or 1 with the reason on
// standard error.
// Takes "--keep NAME" out of `args` (anywhere after the site, args[0]) into `name`. False
// when NAME is missing or blank.
bool takeKeepOption(QStringList& args, QString* name);

int keepPlotWord(db::Site& site, CurrentPlotState& state, const QString& name);

// Closes the plot as if "Save WorkBook?" were answered No (tables not kept go) and the site
// database.
void finishPlotWord(db::Site& site, CurrentPlotState& state);

}  // namespace qx::cli
