#pragma once
// The table lists: the database's tables sorted into the lists every table chooser
// offers. All names in lower case. Cached per schema version (about twenty windows ask).

#include <QString>
#include <QStringList>

#include "database/engine.h"

namespace qx::sel {

struct TableLists {
    QStringList workbooks;     // names after "wbdef_"
    QStringList plotfiles;     // tables with a "plotfile" field (not "wbdata_")
    QStringList dataTables;    // plottable data tables
    QStringList unitIdTables;  // every listed table with both Unit and id
    int lastWorkbookNumber = 0;
    bool lastImport = false;  // "last import" present: the command is enabled
};

class TableListCache {
  public:
    // Re-reads the tables when the schema or the overlay list changed since the last call.
    const TableLists& refresh(db::Database& db, const QStringList& overlayNames = {});
    const TableLists& lists() const { return lists_; }
    void invalidate() { version_ = -1; }

  private:
    TableLists lists_;
    qint64 version_ = -1;
    QString dbPath_;
    QStringList overlays_;
};

TableListCache& tableListCache();

// Deletes every table whose lower-case name starts with "temptable" (errors ignored).
void DeleteScratchTables(db::Database& db);

// Table extents of `table` (recordcounter, x, y, z); null or a missing table give 0.
struct TableExtents {
    qint64 maxRecordCounter = 0;
    double maxX = 0, maxY = 0, maxZ = 0, minX = 0, minY = 0, minZ = 0;
    qint64 rows = 0;
};
TableExtents ReadExtents(db::Database& db, const QString& table);

}  // namespace qx::sel
