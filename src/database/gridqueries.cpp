/*
 * Builds and reads grid tables, which are views of a plot kept in the scratch database. build()
 * drops the grid, creates it with the types of the fields it shows, and fills it with one INSERT
 * ... SELECT that joins the data table to each shown table on Unit and ID. orderedRows() returns
 * (rowid, record counter) keys in display order, which rows() then turns into row values for those
 * keys, in that order. The remaining queries return a grid's column names, its number of rows, the
 * records holding a value, and a count for each value.
 */
#include "database/gridqueries.h"

#include <QHash>
#include <algorithm>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "database/schema.h"

namespace qx::db {

// True also when the table was absent from the start; false when a delete fails or the table still
// exists after two deletes.
bool GridQueries::drop(const QString& table) {
    Catalogue& cat = db_.catalogue();
    // Twice at most: a grid table an older version left in the site file goes too.
    for (int i = 0; i < 2 && cat.tableExists(table); ++i)
        if (!cat.deleteTable(table)) return false;
    return !cat.tableExists(table);
}

bool GridQueries::build(const QString& grid, const QString& dataTable,
                        const std::vector<GridField>& fields, std::optional<int> subset) {
    // Dropping first lets build() be called again on an existing grid; the columns are then
    // recreated from the current field definitions.
    if (!drop(grid)) return false;
    Catalogue& cat = db_.catalogue();
    // The grid's columns take the type and size of the fields they show.
    QVector<FieldDef> defs;
    // A missing field sets ErrItemNotFound and stops build() before anything is created, so the
    // old grid is gone and no new one exists.
    const auto column = [&](const QString& table, const QString& field, const QString& name) {
        const std::optional<FieldDef> d = cat.field(table, field);
        if (!d) {
            db_.setError(ErrItemNotFound, QStringLiteral("Item not found in this collection."));
            return false;
        }
        defs << FieldDef::typed(name, d->type, d->size);
        return true;
    };
    // The first three columns, recordCounter, Unit and ID, keep their names and come from the data
    // table; the select loop below relies on this when it maps index i >= 3 to fields[i - 3].
    for (const QString& f : {schema::kRecordCounter, schema::kUnit, schema::kID})
        if (!column(dataTable, f, f)) return false;
    for (const GridField& f : fields)
        if (!column(f.table, f.field, f.column())) return false;
    // A view of the plot, never part of the site: kept outside the site file.
    if (!cat.createTable(grid, defs, {}, Catalogue::Storage::Scratch)) return false;

    const QString w = jetIdent(dataTable);
    QString into = QStringLiteral("INSERT INTO ") + jetIdent(grid) + QStringLiteral(" (");
    QString select = QStringLiteral(") SELECT ");
    for (int i = 0; i < defs.size(); ++i) {
        into += (i ? QStringLiteral(", ") : QString()) + jetIdent(defs[i].name);
        select += i ? QStringLiteral(", ") : QString();
        select += i < 3 ? w + QLatin1Char('.') + jetIdent(defs[i].name)
                        : jetIdent(fields[std::size_t(i - 3)].table) + QLatin1Char('.') +
                              jetIdent(fields[std::size_t(i - 3)].field);
    }
    // Each table joins once, however many of its fields are shown.
    QStringList tables;
    // With fields from A, A and B, tables becomes {A, B}, and the nesting gives "((w LEFT JOIN A
    // ON ...) LEFT JOIN B ON ...)". LEFT JOIN keeps every data row and leaves Null where a shown
    // table has no matching object.
    for (const GridField& f : fields)
        if (!tables.contains(f.table, Qt::CaseInsensitive)) tables << f.table;
    QString from = w;
    for (const QString& t : tables) {
        const QString q = jetIdent(t);
        from = QStringLiteral("(") + from + QStringLiteral(" LEFT JOIN ") + q +
               QStringLiteral(" ON ") + w + QStringLiteral(".Unit = ") + q +
               QStringLiteral(".Unit AND ") + w + QStringLiteral(".ID = ") + q +
               QStringLiteral(".ID)");
    }
    QString sql = into + select + QStringLiteral(" FROM ") + from;
    QVariantList params;
    if (subset) {
        sql += QStringLiteral(" WHERE ") + w + QStringLiteral(".[Subset Number] = ?");
        params << *subset;
    }
    // Saving the error first matters because drop() runs catalogue operations that may replace
    // lastError; the insert's error is then restored so the caller sees why the fill failed.
    if (db_.execute(sql, params)) return true;
    const Error e = db_.lastError();
    drop(grid);
    db_.setError(e.number, e.description);
    return false;
}

QStringList GridQueries::columns(const QString& table) {
    QStringList out;
    Statement s = db_.prepare(QStringLiteral("SELECT * FROM ") + quoteIdent(table) +
                              QStringLiteral(" LIMIT 0"));
    // LIMIT 0 fetches no rows; the column names come from the prepared statement alone.
    for (int i = 0; i < s.columnCount(); ++i) out << s.columnName(i);
    return out;
}

qint64 GridQueries::rowCount(const QString& table) {
    // A missing table counts as 0 rows instead of an engine error.
    if (!db_.catalogue().tableExists(table)) return 0;
    return db_.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + jetIdent(table)).toLongLong();
}

namespace {

// Text as NOCASE orders it: ASCII capitals folded to lower case, then byte order.
void appendFolded(std::string& out, const char* p, int n) {
    for (int i = 0; i < n; ++i) {
        const char c = p[i];
        out.push_back(c >= 'A' && c <= 'Z' ? char(c + 32) : c);
    }
}

}  // namespace

// Rows tie-break on rowid, so equal keys keep the table's physical order, matching the ORDER BY
// ..., rowid of the engine path.
std::optional<std::vector<GridRowKey>> GridQueries::orderedByTextColumns(const QString& table,
                                                                         const QStringList& columns,
                                                                         const QString& rcColumn) {
    // One scan, then a sort in memory on keys folded once: cheaper than the engine's sorter,
    // which folds both sides of every comparison.
    QString sql = QStringLiteral("SELECT rowid, ") +
                  (rcColumn.isEmpty() ? QStringLiteral("0") : quoteIdent(rcColumn));
    for (const QString& c : columns) sql += QStringLiteral(", ") + quoteIdent(c);
    sql += QStringLiteral(" FROM ") + quoteIdent(table);
    Statement s = db_.prepare(sql);
    // offset and length locate the row's sort key inside the shared arena, so each row stores no
    // separate string.
    struct Row {
        std::int64_t row;
        std::int32_t rc;
        std::uint32_t offset, length;
    };
    std::vector<Row> rows;
    std::string arena;
    const int n = int(columns.size());
    while (s.next()) {
        // With an empty rcColumn the query selects the constant 0, so rc is 0 for every row.
        Row r{s.intValue(0), std::int32_t(s.intValue(1)), std::uint32_t(arena.size()), 0};
        for (int c = 0; c < n; ++c) {
            // Null sorts before any text: marker 0 for Null, 1 before a value; 0 ends a value.
            if (s.isNull(2 + c)) {
                arena.push_back('\0');
                continue;
            }
            arena.push_back('\1');
            int bytes = 0;
            const char* p = s.utf8Value(2 + c, &bytes);
            appendFolded(arena, p, bytes);
            arena.push_back('\0');
        }
        r.length = std::uint32_t(arena.size() - r.offset);
        rows.push_back(r);
    }
    // Checked after the loop: a statement that failed to prepare produces no rows, and this turns
    // that case, or a failed step, into nullopt.
    if (!s.isValid() || !s.ok()) return std::nullopt;
    std::sort(rows.begin(), rows.end(), [&arena](const Row& a, const Row& b) {
        const int c = std::string_view(arena)
                          .substr(a.offset, a.length)
                          .compare(std::string_view(arena).substr(b.offset, b.length));
        return c != 0 ? c < 0 : a.row < b.row;
    });
    std::vector<GridRowKey> out;
    out.reserve(rows.size());
    for (const Row& r : rows) out.push_back({r.row, r.rc});
    return out;
}

std::optional<std::vector<GridRowKey>> GridQueries::orderedRows(
    const QString& table, const std::vector<std::pair<QString, bool>>& order,
    const QString& rcColumn) {
    // Ascending text columns of the NOCASE collation: sorted in memory.
    QStringList text;
    // The in-memory sort is used only if every ordering column is ascending, uses the NOCASE
    // collation and has a declared type containing CHAR. One other column sends the whole order to
    // the engine.
    for (const auto& [column, desc] : order) {
        const char* type = nullptr;
        const char* collation = nullptr;
        const QByteArray t = table.toUtf8(), c = column.toUtf8();
        // A null database name makes sqlite3_table_column_metadata search every attached database,
        // so grids in the scratch schema are found.
        if (desc ||
            sqlite3_table_column_metadata(db_.handle(), nullptr, t.constData(), c.constData(),
                                          &type, &collation, nullptr, nullptr,
                                          nullptr) != SQLITE_OK ||
            !collation || qstricmp(collation, "NOCASE") != 0 || !type ||
            !QByteArray(type).toUpper().contains("CHAR")) {
            text.clear();
            break;
        }
        text << column;
    }
    // An empty order also ends here with text empty, so the engine path then sorts by rowid alone.
    if (!text.isEmpty()) return orderedByTextColumns(table, text, rcColumn);
    std::vector<GridRowKey> out;
    QString sql = QStringLiteral("SELECT rowid, ") +
                  (rcColumn.isEmpty() ? QStringLiteral("0") : quoteIdent(rcColumn)) +
                  QStringLiteral(" FROM ") + quoteIdent(table);
    QStringList by;
    for (const auto& [column, desc] : order)
        by << quoteIdent(column) + (desc ? QStringLiteral(" DESC") : QString());
    by << QStringLiteral("rowid");  // a stable order among equal values
    sql += QStringLiteral(" ORDER BY ") + by.join(QStringLiteral(", "));
    Statement s = db_.prepare(sql);
    out.reserve(std::size_t(std::max<qint64>(0, rowCount(table))));
    while (s.next()) out.push_back({s.intValue(0), std::int32_t(s.intValue(1))});
    if (!s.isValid() || !s.ok()) return std::nullopt;
    return out;
}

// The result lists values in the order of keys, leaving out the leading rowid column. A key with
// no row gives an empty list, and a repeated key repeats its row.
std::optional<std::vector<QVariantList>> GridQueries::rows(const QString& table,
                                                           const std::vector<std::int64_t>& keys) {
    std::vector<QVariantList> out;
    if (keys.empty()) return out;
    QString in;
    // One placeholder per key, so the number of keys is limited by SQLite's maximum number of
    // bound parameters.
    for (std::size_t i = 0; i < keys.size(); ++i)
        in += i ? QStringLiteral(",?") : QStringLiteral("?");
    Statement s = db_.prepare(QStringLiteral("SELECT rowid, * FROM ") + quoteIdent(table) +
                              QStringLiteral(" WHERE rowid IN (") + in + QStringLiteral(")"));
    for (std::size_t i = 0; i < keys.size(); ++i) s.bindInt(int(i) + 1, keys[i]);
    QHash<std::int64_t, QVariantList> byKey;
    while (s.next()) {
        QVariantList row;
        for (int c = 1; c < s.columnCount(); ++c) row << s.value(c);
        byKey.insert(s.intValue(0), row);
    }
    if (!s.isValid() || !s.ok()) return std::nullopt;
    out.reserve(keys.size());
    for (std::int64_t k : keys) out.push_back(byKey.value(k));
    return out;
}

std::vector<std::int32_t> GridQueries::recordsWhere(const QString& table, const QString& column,
                                                    const QVariant& value) {
    std::vector<std::int32_t> out;
    // Returns the recordCounter of each row whose column equals value, bound as a parameter. A
    // failed query gives the rows collected before the failure, possibly none.
    db_.forEachRow(QStringLiteral("SELECT recordCounter FROM ") + jetIdent(table) +
                       QStringLiteral(" WHERE ") + jetIdent(column) + QStringLiteral(" = ?"),
                   {value}, [&](const Statement& s) {
                       out.push_back(std::int32_t(s.intValue(0)));
                       return true;
                   });
    return out;
}

std::vector<std::pair<QVariant, qint64>> GridQueries::valueCounts(const QString& table,
                                                                  const QString& column) {
    std::vector<std::pair<QVariant, qint64>> out;
    const QString c = jetIdent(column);
    // Returns one (value, count) pair per distinct value of the column, in the column's order;
    // rows where the column is Null form a single group.
    db_.forEachRow(QStringLiteral("SELECT ") + c + QStringLiteral(", COUNT(*) FROM ") +
                       jetIdent(table) + QStringLiteral(" GROUP BY ") + c +
                       QStringLiteral(" ORDER BY ") + c,
                   {}, [&](const Statement& s) {
                       out.emplace_back(s.value(0), s.intValue(1));
                       return true;
                   });
    return out;
}

}  // namespace qx::db
