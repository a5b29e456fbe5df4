#pragma once
// The Table Manager's logic: the named objects a site holds for plotting (workbooks with
// their subsets, plottable data tables, plotfiles, saved queries, overlay tables), their
// conversion into one another (a move removes the source, a copy keeps it), deleting and
// renaming. Every conversion runs in one transaction: the source is removed only after the
// copy succeeded, and any failure leaves source and target as they were. Questions go
// through the prompter; the window only passes what was dragged where.

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

#include "database/coretables.h"
#include "database/engine.h"
#include "database/site.h"
#include "selection/pointset.h"

namespace qx::sel {

enum class TmKind { None, Workbook, Subset, Plotfile, DataTable, Query, Overlay };
enum class TmList { Workbooks, Subsets, DataTables, PlotFiles, Queries, Overlays };

// "WorkBook", "Subset", "Plotfile", "Data Table", "Query", "Overlay".
QString kindName(TmKind kind);
// The list that holds objects of `kind`.
TmList listOf(TmKind kind);

// Whether `target` takes a dragged `source`: accepted, or refused with an optional message
// (shown on drop). A drop on the source's own list is refused silently.
struct DropRule {
    bool accepted = false;
    QString message;
};
DropRule dropRule(TmKind source, TmList target);

// The Workbooks list's first row.
inline const QString kNewWorkbookRow = QStringLiteral("New Workbook");

// What was pressed: a subset carries its workbook.
struct TmSource {
    TmSource() = default;
    TmSource(TmKind k, const QString& n, const QString& w = {}) : kind(k), name(n), workbook(w) {}
    TmKind kind = TmKind::None;
    QString name;
    QString workbook;  // Subset only
};

struct TmColours {
    Bgr defaultPointColor = 65535;
    Bgr overlayColor = 16776960;
};

// The overlay entries after the Table Manager closed: one per caption of `captions` (in
// their sorted order), ticked when an entry of `before` with that caption (any case) was.
QVector<db::OverlayEntry> rebuildOverlayEntries(const QVector<db::OverlayEntry>& before,
                                                const QStringList& captions);

class TableManager {
  public:
    TableManager(db::Database& db, const db::KeyWidths& keys, const QStringList& overlays,
                 TmColours colours = {});

    // Re-reads the lists from the catalogue (overlays kept as they stand).
    void reload();
    const QStringList& workbooks() const { return workbooks_; }    // catalogue order
    const QStringList& dataTables() const { return dataTables_; }  // sorted
    const QStringList& plotfiles() const { return plotfiles_; }
    const QStringList& queries() const { return queries_; }
    const QStringList& overlays() const { return overlays_; }
    // Subset names of a workbook in table order.
    QStringList subsets(const QString& workbook);
    bool overlaysChanged() const { return overlaysChanged_; }

    // Drops `src` on `target` (a plain drag moves, `copy` keeps the source). On the
    // Workbooks list `targetRow` is the row's text: kNewWorkbookRow, a workbook, or empty for
    // below the last row. True when something changed; `created` names the new object.
    bool drop(const TmSource& src, TmList target, bool copy, const QString& targetRow = {},
              QString* created = nullptr);
    // The Delete and Rename buttons. True when something changed.
    bool remove(const TmSource& src);
    bool rename(const TmSource& src, QString* newName = nullptr);

    // "Enter Name" / "New or Rename". Refuses the program's own tables, workbook tables and
    // `keep` (the source of a copy); `parked` (the source of a move) is accepted as it will
    // be parked first. `replace` is set when the user chose to overwrite an existing table
    // or query. Empty when cancelled.
    QString askTableName(const QString& defaultName, const QString& keep, const QString& parked,
                         bool* replace);

    // Runs just before each conversion commits; returning false fails it (for tests of the
    // rollback).
    std::function<bool()> beforeCommit;

  private:
    bool dropOnWorkbook(const TmSource& src, bool copy, const QString& row, QString* created);
    bool dropOnPlotfiles(const TmSource& src, bool copy, QString* created);
    bool dropOnOverlays(const TmSource& src, bool copy, QString* created);
    bool dropOnQueries(const TmSource& src, bool copy, QString* created);
    bool dropOnDataTables(const TmSource& src);
    // Commits (after beforeCommit), or reports the engine's message; the caller's
    // transaction is then rolled back by its destructor.
    bool commit(db::Transaction& tx);
    bool report();
    // Removes the source of a move inside the open transaction.
    bool removeSource(const TmSource& src, const QString& parked);
    void setOverlay(const QString& name, bool present);

    db::Database& db_;
    db::KeyWidths keys_;
    TmColours colours_;
    QStringList workbooks_, dataTables_, plotfiles_, queries_, overlays_;
    bool overlaysChanged_ = false;
};

}  // namespace qx::sel
