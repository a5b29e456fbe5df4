#include "database/plotqueries.h"

#include "database/schema.h"
#include "database/transaction.h"

#include <algorithm>
#include <cmath>

namespace qx::db {

namespace {

QString keyQuery(const QString& table) {
    return QStringLiteral("SELECT recordCounter, Unit, ID FROM ") + jetIdent(table) +
           QStringLiteral(" ORDER BY recordCounter");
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

bool PlotTableQueries::keysOf(const QString& table, std::vector<Key>& out) {
    return db_.forEachRow(keyQuery(table), {}, [&](const Statement& s) {
        if (!s.isNull(0))
            out.push_back({std::int32_t(s.intValue(0)), s.textValue(1), s.textValue(2)});
        return true;
    });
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
    // The XYZ row of each plotted shot in one join through XYZ's key index (XYZ on the left
    // so its column collation, and with it the index, serves the comparison).
    Statement join = db_.prepare(
        QStringLiteral("SELECT w.recordCounter, w.Suffix, x.rowid FROM %1 AS w INNER JOIN %2 "
                       "AS x ON x.Unit = w.Unit AND x.ID = w.ID AND x.Suffix = w.Suffix")
            .arg(quoteIdent(db_.catalogue().tableName(table)), quoteIdent(xyz)));
    if (!join.isValid()) {
        error = db_.lastError();
        return false;
    }
    while (join.next()) {
        if (join.isNull(0)) continue;
        const std::optional<ShotPosition> p = positionOf(std::int32_t(join.intValue(0)));
        if (!p || p->suffix != join.intValue(1)) continue;
        out.push_back({join.intValue(2), p->x, p->y, p->z});
    }
    if (!join.ok()) {
        error = join.lastError();
        return false;
    }
    // Rows written in file order: each page of XYZ is visited once.
    std::sort(out.begin(), out.end(),
              [](const RowTarget& a, const RowTarget& b) { return a.rowid < b.rowid; });
    return true;
}

bool PlotTableQueries::writeRows(const std::vector<RowTarget>& targets, Progress& progress,
                                 CoordinateOutcome& r) {
    const QString xyz = db_.catalogue().tableName(schema::kXYZ);
    bool single[3];
    const char* names[3] = {"X", "Y", "Z"};
    for (int i = 0; i < 3; ++i) {
        const std::optional<FieldDef> f = db_.catalogue().field(xyz, QLatin1String(names[i]));
        single[i] = f && f->type == TypeSingle;
    }
    Statement up = db_.prepare(
        QStringLiteral("UPDATE %1 SET X = ?, Y = ?, Z = ? WHERE rowid = ?").arg(quoteIdent(xyz)));
    if (!up.isValid()) {
        r.error = db_.lastError();
        return false;
    }
    progress.begin(QStringLiteral("Write Record"), qint64(targets.size()));
    qint64 done = 0;
    for (const RowTarget& t : targets) {
        ++done;
        if ((done & 1023) == 0 && !progress.step(done)) {
            r.error = {ErrCancelled, QStringLiteral("Cancelled")};
            progress.end();
            return false;
        }
        const double v[3] = {t.x, t.y, t.z};
        up.reset();
        for (int i = 0; i < 3; ++i) {
            // The checks a Single field makes on every other write.
            if (!std::isfinite(v[i]) || (single[i] && std::fabs(v[i]) > 3.402823466e38)) {
                r.error = {ErrOverflow, QStringLiteral("Overflow")};
                progress.end();
                return false;
            }
            up.bindDouble(i + 1, single[i] ? singleValue(v[i]) : v[i]);
        }
        up.bindInt(4, t.rowid);
        if (!up.exec()) {
            r.error = up.lastError();
            progress.end();
            return false;
        }
        ++r.rows;
    }
    progress.end();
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
    // Indexes on the coordinates would be updated row by row (three random insertions per
    // shot); for a large write they are dropped and built again inside the transaction.
    QVector<IndexDef> rebuilt;
    if (targets.size() >= rebuildIndexesFrom) {
        for (const IndexDef& ix : db_.catalogue().indexes(schema::kXYZ)) {
            if (ix.primary) continue;
            bool coordinate = false;
            for (const QString& f : ix.fields.split(QLatin1Char(';'))) {
                const QString name = f.startsWith(QLatin1Char('-')) ? f.mid(1) : f;
                for (const char* c : {"x", "y", "z"})
                    coordinate =
                        coordinate || name.compare(QLatin1String(c), Qt::CaseInsensitive) == 0;
            }
            if (!coordinate) continue;
            if (!db_.catalogue().deleteIndex(schema::kXYZ, ix.name)) {
                r.error = db_.lastError();
                return r;  // rolled back
            }
            rebuilt.push_back(ix);
        }
    }
    if (!writeRows(targets, progress, r)) return r;  // rolled back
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
    std::vector<Key> keys;
    if (!keysOf(table, keys)) {
        r.error = db_.lastError();
        return r;
    }
    Statement get = db_.prepareJet(
        QStringLiteral("SELECT X, Y, Z FROM XYZ WHERE Unit = ? AND ID = ? AND Suffix = ?"));
    if (!get.isValid()) {
        r.error = db_.lastError();
        return r;
    }
    struct Found {
        std::int32_t rc;
        double x, y, z;
    };
    std::vector<Found> found;
    found.reserve(keys.size());
    progress.begin(QStringLiteral("Write Record"), qint64(keys.size()));
    qint64 done = 0;
    for (const Key& k : keys) {
        ++done;
        if ((done & 1023) == 0 && !progress.step(done)) {
            r.error = {ErrCancelled, QStringLiteral("Cancelled")};
            progress.end();
            return r;
        }
        const std::optional<std::int32_t> suffix = suffixOf(k.rc);
        if (!suffix) continue;
        get.reset();
        get.bindText(1, k.unit);
        get.bindText(2, k.id);
        get.bindInt(3, *suffix);
        if (get.next()) {
            if (!get.isNull(0) && !get.isNull(1) && !get.isNull(2))
                found.push_back({k.rc, get.doubleValue(0), get.doubleValue(1), get.doubleValue(2)});
        } else if (!get.ok()) {
            r.error = get.lastError();
            progress.end();
            return r;
        }
    }
    progress.end();
    for (const Found& f : found) apply(f.rc, f.x, f.y, f.z);
    r.rows = qint64(found.size());
    r.ok = true;
    return r;
}

}  // namespace qx::db
