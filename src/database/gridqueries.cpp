#include "database/gridqueries.h"

#include <QHash>
#include <algorithm>
#include <string>
#include <string_view>

#include <sqlite3.h>

#include "database/schema.h"

namespace qx::db {

bool GridQueries::drop(const QString& table) {
    if (!db_.catalogue().tableExists(table)) return true;
    return db_.execute(QStringLiteral("DROP TABLE ") + jetIdent(table));
}

bool GridQueries::build(const QString& grid, const QString& dataTable,
                        const std::vector<GridField>& fields, std::optional<int> subset) {
    drop(grid);
    const QString w = jetIdent(dataTable);
    QString select = QStringLiteral("SELECT ") + w + QStringLiteral(".recordCounter, ") + w +
                     QStringLiteral(".Unit, ") + w + QStringLiteral(".ID");
    // Each table joins once, however many of its fields are shown.
    QStringList tables;
    for (const GridField& f : fields) {
        select += QStringLiteral(", ") + jetIdent(f.table) + QLatin1Char('.') + jetIdent(f.field) +
                  QStringLiteral(" AS ") + jetIdent(f.column());
        if (!tables.contains(f.table, Qt::CaseInsensitive)) tables << f.table;
    }
    QString from = w;
    for (const QString& t : tables) {
        const QString q = jetIdent(t);
        from = QStringLiteral("(") + from + QStringLiteral(" LEFT JOIN ") + q +
               QStringLiteral(" ON ") + w + QStringLiteral(".Unit = ") + q +
               QStringLiteral(".Unit AND ") + w + QStringLiteral(".ID = ") + q +
               QStringLiteral(".ID)");
    }
    QString sql =
        select + QStringLiteral(" INTO ") + jetIdent(grid) + QStringLiteral(" FROM ") + from;
    QVariantList params;
    if (subset) {
        sql += QStringLiteral(" WHERE ") + w + QStringLiteral(".[Subset Number] = ?");
        params << *subset;
    }
    return db_.execute(sql, params);
}

QStringList GridQueries::columns(const QString& table) {
    QStringList out;
    Statement s = db_.prepare(QStringLiteral("SELECT * FROM ") + quoteIdent(table) +
                              QStringLiteral(" LIMIT 0"));
    for (int i = 0; i < s.columnCount(); ++i) out << s.columnName(i);
    return out;
}

qint64 GridQueries::rowCount(const QString& table) {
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
    struct Row {
        std::int64_t row;
        std::int32_t rc;
        std::uint32_t offset, length;
    };
    std::vector<Row> rows;
    std::string arena;
    const int n = int(columns.size());
    while (s.next()) {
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
    for (const auto& [column, desc] : order) {
        const char* type = nullptr;
        const char* collation = nullptr;
        const QByteArray t = table.toUtf8(), c = column.toUtf8();
        if (desc ||
            sqlite3_table_column_metadata(db_.handle(), "main", t.constData(), c.constData(), &type,
                                          &collation, nullptr, nullptr, nullptr) != SQLITE_OK ||
            !collation || qstricmp(collation, "NOCASE") != 0 || !type ||
            !QByteArray(type).toUpper().contains("CHAR")) {
            text.clear();
            break;
        }
        text << column;
    }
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

std::optional<std::vector<QVariantList>> GridQueries::rows(const QString& table,
                                                           const std::vector<std::int64_t>& keys) {
    std::vector<QVariantList> out;
    if (keys.empty()) return out;
    QString in;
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
