#pragma once
// Surfaces and charts of a variable. The surface lays a regular grid over the plan of the
// plot and keeps the lowest (or highest) on-screen shot per cell; the chart turns value
// counts into shares with labels.

#include <QString>
#include <cstdint>
#include <vector>

#include "database/database.h"

namespace qx {
class PointSet;
struct Box3;
}  // namespace qx

namespace qx::analyses {

struct SurfacePoint {
    double x = 0, y = 0, z = 0;
};

struct SurfaceResult {
    bool ok = false;
    QString error;
    double x0 = 0, y0 = 0;
    int nx = 0, ny = 0;
    // The kept shot of every cell that received one, ix = 1..nx outer, iy = 1..ny inner.
    std::vector<SurfacePoint> cells;
};

// The grid runs from the whole numbers below the table's lower extents over ceil(extent /
// spacing) cells, so every shot of the table falls into a cell (a shot at 13.95 with 0.3
// spacing over 10..14 too); a shot's column is floor((X - x0) / sx + 1e-9) + 1, so a shot
// typed on a boundary is not moved back by rounding. Spacings must be positive.
SurfaceResult computeSurface(const PointSet& ps, const Box3& tableExtents, double sx, double sy,
                             bool bottom);

// Chart of a variable: one row per distinct value in ascending order (case ignored), with
// its count and share of the total.
struct ChartRow {
    QString value;
    std::int64_t count = 0;
    double share = 0;
    QString label() const;  // "value (count)"
};
std::vector<ChartRow> chartRows(std::vector<std::pair<QString, std::int64_t>> counts);
// "Clip": per row a quoted label text up to its last "(" (the blank before it included),
// TAB, the count, LF.
QString chartClipText(const std::vector<ChartRow>& rows);

// The plotted objects' values of table.field, through each object's first shot in the
// plot data table; Null values are left out and values equal but for case form one group.
// False with the engine's error.
bool countObjectValues(db::Database& db, const QString& table, const QString& field,
                       const QString& plotTable, std::vector<std::pair<QString, std::int64_t>>* out,
                       QString* error);
// The shots' values of one column of a table (the data grid's "Graph").
bool countColumnValues(db::Database& db, const QString& table, const QString& field,
                       std::vector<std::pair<QString, std::int64_t>>* out, QString* error);

}  // namespace qx::analyses
