#pragma once
// The workbook commands of the File and Edit menus, the workbook list, the subset manager
// and the subset properties window, without their widgets. Every change of tables runs in
// one transaction: a failure half-way leaves the database as it was. A saved workbook is
// never replaced: a name in use is refused ("Duplicate File Name").

#include <QString>
#include <QStringList>
#include <optional>

#include "database/engine.h"
#include "selection/pointset.h"
#include "selection/workbook.h"

namespace qx::sel {

// The 16-colour console palette's indexes 9..15 as blue-green-red values.
Bgr consolePaletteColour(int index);

struct SubsetInfo {
    QString name;
    QString created, modified;  // canonical date text as stored
    qint64 records = 0;
    QString query, notes;
    std::int32_t colour = -1;
};

class WorkbookCommands {
  public:
    WorkbookCommands(db::Database& db, CurrentPlotState& state, LoadColours colours = {})
        : db_(db), st_(state), colours_(colours) {}

    // Whether the open plot is a workbook (not a table plotted directly).
    bool plotIsWorkbook() const;

    enum class SaveResult { Saved, Cancelled, Failed };
    // "&Save Current Plot as Workbook": asks "Save as" until the answer is usable; the same
    // name keeps the workbook, another free one renames it. Cancel of the box cancels.
    SaveResult SaveCurrentPlotAsWorkbook();

    enum class CloseChoice { KeepOpen, Drop, Keep };
    // Closing an unnamed workbook's plot: "Save WorkBook?" Yes saves it under the name the
    // user gives (Cancel of that box keeps the window open), No drops its tables.
    CloseChoice askSaveOnClose();

    // The table-name rules for a workbook name (lower case); "Duplicate File Name" for a
    // name in use. Messages are shown; true when `name` can be used.
    bool workbookNameUsable(const QString& name);
    // Renames both tables of a workbook in one transaction (and the open plot's names when
    // it is that workbook). False with the message shown.
    bool renameWorkbook(const QString& from, const QString& to);
    // Asks "Rename Workbook as" until the answer is usable; the new name or empty.
    QString askRenameWorkbook(const QString& from);
    // "Delete Workbook '...'?"; drops both tables. The open plot's workbook is refused.
    bool deleteWorkbook(const QString& workbook);

    QStringList subsetNames(const QString& workbook);
    // "Delete Subset '...' from Workbook '...'?"; its definition and rows.
    bool deleteSubset(const QString& workbook, const QString& subset, bool ask = true);
    // "Duplicate Subset Name" when taken; the definition's name is changed.
    bool renameSubset(const QString& workbook, const QString& from, const QString& to);
    // Drags a subset onto another workbook: a copy, or a move (the source loses it). The new
    // number is one above the highest of the target's data and definitions.
    bool moveSubset(const QString& source, const QString& subset, const QString& target, bool copy);

    std::optional<SubsetInfo> readProperties(const QString& workbook, const QString& subset);
    // "OK": name (checked against the other subsets), notes and colour; the open plot's
    // subset follows when the workbook is open.
    bool writeProperties(const QString& workbook, const QString& subset, const SubsetInfo& p);

    // The subset manager on the open plot (index into state.subsets).
    bool setSubsetPlotted(std::size_t i, bool plotted);
    bool setAllPlotted(bool plotted);
    // -1 is the default point colour.
    bool changeSubsetColor(std::size_t i, std::int32_t colour);
    bool colorUnique();
    bool colorDefault();
    enum class SortKey { Name, Color, LastModified, Records };
    bool sortSubsets(SortKey key);
    // Refills subset i from its stored query (message when it has none).
    bool rebuildSubset(std::size_t i);
    // Every subset with a query is refilled, the others are left as they are; then the
    // workbook is renumbered and read again. One transaction.
    bool rebuildAll();
    // The subset menu's "Delete": definition and rows, then the workbook is read again.
    bool deleteSubsetOfPlot(std::size_t i);

  private:
    bool isOpenWorkbook(const QString& workbook) const;
    void paintSubset(std::size_t i);
    bool writeColour(std::size_t i, const QString& procedure);
    db::Database& db_;
    CurrentPlotState& st_;
    LoadColours colours_;
};

}  // namespace qx::sel
