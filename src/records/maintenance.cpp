/*
 * Carries out the global change and the level changes as parameterised UPDATE statements run
 * inside one database transaction, with count and preview functions the caller can run first over
 * the same conditions. UndoStore works beside them. start() makes an empty scratch copy table
 * before the transaction. capture() copies each matched row's current values by rowid just before
 * the UPDATE over the same condition. finish() keeps or drops that copy once the transaction has
 * ended. undo() writes the held copy back through correlated sub-selects and then drops it, so
 * only the latest committed change can be undone, and only once.
 */
#include "records/maintenance.h"

#include "database/coretables.h"

namespace qx::rec {

using db::jetIdent;

namespace {

// Case-insensitive, so "UNIT" or "Id" count as key fields too.
bool isKeyField(const QString& name) {
    return name.compare(QLatin1String("unit"), Qt::CaseInsensitive) == 0 ||
           name.compare(QLatin1String("id"), Qt::CaseInsensitive) == 0;
}

// Text, memo and char are the only types a global change or its field list accepts.
bool isText(int type) {
    return type == db::TypeText || type == db::TypeMemo || type == db::TypeChar;
}

// "[T].[F] IN (?, ...)" for values[from, from + n), plus the plotted restriction.
QString changeCondition(const GlobalChange& c, int from, int n, QVariantList* params) {
    const QString T = jetIdent(c.table);
    QString s = T + QLatin1Char('.') + jetIdent(c.field) + QStringLiteral(" IN (");
    // Example: values {"a","b","c"} with from 1 and n 2 give "… IN (?, ?)" and append "b", "c" to
    // params, in the same order as the placeholders.
    for (int i = 0; i < n; ++i) {
        if (i) s += QStringLiteral(", ");
        s += QLatin1Char('?');
        *params << c.values[from + i];
    }
    s += QLatin1Char(')');
    // With a plot table, only rows whose Unit and ID pair has a row in that table match.
    if (!c.plotTable.isEmpty()) {
        const QString P = jetIdent(c.plotTable);
        s += QStringLiteral(" AND EXISTS (SELECT * FROM ") + P + QStringLiteral(" WHERE ") + P +
             QStringLiteral(".Unit = ") + T + QStringLiteral(".Unit AND ") + P +
             QStringLiteral(".ID = ") + T + QStringLiteral(".ID)");
    }
    return s;
}

// The same EXISTS restriction used on its own by the level changes: a row of `table` matches when
// the plotfile table holds its Unit and ID.
QString objectsOf(const QString& table, const QString& plotfile) {
    const QString T = jetIdent(table), P = jetIdent(plotfile);
    return QStringLiteral("EXISTS (SELECT * FROM ") + P + QStringLiteral(" WHERE ") + P +
           QStringLiteral(".Unit = ") + T + QStringLiteral(".Unit AND ") + P +
           QStringLiteral(".ID = ") + T + QStringLiteral(".ID)");
}

// After a change's transaction ended: the undo record kept or dropped, the result settled.
ChangeResult finishChange(db::Database& db, UndoStore* undo, bool ok, ChangeResult& r) {
    // The undo record is settled first. On failure, counts gathered before the failing statement
    // are zeroed because nothing was committed, and ok stays false.
    if (undo) undo->finish(db, ok);
    if (!ok) {
        r.rows = 0;
        r.statements = 0;
        db.catalogue().refresh();
        return r;
    }
    r.ok = true;
    return r;
}

template <typename F>
void forChunks(int count, F&& f) {
    // Example: count 95 gives calls (0,40), (40,40), (80,15); count 0 gives none. A false from f
    // ends the loop, so later chunks never run.
    for (int from = 0; from < count; from += kValuesPerStatement)
        if (!f(from, std::min(kValuesPerStatement, count - from))) return;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Undo

namespace {

void dropScratch(db::Database& db, const QString& table) {
    // An empty name, a closed database or an absent table make this a no-op, so it can be called
    // on an empty Record.
    if (!table.isEmpty() && db.isOpen() && db.catalogue().tableExists(table))
        db.catalogue().deleteTable(table);
}

}  // namespace

bool UndoStore::available(db::Database& db) {
    // The catalogue is refreshed first so tables dropped since the last read are seen. The changed
    // table must still exist as well as the store.
    if (held_.store.isEmpty() || !db.isOpen()) return false;
    db.catalogue().refresh();
    return db.catalogue().tableExists(held_.store) && db.catalogue().tableExists(held_.table);
}

void UndoStore::clear(db::Database& db) {
    // Only the held record is dropped; a pending one is left for finish().
    dropScratch(db, held_.store);
    held_ = {};
    description_.clear();
}

bool UndoStore::start(db::Database& db, const QString& table, const QStringList& fields,
                      const QString& description) {
    auto& cat = db.catalogue();
    // A pending record left by a start() without a matching finish() is dropped before a new one
    // begins.
    dropScratch(db, pending_.store);
    pending_ = {};
    // Two names taken in turn: the held record stays until the new one is committed.
    const QString store = held_.store == QStringLiteral("$$MaintenanceUndoA$$")
                              ? QStringLiteral("$$MaintenanceUndoB$$")
                              : QStringLiteral("$$MaintenanceUndoA$$");
    // Example: held store A gives new store B; held B, or none, gives A. Any leftover table of
    // that name is dropped before creation.
    dropScratch(db, store);
    // rid is the table's own key (the rowid), so the copy needs no second index.
    QVector<db::FieldDef> defs{db::FieldDef::counter(QStringLiteral("rid"))};
    for (const QString& f : fields) {
        const auto d = cat.field(table, f);
        // The first unknown field sets ErrItemNotFound and returns with pending_ still empty, so a
        // later finish() does nothing.
        if (!d) {
            db.setError(db::ErrItemNotFound, QStringLiteral("Item not found in this collection."));
            return false;
        }
        // The old value as the field held it: same type and size, nothing enforced.
        defs << db::FieldDef::typed(d->name, d->type, d->size);
    }
    // pending_ is filled only after the table exists, so a failed create leaves nothing pending.
    if (!cat.createTable(store, defs, {}, db::Catalogue::Storage::Scratch)) return false;
    pending_ = {store, table, fields, description};
    return true;
}

bool UndoStore::capture(db::Database& db, const QString& where, const QVariantList& params,
                        bool skipHeld) {
    // For field Colour this builds "INSERT INTO U (rid, Colour) SELECT T.rowid AS rid, T.Colour
    // FROM T WHERE (cond)". It must run before the UPDATE over the same condition and params so it
    // copies the old values.
    const QString U = jetIdent(pending_.store), T = jetIdent(pending_.table);
    QString cols = QStringLiteral("rid"), vals = T + QStringLiteral(".rowid AS rid");
    for (const QString& f : pending_.fields) {
        cols += QStringLiteral(", ") + jetIdent(f);
        vals += QStringLiteral(", ") + T + QLatin1Char('.') + jetIdent(f);
    }
    QString sql = QStringLiteral("INSERT INTO ") + U + QStringLiteral(" (") + cols +
                  QStringLiteral(") SELECT ") + vals + QStringLiteral(" FROM ") + T +
                  QStringLiteral(" WHERE (") + where + QLatin1Char(')');
    // The NOT IN over rids already copied keeps a row matched again at its first, pre-change value
    // and stores no rid twice.
    if (skipHeld)
        sql += QStringLiteral(" AND ") + T + QStringLiteral(".rowid NOT IN (SELECT rid FROM ") + U +
               QLatin1Char(')');
    return db.execute(sql, params);
}

void UndoStore::finish(db::Database& db, bool committed) {
    // With nothing pending (no start, or a failed one) the held record is left alone.
    if (pending_.store.isEmpty()) return;
    if (committed) {
        // The previous held store is dropped only on commit, so a rolled-back change leaves the
        // earlier undo available.
        dropScratch(db, held_.store);
        held_ = pending_;
        description_ = held_.description;
    } else {
        dropScratch(db, pending_.store);
    }
    pending_ = {};
    db.catalogue().refresh();
}

bool UndoStore::undo(db::Database& db, qint64* rows) {
    // Every failure path reports 0 rows.
    if (rows) *rows = 0;
    if (!available(db)) {
        db.setError(db::ErrItemNotFound, QStringLiteral("There is nothing to undo."));
        return false;
    }
    const QString U = jetIdent(held_.store), T = jetIdent(held_.table);
    // One correlated look-up per field through the key rid.
    QString set;
    // For field Colour: "T.Colour = (SELECT u.Colour FROM U AS u WHERE u.rid = T.rowid)". rid is
    // the store's key, so each look-up finds at most one row.
    for (const QString& f : held_.fields) {
        if (!set.isEmpty()) set += QStringLiteral(", ");
        set += T + QLatin1Char('.') + jetIdent(f) + QStringLiteral(" = (SELECT u.") + jetIdent(f) +
               QStringLiteral(" FROM ") + U + QStringLiteral(" AS u WHERE u.rid = ") + T +
               QStringLiteral(".rowid)");
    }
    {
        db::Transaction tx(db);
        // The WHERE limits the write to captured rowids, so untouched rows keep their values. A
        // failed begin, statement or commit returns before clear(), so the held record survives.
        if (!tx.ok() ||
            !db.execute(QStringLiteral("UPDATE ") + T + QStringLiteral(" SET ") + set +
                        QStringLiteral(" WHERE ") + T +
                        QStringLiteral(".rowid IN (SELECT rid FROM ") + U + QLatin1Char(')')))
            return false;
        if (rows) *rows = db.rowsAffected();
        if (!tx.commit()) return false;
    }
    // Dropping only after the commit makes undo one-shot: available() is false afterwards.
    clear(db);
    return true;
}

// ---------------------------------------------------------------------------------------
// Global change

QVector<TextField> changeableFields(db::Database& db, const QString& table) {
    QVector<TextField> out;
    for (const db::FieldDef& f : db.catalogue().fields(table))
        if (isText(f.type) && !isKeyField(f.name))
            out.push_back({f.name, f.type == db::TypeMemo ? 0 : f.size});
    return out;
}

QString checkGlobalChange(db::Database& db, const GlobalChange& c) {
    auto& cat = db.catalogue();
    // Checks run in this order and the first failure's message is returned. The key test uses the
    // catalogue's declared name, not the name as given.
    if (!cat.tableExists(c.table)) return QStringLiteral("No table named ") + c.table;
    const auto f = cat.field(c.table, c.field);
    if (!f) return QStringLiteral("No field named ") + c.field + QStringLiteral(" in ") + c.table;
    if (isKeyField(f->name))
        return QStringLiteral("Unit and ID cannot be changed by a global change.");
    if (!isText(f->type))
        return QStringLiteral("Only text fields can be changed by a global change.");
    if (c.values.isEmpty()) return QStringLiteral("No values selected");
    // Memo or size 0 skips the length test. Example: size 10 with an 11-character new value is
    // refused.
    if (f->type != db::TypeMemo && f->size > 0 && c.newValue.size() > f->size)
        return QStringLiteral("The new value exceeds the field size %1.").arg(f->size);
    if (!c.plotTable.isEmpty() && (!db::FieldExists(db, c.plotTable, QStringLiteral("Unit")) ||
                                   !db::FieldExists(db, c.plotTable, QStringLiteral("ID"))))
        return QStringLiteral("The plotted objects (") + c.plotTable +
               QStringLiteral(") cannot be read.");
    return {};
}

qint64 countGlobalChange(db::Database& db, const GlobalChange& c) {
    qint64 total = 0;
    bool ok = true;
    // One COUNT per chunk of 40 values, summed; the first null result stops the loop and makes the
    // result -1.
    forChunks(int(c.values.size()), [&](int from, int n) {
        QVariantList params;
        const QString cond = changeCondition(c, from, n, &params);
        const QVariant v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + jetIdent(c.table) +
                                         QStringLiteral(" WHERE ") + cond,
                                     params);
        // Assigning false to ok and returning it also ends forChunks.
        if (v.isNull()) return ok = false;
        total += v.toLongLong();
        return true;
    });
    return ok ? total : -1;
}

bool previewGlobalChange(db::Database& db, const GlobalChange& c, QVector<QStringList>* rows) {
    rows->clear();
    QVariantList params;
    // One statement over every value: the preview is read only, so no 40-value batches.
    GlobalChange all = c;
    // All values are bound in a single IN list rather than in chunks.
    const QString cond = changeCondition(all, 0, int(c.values.size()), &params);
    const QString T = jetIdent(c.table);
    return db.forEachRow(
        QStringLiteral("SELECT ") + T + QStringLiteral(".Unit, ") + T + QStringLiteral(".ID, ") +
            T + QLatin1Char('.') + jetIdent(c.field) + QStringLiteral(" FROM ") + T +
            QStringLiteral(" WHERE ") + cond + QStringLiteral(" ORDER BY ") + T +
            QStringLiteral(".Unit, ") + T + QStringLiteral(".ID"),
        params, [&](const db::Statement& row) {
            // The ID is trimmed of surrounding spaces; Unit and the value are shown as stored.
            rows->push_back({row.textValue(0), row.textValue(1).trimmed(), row.textValue(2)});
            return true;
        });
}

QString globalChangePlotQuery(const GlobalChange& c) {
    // Values are written as quoted literals rather than bound parameters. The query reads xyz
    // shots whose Unit and ID have a row in `table` with the field among the values; plotTable is
    // not applied.
    if (c.values.isEmpty() || c.values.size() > kValuesPerStatement) return {};
    const QString T = jetIdent(c.table);
    QStringList literals;
    for (const QString& v : c.values) literals << db::quoteLiteral(v);
    return QStringLiteral(
               "SELECT xyz.Unit, xyz.ID, xyz.x, xyz.y, xyz.z, xyz.suffix FROM xyz "
               "WHERE EXISTS (SELECT * FROM ") +
           T + QStringLiteral(" WHERE ") + T + QStringLiteral(".Unit = xyz.Unit AND ") + T +
           QStringLiteral(".ID = xyz.ID AND ") + T + QLatin1Char('.') + jetIdent(c.field) +
           QStringLiteral(" IN (") + literals.join(QStringLiteral(", ")) + QStringLiteral("))");
}

QString globalChangePlotTitle(const GlobalChange& c) {
    const QString t = c.values.join(QStringLiteral(", "));
    // Example: "red","blue" gives "red, blue"; a join longer than 60 characters gives "Global
    // Change".
    return t.size() > 60 ? QStringLiteral("Global Change") : t;
}

ChangeResult applyGlobalChange(db::Database& db, const GlobalChange& c, UndoStore* undo) {
    ChangeResult r;
    r.error = checkGlobalChange(db, c);
    // A failed check returns before start(), so the held undo is untouched.
    if (!r.error.isEmpty()) return r;
    // start() runs outside the transaction, as UndoStore requires; its failure is read from
    // lastError.
    if (undo &&
        !undo->start(db, c.table, {c.field},
                     QStringLiteral("global change of ") + c.table + QLatin1Char('.') + c.field)) {
        r.error = db.lastError().description;
        return r;
    }
    const QString head = QStringLiteral("UPDATE ") + jetIdent(c.table) + QStringLiteral(" SET ") +
                         jetIdent(c.table) + QLatin1Char('.') + jetIdent(c.field) +
                         QStringLiteral(" = ? WHERE ");
    // A row changed by one statement matches a later one only when the new value is among
    // the values (the engine compares text without regard to case); its old value is then
    // held already.
    bool rechanged = false;
    // Example: values {"Red","Blue"} with new value "blue" set rechanged, so every capture skips
    // rids already held. With no overlap, rows set by one chunk cannot match later chunks, and the
    // plain insert is used.
    for (const QString& v : c.values)
        rechanged = rechanged || v.compare(c.newValue, Qt::CaseInsensitive) == 0;
    bool ok = false;
    {
        db::Transaction tx(db);
        ok = tx.ok();
        // If the transaction could not begin, no statement runs and ok stays false.
        if (ok)
            forChunks(int(c.values.size()), [&](int from, int n) {
                QVariantList params;
                const QString cond = changeCondition(c, from, n, &params);
                // The capture uses the same cond and params before the UPDATE. The new value is
                // prepended afterwards because the SET's ? comes before the IN list's
                // placeholders.
                if (undo && !undo->capture(db, cond, params, rechanged)) return ok = false;
                params.prepend(c.newValue);
                if (!db.execute(head + cond, params)) return ok = false;
                r.rows += db.rowsAffected();
                ++r.statements;
                return true;
            });
        // The commit comes only after every chunk. Any failure, the commit included, takes the
        // engine's description.
        if (ok) ok = tx.commit();
        if (!ok) r.error = db.lastError().description;
    }
    // Runs after the transaction's scope has closed, so the undo record is kept or dropped against
    // the ended transaction.
    return finishChange(db, undo, ok, r);
}

// ---------------------------------------------------------------------------------------
// Level changes

QStringList levelFields(db::Database& db) {
    QStringList out;
    // Example: "Level", "SubLevel" and "LEVEL2" are taken; "Lvl" is not.
    for (const db::FieldDef& f : db.catalogue().fields(QStringLiteral("Context")))
        if (f.name.toLower().contains(QLatin1String("level"))) out << f.name;
    return out;
}

QString newLevelOf(const QString& plotfile) {
    const int at = plotfile.indexOf(QLatin1String("->"));
    // Example: "A->b" gives "B"; "A->B->c" gives "B->C", since only the first "->" splits; no "->"
    // gives "".
    return at < 0 ? QString() : plotfile.mid(at + 2).toUpper();
}

QStringList levelPlotfiles(const QStringList& plotfiles) {
    QStringList out;
    for (const QString& p : plotfiles)
        if (p.contains(QLatin1String("->"))) out << p;
    return out;
}

QVector<LevelStep> levelSteps(const QStringList& plotfiles, QStringList* skipped) {
    QVector<LevelStep> out;
    for (const QString& p : plotfiles) {
        // Each name holding "->" becomes one step, in input order; the rest go to skipped when a
        // list is given.
        if (p.contains(QLatin1String("->")))
            out.push_back({p, newLevelOf(p)});
        else if (skipped)
            *skipped << p;
    }
    return out;
}

qint64 countLevelChanges(db::Database& db, const QVector<LevelStep>& steps,
                         const QStringList& fields) {
    // With no fields the result is 0 without a query. Each step is one COUNT of Context rows
    // listed in its plotfile, whatever the number of fields; an object in two plotfiles counts in
    // each.
    if (fields.isEmpty()) return 0;
    qint64 total = 0;
    for (const LevelStep& s : steps) {
        const QVariant v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM Context WHERE ") +
                                     objectsOf(QStringLiteral("Context"), s.plotfile));
        // The first null result returns -1 at once.
        if (v.isNull()) return -1;
        total += v.toLongLong();
    }
    return total;
}

ChangeResult applyLevelChanges(db::Database& db, const QVector<LevelStep>& steps,
                               const QStringList& fields, UndoStore* undo) {
    ChangeResult r;
    // Refused before start(), so the held undo is untouched.
    if (fields.isEmpty()) {
        r.error = QStringLiteral("Select Level field to update");
        return r;
    }
    if (undo && !undo->start(db, QStringLiteral("Context"), fields,
                             steps.size() == 1 ? QStringLiteral("level change ") + steps[0].plotfile
                                               : QStringLiteral("level changes"))) {
        r.error = db.lastError().description;
        return r;
    }
    bool ok = false;
    {
        db::Transaction tx(db);
        ok = tx.ok();
        // ok in the loop condition stops at the first failed capture or UPDATE.
        for (int i = 0; ok && i < steps.size(); ++i) {
            const QString cond = objectsOf(QStringLiteral("Context"), steps[i].plotfile);
            // An object listed in two plotfiles keeps the value it had before the first.
            if (undo) ok = undo->capture(db, cond, {}, i > 0);
            for (int k = 0; ok && k < fields.size(); ++k) {
                // One UPDATE per field, with the step's new level bound as its only parameter.
                ok = db.execute(QStringLiteral("UPDATE Context SET Context.") +
                                    jetIdent(fields[k]) + QStringLiteral(" = ? WHERE ") + cond,
                                {steps[i].newLevel});
                // rows counts only the first field's update, so it counts objects per step.
                // statements counts every UPDATE: 2 steps × 3 fields give 6.
                if (ok && k == 0) r.rows += db.rowsAffected();
                if (ok) ++r.statements;
            }
        }
        // The commit comes after every step. Any failure takes the engine's description, and
        // finishChange zeroes the counts.
        if (ok) ok = tx.commit();
        if (!ok) r.error = db.lastError().description;
    }
    return finishChange(db, undo, ok, r);
}

}  // namespace qx::rec
