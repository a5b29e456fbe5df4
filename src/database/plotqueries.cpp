#include "database/plotqueries.h"

#include "database/schema.h"
#include "database/transaction.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <sqlite3.h>

namespace qx::db {

namespace {

QString keyQuery(const QString& table) {
    return QStringLiteral("SELECT recordCounter, Unit, ID FROM ") + jetIdent(table) +
           QStringLiteral(" ORDER BY recordCounter");
}

// Appends the Unit and ID of a row as NOCASE compares them: ASCII letters upper-cased, the
// two separated by a byte no text column holds.
void appendFoldedKey(std::string& out, const Statement& s, int unitColumn, int idColumn) {
    for (int c : {unitColumn, idColumn}) {
        int n = 0;
        const char* p = s.utf8Value(c, &n);
        for (int i = 0; i < n; ++i) {
            const char ch = p[i];
            out.push_back(ch >= 'a' && ch <= 'z' ? char(ch - 32) : ch);
        }
        if (c == unitColumn) out.push_back('\0');
    }
}

std::uint64_t keyHash(const char* p, std::size_t n, std::int64_t suffix) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    for (std::size_t i = 0; i < n; ++i) h = (h ^ std::uint8_t(p[i])) * 1099511628211ull;
    h = (h ^ std::uint64_t(suffix)) * 1099511628211ull;
    return h ^ (h >> 29);
}

}  // namespace

std::vector<std::pair<std::int32_t, std::pair<QString, QString>>> PlotTableQueries::unitIdsOf(
    const QString& table, const std::vector<std::int32_t>& wanted) {
    std::vector<std::pair<std::int32_t, std::pair<QString, QString>>> out;
    if (wanted.empty()) return out;
    out.reserve(wanted.size());
    std::size_t next = 0;
    // One ordered walk from the first wanted counter, merged with the wanted list.
    db_.forEachRow(QStringLiteral("SELECT recordCounter, Unit, ID FROM ") + jetIdent(table) +
                       QStringLiteral(" WHERE recordCounter >= ? ORDER BY recordCounter"),
                   {wanted.front()}, [&](const Statement& s) {
                       if (s.isNull(0)) return true;
                       const auto rc = std::int32_t(s.intValue(0));
                       while (next < wanted.size() && wanted[next] < rc) ++next;
                       if (next == wanted.size()) return false;
                       if (wanted[next] == rc)
                           out.emplace_back(rc, std::make_pair(s.textValue(1), s.textValue(2)));
                       return true;
                   });
    return out;
}

bool PlotTableQueries::forEachUnitId(
    const QString& table,
    const std::function<bool(std::int32_t, std::string_view, std::string_view)>& visit) {
    std::string unit;  // a column's text may not outlive the next column read
    return db_.forEachRow(keyQuery(table), {}, [&](const Statement& s) {
        if (s.isNull(0)) return true;
        int nu = 0, ni = 0;
        const char* u = s.utf8Value(1, &nu);
        unit.assign(u ? u : "", std::size_t(u ? nu : 0));
        const char* i = s.utf8Value(2, &ni);
        return visit(std::int32_t(s.intValue(0)), unit,
                     std::string_view(i ? i : "", std::size_t(i ? ni : 0)));
    });
}

bool PlotTableQueries::joinXyz(
    const QString& table,
    const std::function<std::optional<ShotPosition>(std::int32_t rc)>& positionOf, bool sameSuffix,
    const std::function<bool(std::size_t, const JoinEntry&, const Statement&)>& matched,
    Progress* progress, Error& error) {
    const QString xyz = db_.catalogue().tableName(schema::kXYZ);
    if (xyz.isEmpty()) {
        error = db_.lastError();
        return false;
    }
    // The plotted shots keyed as XYZ's text columns compare them (NOCASE: ASCII letters
    // folded), then one pass over XYZ in file order finds each shot's row. A hash join: an
    // index lookup per shot costs more than reading the whole table once.
    std::string arena;
    std::vector<JoinEntry> entries;
    {
        Statement plot =
            db_.prepare(QStringLiteral("SELECT recordCounter, Unit, ID, Suffix FROM %1")
                            .arg(quoteIdent(db_.catalogue().tableName(table))));
        if (!plot.isValid()) {
            error = db_.lastError();
            return false;
        }
        while (plot.next()) {
            if (plot.isNull(0) || plot.isNull(1) || plot.isNull(2)) continue;
            const auto rc = std::int32_t(plot.intValue(0));
            const std::optional<ShotPosition> p = positionOf(rc);
            if (!p || (sameSuffix && (plot.isNull(3) || p->suffix != plot.intValue(3)))) continue;
            JoinEntry e;
            e.rc = rc;
            e.offset = arena.size();
            appendFoldedKey(arena, plot, 1, 2);
            e.length = std::uint32_t(arena.size() - e.offset);
            e.suffix = p->suffix;
            e.hash = keyHash(arena.data() + e.offset, e.length, e.suffix);
            e.pos = *p;
            entries.push_back(e);
        }
        if (!plot.ok()) {
            error = plot.lastError();
            return false;
        }
    }
    if (entries.empty()) return true;
    std::size_t slotCount = 16;
    while (slotCount < entries.size() * 2) slotCount *= 2;
    const std::size_t mask = slotCount - 1;
    std::vector<std::int32_t> slots(slotCount, -1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        std::size_t k = std::size_t(entries[i].hash) & mask;
        while (slots[k] >= 0) k = (k + 1) & mask;
        slots[k] = std::int32_t(i);
    }
    Statement scan = db_.prepare(
        QStringLiteral("SELECT rowid, Unit, ID, Suffix, X, Y, Z FROM %1").arg(quoteIdent(xyz)));
    if (!scan.isValid()) {
        error = db_.lastError();
        return false;
    }
    if (progress) progress->begin(QStringLiteral("Write Record"), 0);
    std::string key;
    qint64 rows = 0;
    while (scan.next()) {
        if (progress && (++rows & 4095) == 0 && !progress->step(rows)) {
            error = {ErrCancelled, QStringLiteral("Cancelled")};
            progress->end();
            return false;
        }
        if (scan.isNull(1) || scan.isNull(2) || scan.isNull(3)) continue;
        key.clear();
        appendFoldedKey(key, scan, 1, 2);
        const std::int64_t suffix = scan.intValue(3);
        const std::uint64_t h = keyHash(key.data(), key.size(), suffix);
        for (std::size_t k = std::size_t(h) & mask; slots[k] >= 0; k = (k + 1) & mask) {
            const auto i = std::size_t(slots[k]);
            const JoinEntry& e = entries[i];
            if (e.hash != h || e.suffix != suffix || e.length != key.size() ||
                arena.compare(e.offset, e.length, key) != 0)
                continue;
            if (!matched(i, e, scan)) {
                if (progress) progress->end();
                return false;
            }
        }
    }
    if (progress) progress->end();
    if (!scan.ok()) {
        error = scan.lastError();
        return false;
    }
    return true;
}

bool PlotTableQueries::rowTargets(
    const QString& table,
    const std::function<std::optional<ShotPosition>(std::int32_t rc)>& positionOf,
    std::vector<RowTarget>& out, Error& error) {
    const QString xyz = db_.catalogue().tableName(schema::kXYZ);
    if (xyz.isEmpty()) {
        error = db_.lastError();
        return false;
    }
    bool single[3];
    const char* names[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        const std::optional<FieldDef> f = db_.catalogue().field(xyz, QLatin1String(names[i]));
        single[i] = f && f->type == TypeSingle;
    }
    const bool joined = joinXyz(
        table, positionOf, true,
        [&](std::size_t, const JoinEntry& e, const Statement& scan) {
            double v[3] = {e.pos.x, e.pos.y, e.pos.z};
            unsigned changed = 0;
            for (int i = 0; i < 3; ++i) {
                // The checks a Single field makes on every other write.
                if (!std::isfinite(v[i]) || (single[i] && std::fabs(v[i]) > 3.402823466e38)) {
                    error = {ErrOverflow, QStringLiteral("Overflow")};
                    return false;
                }
                if (single[i]) v[i] = singleValue(v[i]);
                if (scan.isNull(4 + i) || scan.doubleValue(4 + i) != v[i]) changed |= 1u << i;
            }
            out.push_back({scan.intValue(0), v[0], v[1], v[2], changed});
            return true;
        },
        nullptr, error);
    if (!joined) return false;
    // Rows written in file order: each page of XYZ is visited once.
    std::sort(out.begin(), out.end(),
              [](const RowTarget& a, const RowTarget& b) { return a.rowid < b.rowid; });
    return true;
}

namespace {

// The coordinates an UPDATE takes from the targets, one statement for all rows:
// target(rowid, axis) is the new value of X, Y or Z (axis 0..2) of a row, and
// target(rowid, -1) whether the row moves. SQLite visits the rows in rowid order, the order
// of the targets, so the lookup is a cursor that falls back on a binary search.
struct TargetLookup {
    const std::vector<PlotTableQueries::RowTarget>* targets;
    std::size_t cursor = 0;
    Progress* progress;
    qint64 calls = 0;
    bool cancelled = false;
};

void targetFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* l = static_cast<TargetLookup*>(sqlite3_user_data(ctx));
    const auto& t = *l->targets;
    const std::int64_t rowid = sqlite3_value_int64(argv[0]);
    const int axis = sqlite3_value_int(argv[1]);
    if (axis < 0 && (++l->calls & 1023) == 0 && !l->progress->step(qint64(l->cursor))) {
        l->cancelled = true;
        sqlite3_result_error(ctx, "Cancelled", -1);
        return;
    }
    if (l->cursor >= t.size() || t[l->cursor].rowid != rowid) {
        const auto it = std::lower_bound(
            t.begin(), t.end(), rowid,
            [](const PlotTableQueries::RowTarget& a, std::int64_t r) { return a.rowid < r; });
        if (it == t.end() || it->rowid != rowid) {
            sqlite3_result_null(ctx);
            return;
        }
        l->cursor = std::size_t(it - t.begin());
    }
    const PlotTableQueries::RowTarget& r = t[l->cursor];
    if (axis < 0) {
        sqlite3_result_int(ctx, r.changed != 0);
    } else {
        sqlite3_result_double(ctx, axis == 0 ? r.x : axis == 1 ? r.y : r.z);
    }
}

}  // namespace

bool PlotTableQueries::writeRows(const std::vector<RowTarget>& targets, unsigned columns,
                                 Progress& progress, CoordinateOutcome& r) {
    const QString xyz = db_.catalogue().tableName(schema::kXYZ);
    const char* names[3] = {"X", "Y", "Z"};
    QStringList set;
    for (int i = 0; i < 3; ++i)
        if (columns & (1u << i))
            set << QStringLiteral("%1 = qx_target(rowid, %2)").arg(QLatin1String(names[i])).arg(i);
    progress.begin(QStringLiteral("Write Record"), qint64(targets.size()));
    if (set.isEmpty() || targets.empty()) {
        r.rows = qint64(targets.size());
        progress.end();
        return true;
    }
    TargetLookup lookup{&targets, 0, &progress};
    sqlite3* h = db_.handle();
    // Registered for this statement only; the connection's other statements never see it.
    if (sqlite3_create_function_v2(h, "qx_target", 2, SQLITE_UTF8, &lookup, targetFunction, nullptr,
                                   nullptr, nullptr) != SQLITE_OK) {
        r.error = {ErrEngine, QString::fromUtf8(sqlite3_errmsg(h))};
        progress.end();
        return false;
    }
    struct Unregister {
        sqlite3* h;
        ~Unregister() {
            sqlite3_create_function_v2(h, "qx_target", 2, SQLITE_UTF8, nullptr, nullptr, nullptr,
                                       nullptr, nullptr);
        }
    } unregister{h};
    Statement up = db_.prepare(
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid BETWEEN ? AND ? AND qx_target(rowid, -1)")
            .arg(quoteIdent(xyz), set.join(QStringLiteral(", "))));
    if (!up.isValid()) {
        r.error = db_.lastError();
        progress.end();
        return false;
    }
    up.bindInt(1, targets.front().rowid);
    up.bindInt(2, targets.back().rowid);
    const bool ok = up.exec();
    progress.end();
    if (lookup.cancelled) {
        r.error = {ErrCancelled, QStringLiteral("Cancelled")};
        return false;
    }
    if (!ok) {
        r.error = up.lastError();
        return false;
    }
    r.rows = qint64(targets.size());
    return true;
}

CoordinateOutcome PlotTableQueries::writeShotCoordinates(
    const QString& table,
    const std::function<std::optional<ShotPosition>(std::int32_t rc)>& positionOf,
    Progress& progress) {
    CoordinateOutcome r;
    // The rows are found inside the transaction, so no other writer moves them meanwhile.
    Transaction tx(db_);
    if (!tx.ok()) {
        r.error = db_.lastError();
        return r;
    }
    std::vector<RowTarget> targets;
    if (!rowTargets(table, positionOf, targets, r.error)) return r;  // rolled back
    // Only the coordinates that moved are written: a shift along one axis leaves the other
    // two columns, and their indexes, untouched.
    unsigned columns = 0;
    std::size_t changedRows = 0;
    for (const RowTarget& t : targets) {
        columns |= t.changed;
        changedRows += t.changed != 0;
    }
    // Indexes on the coordinates would be updated row by row (a random deletion and insertion
    // per shot); for a large write they are dropped and built again inside the transaction.
    QVector<IndexDef> rebuilt;
    if (changedRows >= rebuildIndexesFrom) {
        for (const IndexDef& ix : db_.catalogue().indexes(schema::kXYZ)) {
            if (ix.primary) continue;
            bool coordinate = false;
            for (const QString& f : ix.fields.split(QLatin1Char(';'))) {
                const QString name = f.startsWith(QLatin1Char('-')) ? f.mid(1) : f;
                const char* axes[3] = {"x", "y", "z"};
                for (int i = 0; i < 3; ++i)
                    coordinate = coordinate ||
                                 ((columns & (1u << i)) &&
                                  name.compare(QLatin1String(axes[i]), Qt::CaseInsensitive) == 0);
            }
            if (!coordinate) continue;
            if (!db_.catalogue().deleteIndex(schema::kXYZ, ix.name)) {
                r.error = db_.lastError();
                return r;  // rolled back
            }
            rebuilt.push_back(ix);
        }
    }
    if (!writeRows(targets, columns, progress, r)) return r;  // rolled back
    for (const IndexDef& ix : rebuilt)
        if (!db_.catalogue().createIndex(schema::kXYZ, ix)) {
            r.error = db_.lastError();
            r.rows = 0;
            return r;  // rolled back
        }
    if (!tx.commit()) {
        r.error = db_.lastError();
        r.rows = 0;
        return r;
    }
    r.ok = true;
    return r;
}

CoordinateOutcome PlotTableQueries::readShotCoordinates(
    const QString& table,
    const std::function<std::optional<std::int32_t>(std::int32_t rc)>& suffixOf,
    const std::function<void(std::int32_t rc, double x, double y, double z)>& apply,
    Progress& progress) {
    CoordinateOutcome r;
    struct Found {
        std::int32_t rc;
        double x, y, z;
    };
    std::vector<Found> found;
    // A shot takes its first XYZ row in file order, as a seek on the key index would; a row
    // with a coordinate missing leaves the shot as it is.
    std::vector<bool> seen;
    const bool joined = joinXyz(
        table,
        [&suffixOf](std::int32_t rc) -> std::optional<ShotPosition> {
            const std::optional<std::int32_t> s = suffixOf(rc);
            if (!s) return std::nullopt;
            return ShotPosition{*s, 0, 0, 0};
        },
        false,
        [&](std::size_t i, const JoinEntry& e, const Statement& scan) {
            if (seen.size() <= i) seen.resize(std::max(i + 1, seen.size() * 2));
            if (seen[i]) return true;
            seen[i] = true;
            if (!scan.isNull(4) && !scan.isNull(5) && !scan.isNull(6))
                found.push_back(
                    {e.rc, scan.doubleValue(4), scan.doubleValue(5), scan.doubleValue(6)});
            return true;
        },
        &progress, r.error);
    if (!joined) return r;
    // Applied in record-counter order, as the shots were read before.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b) { return a.rc < b.rc; });
    for (const Found& f : found) apply(f.rc, f.x, f.y, f.z);
    r.rows = qint64(found.size());
    r.ok = true;
    return r;
}

}  // namespace qx::db
