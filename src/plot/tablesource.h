#pragma once
// The plot's questions to its data table and XYZ, answered by the database: for hosts
// without a session (the batch jobs) and as the session's base.

#include "database/database.h"
#include "plot/controller.h"

namespace qx::plot {

class TablePlotSource : public PlotDataSource {
  public:
    // table: the plot's data table; idWidth: the site's IDWidth.
    TablePlotSource(db::Database& db, QString table, int idWidth)
        : db_(db), table_(std::move(table)), idWidth_(idWidth) {}

    std::optional<UnitId> unitIdOf(std::int32_t rc) override;
    std::vector<std::pair<std::int32_t, UnitId>> unitIdsOf(
        const std::vector<std::int32_t>& rcs) override;
    std::int32_t findInPlot(const QString& unit, const QString& id) override;
    bool existsInDatabase(const QString& unit, const QString& id) override;

  private:
    db::Database& db_;
    QString table_;
    int idWidth_;
};

}  // namespace qx::plot
