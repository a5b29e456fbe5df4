#pragma once
// Calculated values: the lithic statistics for the objects of the current plot, for all
// loaded points or per subset, collected in a grid of one row per statistic and one column
// per group. No minimum counts apply; every sum is a double.

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "analyses/spatial.h"

namespace qx {
class PointSet;
namespace db {
class Database;
}
}  // namespace qx

namespace qx::analyses {

// The grid's texts: row 0 holds the column headings ("*" in the corner), column 0 the row
// headings. Looking a heading up searches rows or columns 1.. only, so a group named "*"
// gets a column of its own.
class ValueGrid {
  public:
    ValueGrid();
    int rows() const { return int(cells_.size()); }  // headings included
    int columns() const { return int(cells_[0].size()); }
    const QString& cell(int row, int column) const { return cells_[size_t(row)][size_t(column)]; }
    void setCell(int row, int column, const QString& text);
    int rowOf(const QString& heading);     // finds or adds
    int columnOf(const QString& heading);  // finds or adds
    void clear();

  private:
    std::vector<std::vector<QString>> cells_;
};

// A cell's text: the value in the general form without a leading blank (at most 15
// significant digits), "n/a" when there is none.
QString valueText(const std::optional<double>& v);

// Per record counter the values of its object (nullptr: in neither analysis table).
struct RecordValues {
    std::vector<ObjectValues> objects;
    std::vector<const ObjectValues*> byRecord;  // index = record counter
};
// One ordered read of the plot data table (record counter, Unit, ID) joined in memory to
// the statistic's object values.
bool loadRecordValues(db::Database& db, const QString& databaseIni, const QString& plotTable,
                      std::int32_t maxRecordCounter, const StatisticDef& d, RecordValues* out,
                      QString* error);

// The statistic over records first..last; excluded points never count, and with
// `onScreenOnly` only points drawn on screen.
std::optional<double> groupValue(Statistic s, const RecordValues& rv, const PointSet& ps,
                                 std::int32_t first, std::int32_t last, bool onScreenOnly);

}  // namespace qx::analyses
