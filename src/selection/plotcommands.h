#pragma once
// The commands that turn a selection into a plot: a query as a workbook subset
// (PlotValuesPlot), the quick plots of the Plot menu, plotting a data table directly, and
// the record-order rule with "Optimize Performance".

#include <QDate>
#include <QString>
#include <QStringList>

#include "database/engine.h"
#include "selection/pointset.h"
#include "selection/shotmerge.h"
#include "selection/workbook.h"
#include "shell/progress.h"

namespace qx::sel {

struct PlotRequest {
    QString sql;
    QString title;
    PlotOrigin origin = PlotOrigin::NewPlot;  // the origin a new plot takes
    ObjectKeys keys = {};  // the objects `sql` takes its shots from, when known (a faster read)
};

struct PlotOutcome {
    bool ok = false;
    bool newPlot = false;  // a new plot was started (the caller opens its window)
    qint64 rows = 0;       // rows of the new subset
};

// Adds the query's rows as a subset: to the open plot when there is one, else to a new
// workbook. A query without rows shows "No records found"; a new plot is then dropped.
PlotOutcome PlotValuesPlot(db::Database& db, CurrentPlotState& state, const PlotRequest& req,
                           LoadColours colours = {});

// The join of XYZ on the objects of table P; an object listed twice in P is loaded once.
QString joinQuery(const QString& table);
// The same rows as joinQuery, as a lookup per shot: P must have an index on (Unit, ID).
QString semiJoinQuery(const QString& table);

enum class QuickPlot { AllPoints, AllImagedPoints, LastImport };
PlotOutcome RunQuickPlot(db::Database& db, CurrentPlotState& state, QuickPlot which,
                         LoadColours colours = {});

enum class SincePeriod { Day1, Days2, Days3, Week1, Weeks2, ThisYear };
// Cutoff date and title of a "Recorded  Since" period.
QDate sinceCutoff(SincePeriod p, const QDate& today);
QString sinceTitle(SincePeriod p);
// `dateField` is "table.field" from the database settings.
PlotOutcome RecordedSince(db::Database& db, CurrentPlotState& state, const QString& dateField,
                          SincePeriod p, const QDate& today = QDate::currentDate(),
                          LoadColours colours = {});

// Plots a data table directly (its own record counters); no workbook tables are made.
PlotOutcome PlotTableDirectly(db::Database& db, CurrentPlotState& state, const QString& table,
                              LoadColours colours = {});

// True when the table's record counters follow its Unit, ID, Suffix order.
bool recordOrderOk(db::Database& db, const QString& table);
// Brings `table` into record order (adds RecordCounter when missing), in one transaction.
// *rebuilt (when given) tells whether its rows had to be renumbered.
bool RecordOrderCheck(db::Database& db, const QString& table, bool* rebuilt = nullptr);
// What "Optimize Performance" did.
struct OptimizeSummary {
    int tables = 0;         // tables worked through
    int indexesAdded = 0;   // over all of them
    QStringList reordered;  // tables whose rows were put back into Unit, ID, Suffix order
    bool cancelled = false;
};
// "Optimize Performance" over the plottable data tables and the overlay tables.
bool OptimizePerformance(db::Database& db, const QStringList& overlayTables, Progress& progress,
                         OptimizeSummary* summary = nullptr);
// The message that ends it: what was looked at and what was changed.
QString optimizeMessage(const OptimizeSummary& s);

}  // namespace qx::sel
