#include "database/plotqueries.h"

#include "database/schema.h"
#include "database/transaction.h"

#include <sqlite3.h>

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

bool PlotTableQueries::keysOf(const QString& table, std::vector<Key>& out) {
    return db_.forEachRow(keyQuery(table), {}, [&](const Statement& s) {
        if (!s.isNull(0))
            out.push_back({std::int32_t(s.intValue(0)), s.textValue(1), s.textValue(2)});
        return true;
    });
}

CoordinateOutcome PlotTableQueries::writeShotCoordinates(
    const QString& table,
    const std::function<std::optional<ShotPosition>(std::int32_t rc)>& positionOf,
    Progress& progress) {
    CoordinateOutcome r;
    std::vector<Key> keys;
    if (!keysOf(table, keys)) {
        r.error = db_.lastError();
        return r;
    }
    Transaction tx(db_);
    if (!tx.ok()) {
        r.error = db_.lastError();
        return r;
    }
    Statement up = db_.prepareJet(
        QStringLiteral("UPDATE XYZ SET X = ?, Y = ?, Z = ? WHERE Unit = ? AND ID = ? AND "
                       "Suffix = ?"));
    if (!up.isValid()) {
        r.error = db_.lastError();
        return r;
    }
    progress.begin(QStringLiteral("Write Record"), qint64(keys.size()));
    qint64 done = 0;
    for (const Key& k : keys) {
        ++done;
        if ((done & 1023) == 0 && !progress.step(done)) {
            r.error = {ErrCancelled, QStringLiteral("Cancelled")};
            progress.end();
            return r;  // rolled back
        }
        const std::optional<ShotPosition> p = positionOf(k.rc);
        if (!p) continue;
        up.reset();
        up.bindDouble(1, p->x);
        up.bindDouble(2, p->y);
        up.bindDouble(3, p->z);
        up.bindText(4, k.unit);
        up.bindText(5, k.id);
        up.bindInt(6, p->suffix);
        if (!up.exec()) {
            r.error = up.lastError();
            progress.end();
            return r;  // rolled back
        }
        r.rows += sqlite3_changes(db_.handle());
    }
    progress.end();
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
