#pragma once
// Workbooks: every plot is a named collection of subsets stored in the site database as a
// definition table ("WBdef_" + name, one row per subset) and a data table ("WBdata_" + name,
// one row per shot tagged with its subset number). Each subset's rows occupy one contiguous
// range of record counters in Unit, ID, Suffix order.

#include <QString>
#include <functional>

#include "database/engine.h"
#include "selection/pointset.h"
#include "selection/shotmerge.h"

namespace qx::sel {

struct TableExtents;

// Default point colour used for subsets whose colour is -1.
struct LoadColours {
    Bgr defaultPointColor = 65535;
};

class WorkbookStore {
  public:
    WorkbookStore(db::Database& db, CurrentPlotState& state, LoadColours colours = {});

    static QString defTable(const QString& workbook) { return QStringLiteral("WBdef_") + workbook; }
    static QString dataTable(const QString& workbook) {
        return QStringLiteral("WBdata_") + workbook;
    }

    // Creates the two tables for state.WorkbookName, or for the first free automatic name
    // "WorkBook<n>" when it is empty (orphaned halves of a name are deleted and reused).
    // A named workbook's existing tables are replaced.
    bool CreateWorkbook();
    // Asks for a new workbook name; empty when the user cancels.
    QString AskWorkbookName(const QString& defaultName);
    // Reads every subset of state.WorkbookName into the point set.
    bool ReadWorkbook();

    // Deletes the rows of the given subsets inside the box (h on field hName, v on vName,
    // bounds included), or outside it with keepInside, and blanks the subsets' queries,
    // which no longer describe them; one transaction. False on a database error (the
    // engine's lastError()), nothing changed then.
    bool removeArea(const QString& hName, const QString& vName, const Range& h, const Range& v,
                    const std::vector<std::int16_t>& subsets, bool keepInside);
    // Reads subset k (0-based) by its record-counter range.
    bool ReadWBdata(std::size_t k);

    enum Mode { AddSubset = 1, RefillSubset = 2 };
    // The objects state.PlotQuery takes its shots from, when known: a new plot's first
    // subset is then read by merging them with XYZ in key order (the same rows).
    void setObjectKeys(ObjectKeys keys) { keys_ = std::move(keys); }
    // Adds state.PlotQuery as a new subset (mode 1) or refills the current one (mode 2).
    // `rowsAdded` receives the subset's row count. False with a message on failure.
    bool LoadSubset(Mode mode, const QString& name, bool pasted = false,
                    qint64* rowsAdded = nullptr);
    // Renumbers the data table so every subset is contiguous again; rows that are not shots
    // of XYZ are kept as they are. One transaction.
    bool FixWorkbook(const QString& workbook);

    // What closing the plot does to its tables by PlotOrigin: 5 and 8 delete them, 1 asks
    // "Save WorkBook?" through `askSave` (No deletes them), 2 keeps them. The state is reset.
    // Kept tables that are still in the scratch database move into the site file.
    void ClosePlot(const std::function<bool()>& askSave = {});
    // Keeps the open plot as the workbook `newName` (renamed when it differs): its tables
    // move into the site file with their standard indexes and the plot counts as opened.
    // A name in use is refused ("Duplicate File Name"); false with a message on failure.
    bool KeepWorkbook(const QString& newName);

    // The "Subset Number" a new subset gets: the lowest from 1 not in use.
    static int nextSubsetNumber(const std::vector<Subset>& subsets);
    // Splits a SELECT at its top-level FROM: the select list and the rest. False when there
    // is no FROM ("Invalid SQL statement").
    static bool splitAtFrom(const QString& sql, QString* selectList, QString* fromOn);

  private:
    bool createTables(const QString& name);
    bool keepTables(const QString& name);
    // Fills the new, empty data table with `query`'s rows as subset `number` (record
    // counters 1..rows in Unit, ID, Suffix order) and the point set with them in the same
    // read; the table extents come from that read. Inside the caller's transaction.
    bool fillNewTable(const QString& query, int number, qint64* rows);
    void reopenExtents();
    // ReadWBdata, also gathering the extents of the rows read when `seen` is given.
    bool readSubset(std::size_t k, TableExtents* seen);
    db::Database& db_;
    CurrentPlotState& st_;
    qint64 tableMax_ = 0;
    qint64 tableRows_ = 0;
    LoadColours colours_;
    ObjectKeys keys_;
};

}  // namespace qx::sel
