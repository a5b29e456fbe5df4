#pragma once
// The data grid: one row per shot of the current plot with Unit, ID and fields chosen from
// the plottable tables, remembered per table in the database's settings file
// ("[gridfields]", key = table, value = comma-separated fields). Rows are read from the
// engine a page at a time as the view shows them, so a grid of a million shots opens
// without reading them all; the order is one list of row keys, rebuilt on each sort.

#include <QAbstractTableModel>
#include <QHash>
#include <functional>
#include <list>
#include <optional>

#include "database/gridqueries.h"
#include "database/schema.h"
#include "plot/controller.h"

namespace qx::plot {

// A table's rows for a view, fetched in pages on demand, in a chosen order.
class LazyTableModel : public QAbstractTableModel {
    Q_OBJECT
  public:
    // rcColumn: the record-counter column (empty when the table has none).
    LazyTableModel(db::Database& db, QString table, QString rcColumn, QObject* parent = nullptr);

    // Re-reads the columns and the row order (each column ascending unless flagged). A
    // failed read gives false, with the database's lastError(), and leaves the model as it
    // was: a grid never shows part of its rows as if they were all.
    bool reload(const std::vector<std::pair<QString, bool>>& order);
    // No rows and no columns (the table is gone or could not be read).
    void clear();
    const QStringList& columnNames() const { return columns_; }
    int columnOf(const QString& name) const;
    // View row of a record counter, -1 when it has none; record counter of a row.
    int rowOf(std::int32_t rc) const { return rowOfRc_.value(rc, -1); }
    std::int32_t recordAt(int row) const;
    QVariant value(int row, int column) const;
    int pagesRead() const { return pagesRead_; }
    // The first failure of a page read since the last reload (empty: none). A failed page is
    // not kept, so it is read again when next shown.
    const QString& pageError() const { return pageError_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    static constexpr int kPageRows = 256;
    static constexpr std::size_t kPagesKept = 64;

  Q_SIGNALS:
    // A page could not be read (once per reload): its cells show empty until read again.
    void pageReadFailed(const QString& error) const;

  private:
    const QVariantList& rowValues(int row) const;
    db::Database& db_;
    QString table_, rcColumn_;
    QStringList columns_;
    std::vector<db::GridRowKey> keys_;
    QHash<std::int32_t, int> rowOfRc_;
    // Pages read, the most recently used first.
    mutable std::list<std::pair<int, std::vector<QVariantList>>> pages_;
    mutable int pagesRead_ = 0;
    mutable QString pageError_;
};

// The grid over a plot: building its table, its columns, sorting, picking and highlighting.
class DataGrid {
  public:
    // iniFile: the database's settings file; tables: the plottable data tables.
    DataGrid(db::Database& db, CurrentPlotState& st, QString iniFile, QStringList tables);
    ~DataGrid();
    DataGrid(const DataGrid&) = delete;
    DataGrid& operator=(const DataGrid&) = delete;

    // The grid's own scratch table (other features clear the "$$temptable" names).
    static QString tableName();

    enum class Opened { Ok, NoPlot, NotWorkbook, Failed };
    // Builds the grid of the plot (or of one subset) and shows the messages of a refusal.
    Opened open(std::optional<int> subset = std::nullopt);
    LazyTableModel* model() const { return model_.get(); }
    // The subset number the grid is limited to; nullopt for the whole plot.
    std::optional<int> subset() const { return subset_; }
    const std::vector<db::GridField>& fields() const { return fields_; }
    QString caption() const;
    // recordCounter, Unit and ID are the grid's keys: sorted, never removed or searched.
    bool isKeyColumn(int column) const { return column >= 0 && column < 3; }

    // "Add": false with field + " already displayed in Grid." for a shown field or a key.
    bool add(const QString& table, const QString& field);
    // "Remove": false with "Unit and ID cannot be removed from GridView" for a key column.
    bool remove(int column);
    // Sorting by a column; Unit and ID sort by "Unit, ID" ("Unit DESC, ID"). A failed read
    // is shown and the rows keep their previous order.
    bool sort(int column, bool descending);

    // A click on a Unit or ID cell picks the object on the plot; on another cell it
    // highlights on the plot every shot sharing the value (until the plot's next
    // re-render). Returns the shots highlighted (0 for a pick or a refusal).
    int click(PlotController& c, int row, int column, Bgr highlight);
    // GetObjRow: the row of a record counter, unless the grid itself moved the pick (-1).
    int rowForPick(std::int32_t rc) const;
    bool finding() const { return finding_; }
    // The current column's value counts for the chart window.
    std::vector<std::pair<QVariant, qint64>> counts(int column);

    // Writes the columns of every table that has or had an entry, drops the grid table.
    void close();

  private:
    // Builds the grid table and reads its order; the model is empty after a failure.
    bool rebuild();
    using SortKey = std::pair<QString, bool>;  // column, descending
    static std::vector<SortKey> defaultOrder() {
        return {{db::schema::kUnit, false}, {db::schema::kID, false}};
    }
    // Shows `fields` in `order` instead of the current columns; after a failure (shown) the
    // grid goes back to the columns and order it had.
    bool changeFields(std::vector<db::GridField> fields, std::vector<SortKey> order);
    std::vector<SortKey> order_;
    db::Database& db_;
    CurrentPlotState& st_;
    QString ini_;
    QStringList tables_;
    QStringList hadEntry_;  // tables with a "[gridfields]" entry when the grid opened
    std::vector<db::GridField> fields_;
    std::optional<int> subset_;
    std::unique_ptr<LazyTableModel> model_;
    bool open_ = false, finding_ = false;
};

}  // namespace qx::plot
