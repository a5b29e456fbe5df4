#pragma once
// The data grid's table: one row per shot of a plot's data table with its record counter,
// Unit, ID and chosen fields of other tables, and the grid's questions to it: rows in a
// chosen order, a page of rows, the record counters sharing a value, value counts.
//
// Grid columns of other tables are named "table.field", so two tables' fields of one name
// stay apart. Identifiers are quoted; values are bound.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "database/database.h"

namespace qx::db {

struct GridField {
    QString table, field;  // as the catalogue spells them
    QString column() const { return table + QLatin1Char('.') + field; }
};

// One grid row as the grid reads it: its row key and record counter.
struct GridRowKey {
    std::int64_t row = 0;  // the table's own row number
    std::int32_t rc = 0;
};

class GridQueries {
  public:
    explicit GridQueries(Database& db) : db_(db) {}

    // Replaces `grid` by the rows of `dataTable` (recordCounter, Unit, ID) joined to each
    // field's table on Unit and ID; `subset` keeps one subset's rows only. The grid table is
    // a scratch table (outside the site file): showing a grid never writes the site.
    bool build(const QString& grid, const QString& dataTable, const std::vector<GridField>& fields,
               std::optional<int> subset = std::nullopt);
    bool drop(const QString& table);

    // Column names of a table, in order.
    QStringList columns(const QString& table);
    qint64 rowCount(const QString& table);

    // The row reads below give std::nullopt, with the database's lastError(), when the
    // read fails at any row: a partial list would show a grid with rows silently missing.

    // Every row key ordered by the text columns (ascending, as their NOCASE collation orders
    // them, Null first), then by row number: what "ORDER BY columns, rowid" gives.
    std::optional<std::vector<GridRowKey>> orderedByTextColumns(const QString& table,
                                                                const QStringList& columns,
                                                                const QString& rcColumn);
    // Every row key in the order of `columns` (each ascending unless its flag says
    // descending); the record counter is read from `rcColumn` (empty: 0).
    std::optional<std::vector<GridRowKey>> orderedRows(
        const QString& table, const std::vector<std::pair<QString, bool>>& order,
        const QString& rcColumn);
    // The values of the rows with the given keys, in that order (one QVariantList each).
    std::optional<std::vector<QVariantList>> rows(const QString& table,
                                                  const std::vector<std::int64_t>& keys);

    // Record counters of the rows whose `column` equals `value` (compared as the engine
    // compares: text without regard to case).
    std::vector<std::int32_t> recordsWhere(const QString& table, const QString& column,
                                           const QVariant& value);
    // Each distinct value of `column` (Null included) with its row count, by value.
    std::vector<std::pair<QVariant, qint64>> valueCounts(const QString& table,
                                                         const QString& column);

  private:
    Database& db_;
};

}  // namespace qx::db
