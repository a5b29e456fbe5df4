/*
 * Answers the plot's record and object lookups by building short-lived shot and plot-table query
 * objects over the stored database and table name. Each id is checked against idWidth_ and
 * justified with JustifyID before it reaches a query.
 */
#include "plot/tablesource.h"

#include "database/coretables.h"
#include "database/plotqueries.h"
#include "database/shotqueries.h"

namespace qx::plot {

std::optional<PlotDataSource::UnitId> TablePlotSource::unitIdOf(std::int32_t rc) {
    const auto o = db::ShotQueries(db_).objectOfRecord(table_, rc);
    if (!o) return std::nullopt;
    return UnitId{o->unit, o->id};
}

std::vector<std::pair<std::int32_t, PlotDataSource::UnitId>> TablePlotSource::unitIdsOf(
    const std::vector<std::int32_t>& rcs) {
    std::vector<std::pair<std::int32_t, UnitId>> out;
    // Unit and id are trimmed before they are returned.
    for (const auto& [rc, ui] : db::PlotTableQueries(db_).unitIdsOf(table_, rcs))
        out.emplace_back(rc, UnitId{ui.first.trimmed(), ui.second.trimmed()});
    return out;
}

std::int32_t TablePlotSource::findInPlot(const QString& unit, const QString& id) {
    // An id longer than the width is never looked up, and 0 is returned.
    if (db::idTooLong(id, idWidth_)) return 0;
    return db::ShotQueries(db_).firstRecordOf(table_, unit, db::JustifyID(id, idWidth_));
}

bool TablePlotSource::existsInDatabase(const QString& unit, const QString& id) {
    if (db::idTooLong(id, idWidth_)) return false;
    return db::ShotQueries(db_).objectExists(unit, db::JustifyID(id, idWidth_));
}

}  // namespace qx::plot
