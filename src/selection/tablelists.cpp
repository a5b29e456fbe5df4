/*
 * Sorts the database's tables into the lists the table choosers show, cached in one process-wide
 * TableListCache. refresh builds a key from the engine's schema counters, the database path and
 * the normalised overlay names, and returns the held lists unchanged while all three match.
 * Otherwise it walks the catalogue's tables and fields and classes each one as workbook, plotfile
 * or data table, noting Unit/ID tables and the highest workbook number. DeleteScratchTables and
 * ReadExtents are separate helpers working through the same database catalogue and queries.
 */
#include "selection/tablelists.h"

#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace qx::sel {

TableListCache& tableListCache() {
    // A function-local static: one cache for the whole process, made on the first call.
    static TableListCache c;
    return c;
}

const TableLists& TableListCache::refresh(db::Database& db, const QStringList& overlayNames) {
    // The engine's own schema counters (a pragma is not Jet SQL): the site file's, and the
    // scratch database's where unkept tables live.
    auto schemaVersion = [&db](const char* schema) -> qint64 {
        db::Statement st =
            db.prepare(QStringLiteral("PRAGMA %1.schema_version").arg(QLatin1String(schema)));
        return st.isValid() && st.next() ? st.intValue(0) : -1;
    };
    // Folds both counters into one value compared with the cached one; without a scratch database
    // its term is 0.
    const qint64 version =
        schemaVersion("main") * 1000003 + (db.hasScratch() ? schemaVersion("scratch") : 0);
    QStringList overlays;
    // Trimmed and lower-cased, so " Site" and "site" count as the same overlay both for the cache
    // check and for exclusion below.
    for (const QString& o : overlayNames) overlays << o.trimmed().toLower();
    // Unchanged schema, file and overlays: the previous lists are returned without reading the
    // catalogue.
    if (version == version_ && db.path() == dbPath_ && overlays == overlays_) return lists_;
    version_ = version;
    dbPath_ = db.path();
    overlays_ = overlays;

    TableLists out;
    static const QStringList notPlottable = {"artifactimages",  "picturedata",   "picturesselected",
                                             "picturesubjects", "labeldefs",     "sighter_poles",
                                             "sighter_units",   "sighter_datums"};
    // Matches digits after "workbook" anywhere in the name: "wbdef_workbook12" yields 12.
    static const QRegularExpression workbookNumber(QStringLiteral("workbook(\\d+)"));
    db.catalogue().refresh();
    for (const auto& [stored, names] : db.catalogue().tableFieldNames()) {
        const QString t = stored.toLower();
        // Engine and program system tables are left out of every list.
        if (t.startsWith(QLatin1String("wrksite")) || t.startsWith(QLatin1String("msys")) ||
            t.startsWith(QLatin1String("$$")) || t.startsWith(QLatin1String("sqlite_")))
            continue;
        // The flag is set before the other checks, so "last import" is still classed below like
        // any other table.
        if (t == u"last import") out.lastImport = true;
        QSet<QString> fields;
        for (const QString& f : names) fields.insert(f.toLower());
        const bool unitId =
            fields.contains(QStringLiteral("unit")) && fields.contains(QStringLiteral("id"));
        // Taken before the workbook and plotfile checks, so wbdef_, wbdata_ and plotfile tables
        // with both fields are in this list too.
        if (unitId) out.unitIdTables << t;
        if (t.startsWith(QLatin1String("wbdef_"))) {
            const QString name = t.mid(6);
            out.workbooks << name;
            const auto m = workbookNumber.match(name);
            if (m.hasMatch())
                out.lastWorkbookNumber = std::max(out.lastWorkbookNumber, m.captured(1).toInt());
            // A workbook is listed only by name; its definition table is never a data table.
            continue;
        }
        if (t.startsWith(QLatin1String("wbdata_"))) continue;
        // A plotfile field takes precedence over the data-table checks.
        if (fields.contains(QStringLiteral("plotfile"))) {
            out.plotfiles << t;
            continue;
        }
        // Overlays and the program's listed tables can still be plotfiles or workbooks but never
        // data tables.
        if (overlays.contains(t) || notPlottable.contains(t)) continue;
        const bool xyzs =
            fields.contains(QStringLiteral("x")) && fields.contains(QStringLiteral("y")) &&
            fields.contains(QStringLiteral("z")) && fields.contains(QStringLiteral("suffix"));
        // A data table is XYZ itself, any Unit/ID table, or a table with x, y, z and suffix
        // fields.
        if (t == u"xyz" || unitId || xyzs) out.dataTables << t;
    }
    // The lists keep the order in which the catalogue gives its tables; no sorting happens here.
    lists_ = out;
    return lists_;
}

void DeleteScratchTables(db::Database& db) {
    // The result of each deleteTable is not checked; the catalogue is re-read afterwards either
    // way.
    for (const QString& t : db.catalogue().tables())
        if (t.toLower().startsWith(QLatin1String("temptable"))) db.catalogue().deleteTable(t);
    db.catalogue().refresh();
}

TableExtents ReadExtents(db::Database& db, const QString& table) {
    TableExtents e;
    // A missing table gives all zeros.
    if (!db.catalogue().tableExists(table)) return e;
    // One scan instead of seven: the same values, and fast on tables without x/y/z indexes.
    const db::Rows r = db.fetchAll(
        QStringLiteral("SELECT max(recordcounter), max(x), max(y), max(z), min(x), min(y), min(z), "
                       "count(*) FROM ") +
        db::jetIdent(table));
    if (r.rowCount() != 1) return e;
    // An empty table gives Null for every max and min, each read here as 0, and a count of 0.
    auto d = [&](int c) { return r.columns[c][0].isNull() ? 0.0 : r.columns[c][0].toDouble(); };
    // The maximum comes back through a double and is truncated to an integer.
    e.maxRecordCounter = static_cast<qint64>(d(0));
    e.maxX = d(1);
    e.maxY = d(2);
    e.maxZ = d(3);
    e.minX = d(4);
    e.minY = d(5);
    e.minZ = d(6);
    e.rows = static_cast<qint64>(d(7));
    return e;
}

}  // namespace qx::sel
