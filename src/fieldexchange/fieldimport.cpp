/*
 * Appends the shots of a point table in a field database to the site database, and later moves
 * cleared rows of "Field Errors" back into XYZ and Context. The Target helper prepares one INSERT
 * per site table: it copies source columns that match by name, then binds the values the import
 * sets itself, and it can test every value with fitValue before anything is written. append reads
 * the source in rowid order inside one transaction and sorts each row into XYZ (plus Context and
 * "Last Import" for suffix 0) or into "Field Errors" with a reason. appendBadCases loads all of
 * "Field Errors" first, then moves each cleared row in its own nested transaction or writes it a
 * new reason. FieldKeys reads and writes the key-field names kept in an INI section.
 */
#include "fieldexchange/fieldimport.h"

#include <QDateTime>
#include <cmath>
#include <limits>
#include <optional>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/engine.h"
#include "fieldexchange/valuefit.h"
#include "shell/ini.h"

namespace qx::field {

using db::Database;
using db::FieldDef;
using db::quoteIdent;
using db::Statement;

namespace {

const QString kXYZ = QStringLiteral("XYZ");
const QString kContext = QStringLiteral("Context");
const QString kFieldErrors = QStringLiteral("Field Errors");
const QString kLastImport = QStringLiteral("Last Import");

// Case-insensitive linear search that returns the first match, so "unit" finds a field stored as
// "Unit"; -1 when no field has the name.
int findField(const QVector<FieldDef>& fields, const QString& name) {
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].name.compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

qint64 countRows(Database& db, const QString& table) {
    // A null scalar counts as 0 rows.
    const QVariant v = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + db::jetIdent(table));
    return v.isNull() ? 0 : v.toLongLong();
}

// One insert into a site table: columns copied from a source by name, then the columns
// the import sets itself (`fixed`, in the order given).
struct Target {
    // The table's stored name as the catalogue reports it, which may differ in case from the name
    // asked for.
    QString table;
    struct Copy {
        // Index into the source field list, so row[source] is the value this column receives.
        int source;
        FieldDef def;
    };
    // Bound first, in target-table field order, before any fixed column.
    QVector<Copy> copies;
    QVector<FieldDef> fixed;  // definitions of the fixed columns, in bind order
    // Its placeholders list the copies and then the fixed columns, and write binds them in that
    // same order.
    Statement insert;

    // `fixedNames`: lower-case names the caller sets itself; such names are never copied.
    bool build(Database& db, const QString& name, const QVector<FieldDef>& source,
               const QStringList& fixedNames, QString* error) {
        table = db.catalogue().tableName(name);
        const QVector<FieldDef> fields = db.catalogue().fields(table);
        // An unknown name and a table without fields both fail; the engine's error is used when it
        // has one, otherwise a generic message.
        if (table.isEmpty() || fields.isEmpty()) {
            *error = db.lastError().description;
            if (error->isEmpty())
                *error = QStringLiteral("The engine cannot find the input table or query '%1'.")
                             .arg(name);
            return false;
        }
        QStringList cols;
        for (const FieldDef& f : fields) {
            // Auto-increment columns are left to the engine. Fixed names are skipped here so that
            // no column appears twice, and the lower-case compare is why fixedNames must be
            // lower-case.
            if (f.autoIncrement || fixedNames.contains(f.name.toLower())) continue;
            const int s = findField(source, f.name);
            // A target column with no same-named source field is left out of the INSERT.
            if (s < 0) continue;
            copies.push_back({s, f});
            cols << quoteIdent(f.name);
        }
        // The order of fixedNames sets the bind order of the fixed values. For XYZ,
        // {unit,id,x,y,z,suffix} means callers pass {unit, id, x, y, z, suffix} in that order. A
        // fixed name missing from the target fails the build.
        for (const QString& n : fixedNames) {
            const int t = findField(fields, n);
            if (t < 0) {
                *error = QStringLiteral("Field '%1' not found in table '%2'.").arg(n, table);
                return false;
            }
            fixed.push_back(fields[t]);
            cols << quoteIdent(fields[t].name);
        }
        QStringList marks;
        // One placeholder per column: 3 copies and 6 fixed columns give 9 marks.
        for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
        insert =
            db.prepare(QStringLiteral("INSERT INTO ") + quoteIdent(table) + u'(' + cols.join(u',') +
                       QStringLiteral(") VALUES(") + marks.join(u',') + u')');
        if (!insert.isValid()) {
            *error = db.lastError().description;
            return false;
        }
        return true;
    }

    // Fits the copied values and, when given, the fixed ones; the worst outcome.
    Fit check(const QVector<QVariant>& row, const QVariantList& fixedValues = {}) const {
        // std::max keeps the greatest Fit seen; callers then compare the result with Fit::Cut and
        // Fit::Bad.
        Fit worst = Fit::Ok;
        QVariant out;
        for (const Copy& c : copies) worst = std::max(worst, fitValue(c.def, row[c.source], &out));
        // Only as many fixed values as both lists hold are tested. An empty list, as in Context's
        // check in append, tests only the copied columns.
        for (int i = 0; i < fixedValues.size() && i < fixed.size(); ++i)
            worst = std::max(worst, fitValue(fixed[i], fixedValues[i], &out));
        return worst;
    }

    // Binds the copied values (fitted) and the fixed ones; `worst` gets the worst fit.
    bool write(const QVector<QVariant>& row, const QVariantList& fixedValues, Fit* worst) {
        // Reset before binding so that one prepared statement serves every row.
        insert.reset();
        // Parameters are 1-based and follow the placeholder order set in build.
        int p = 1;
        QVariant out;
        Fit w = Fit::Ok;
        for (const Copy& c : copies) {
            // The fitted value in `out` is bound, not the raw source value.
            w = std::max(w, fitValue(c.def, row[c.source], &out));
            insert.bind(p++, out);
        }
        for (int i = 0; i < fixed.size(); ++i) {
            // QList::value gives a default QVariant when fixedValues is shorter than fixed.
            w = std::max(w, fitValue(fixed[i], fixedValues.value(i), &out));
            insert.bind(p++, out);
        }
        if (worst) *worst = w;
        return insert.exec();
    }
    // After a failed write: whether the engine refused the row for its own values (a
    // duplicate key, a Null where none is allowed). Anything else ends the job.
    bool rowRefused() const { return db::isRowError(insert.lastError().number); }
};

// Null, unparsable and non-finite values all give nullopt. Strings are trimmed first, so " 12.5 "
// gives 12.5 and "abc" gives nullopt.
std::optional<double> number(const QVariant& v) {
    if (v.isNull()) return std::nullopt;
    bool ok = false;
    const double d = v.metaType().id() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok)
                                                             : v.toDouble(&ok);
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return d;
}

}  // namespace

// Each key keeps its default name unless the INI holds a non-blank value for it.
FieldKeys FieldKeys::read(const QString& iniFile) {
    FieldKeys k;
    IniRequest r;
    r.prepare(
        iniFile, QStringLiteral("[fields]"),
        {QStringLiteral("Unit"), QStringLiteral("ID"), QStringLiteral("X"), QStringLiteral("Y"),
         QStringLiteral("Z"), QStringLiteral("Suffix"), QStringLiteral("WordCode")});
    r.read();
    auto take = [&](const char* key, QString* into) {
        const QString v = r.value(QString::fromLatin1(key)).trimmed();
        if (!v.isEmpty()) *into = v;
    };
    take("Unit", &k.unit);
    take("ID", &k.id);
    take("X", &k.x);
    take("Y", &k.y);
    take("Z", &k.z);
    take("Suffix", &k.suffix);
    take("WordCode", &k.wordCode);
    return k;
}

// All seven names are written, defaults included.
bool FieldKeys::write(const QString& iniFile) const {
    return WriteINI(iniFile, QStringLiteral("[Fields]"),
                    {{QStringLiteral("Unit"), unit, {}},
                     {QStringLiteral("ID"), id, {}},
                     {QStringLiteral("X"), x, {}},
                     {QStringLiteral("Y"), y, {}},
                     {QStringLiteral("Z"), z, {}},
                     {QStringLiteral("Suffix"), suffix, {}},
                     {QStringLiteral("WordCode"), wordCode, {}}});
}

QString FieldImporter::checkPointTable(Database& field, const QString& pointTable,
                                       const FieldKeys& keys, QString* message) {
    // A blank name is never looked up and is reported as not found.
    const QString stored =
        pointTable.trimmed().isEmpty() ? QString() : field.catalogue().tableName(pointTable);
    if (stored.isEmpty()) {
        *message =
            QStringLiteral("The engine cannot find the input table or query '%1'.").arg(pointTable);
        return {};
    }
    const QVector<FieldDef> fields = field.catalogue().fields(stored);
    // Only six keys are required here; the word-code field is optional.
    for (const QString& k : {keys.unit, keys.id, keys.x, keys.y, keys.z, keys.suffix})
        if (findField(fields, k) < 0) {
            *message = kRequiredFieldsMissing;
            return {};
        }
    return stored;
}

bool FieldImporter::ensureFieldErrors() {
    // An existing table is used as it is, whatever its fields.
    if (site_.catalogue().tableExists(kFieldErrors)) return true;
    const bool ok = db::CreateFieldErrorsTable(site_);
    // The creator's error is read before refresh and set again afterwards, so callers see that
    // error whatever refresh leaves behind.
    const db::Error e = site_.lastError();
    site_.catalogue().refresh();
    if (!ok) site_.setError(e.number, e.description);
    return ok;
}

FieldImportResult FieldImporter::append(Database& field, const QString& pointTable,
                                        const FieldKeys& keys, const FieldImportOptions& options,
                                        Progress& progress) {
    FieldImportResult r;
    const QString table = checkPointTable(field, pointTable, keys, &r.error);
    if (table.isEmpty()) return r;
    if (!ensureFieldErrors()) {
        r.error = site_.lastError().description;
        return r;
    }
    // Both tables' indexes are ensured before the transaction starts, and the catalogue is
    // refreshed afterwards.
    db::EnsureIndexes(site_, kXYZ);
    db::EnsureIndexes(site_, kContext);
    site_.catalogue().refresh();

    const QVector<FieldDef> src = field.catalogue().fields(table);
    // checkPointTable has confirmed the six key fields, so only kWord can be -1.
    const int kUnit = findField(src, keys.unit), kId = findField(src, keys.id);
    const int kX = findField(src, keys.x), kY = findField(src, keys.y), kZ = findField(src, keys.z);
    const int kSuffix = findField(src, keys.suffix), kWord = findField(src, keys.wordCode);

    const auto xyzUnit = site_.catalogue().field(kXYZ, QStringLiteral("Unit"));
    const auto xyzId = site_.catalogue().field(kXYZ, QStringLiteral("ID"));
    if (!xyzUnit || !xyzId) {
        r.error = site_.lastError().description;
        return r;
    }
    // XYZ's Unit and ID widths bound the key lengths below and also size the key fields of a new
    // "Last Import".
    const int unitWidth = xyzUnit->size, idWidth = xyzId->size;

    // The word code goes to a "wordcode" column as well, where the target has one.
    const bool ctxWord = kWord >= 0 && db::FieldExists(site_, kContext, QStringLiteral("wordcode"));
    const bool feWord =
        kWord >= 0 && db::FieldExists(site_, kFieldErrors, QStringLiteral("wordcode"));

    // Lower-case, as Target::build requires, and in the order the fixed values are passed below.
    QStringList xyzFixed = {"unit", "id", "x", "y", "z", "suffix"};
    QStringList ctxFixed = {"unit", "id"};
    QStringList feFixed = {"description", "unit", "id", "x", "y", "z", "suffix"};
    if (ctxWord) ctxFixed << QStringLiteral("wordcode");
    if (feWord) feFixed << QStringLiteral("wordcode");

    // Counts before the import; the added counts are summed onto them only after a commit.
    r.totalXYZ = countRows(site_, kXYZ);
    r.totalContext = countRows(site_, kContext);
    r.totalBad = countRows(site_, kFieldErrors);
    const qint64 total = countRows(field, table);

    db::Transaction tx(site_);
    // Every failure rolls back the whole append. The catalogue is refreshed because tables dropped
    // or created inside the transaction no longer match it.
    auto fail = [&](const QString& why) {
        r.error = why;
        tx.rollback();
        site_.catalogue().refresh();
        return r;
    };
    if (!tx.ok()) return fail(site_.lastError().description);

    // "Last Import": kept, emptied by re-creation, or created.
    if (site_.catalogue().tableExists(kLastImport) && options.overwriteLastImport) {
        if (!site_.catalogue().deleteTable(site_.catalogue().tableName(kLastImport)))
            return fail(site_.lastError().description);
        site_.catalogue().refresh();
    }
    if (!site_.catalogue().tableExists(kLastImport)) {
        // Its key fields as wide as XYZ's.
        if (!db::CreatePlotfileTable(site_, kLastImport, {unitWidth, idWidth}))
            return fail(site_.lastError().description);
        site_.catalogue().refresh();
    }

    QString err;
    // "Last Import" is built with no source, so it takes only unit and id.
    Target xyz, ctx, fe, last;
    if (!xyz.build(site_, kXYZ, src, xyzFixed, &err) ||
        !ctx.build(site_, kContext, src, ctxFixed, &err) ||
        !fe.build(site_, kFieldErrors, src, feFixed, &err) ||
        !last.build(site_, kLastImport, {}, {"unit", "id"}, &err))
        return fail(err);

    // Fields no site table takes.
    for (int i = 0; i < src.size(); ++i) {
        // Key fields are never listed as unmatched, even when no table copies them.
        if (i == kUnit || i == kId || i == kX || i == kY || i == kZ || i == kSuffix || i == kWord)
            continue;
        bool used = false;
        // A field counts as used if XYZ, Context or "Field Errors" copies it; "Last Import" copies
        // nothing.
        for (const Target* t : {&xyz, &ctx, &fe})
            for (const auto& c : t->copies) used = used || c.source == i;
        if (!used) r.unmatchedFields << src[i].name;
    }

    Statement ctxDup =
        site_.prepare(QStringLiteral("SELECT 1 FROM \"Context\" WHERE \"Unit\"=? "
                                     "AND \"ID\"=? LIMIT 1"));
    Statement xyzDup = site_.prepare(QStringLiteral(
        "SELECT 1 FROM \"XYZ\" WHERE \"Unit\"=? AND \"ID\"=? AND \"Suffix\"=? LIMIT 1"));
    // Removes an XYZ row whose Context insert was refused, so a first shot never stays in XYZ
    // without its object.
    Statement undoXyz = site_.prepare(QStringLiteral("DELETE FROM \"XYZ\" WHERE rowid=?"));
    QStringList cols;
    for (const FieldDef& f : src) cols << quoteIdent(f.name);
    Statement read =
        field.prepare(QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM ") +
                      quoteIdent(table) + QStringLiteral(" ORDER BY rowid"));
    if (!ctxDup.isValid() || !xyzDup.isValid() || !undoXyz.isValid())
        return fail(site_.lastError().description);
    if (!read.isValid()) return fail(field.lastError().description);

    // Reset after the step as well, so the lookup is not left open while the inserts for the row
    // run.
    auto exists = [](Statement& s, const QVariantList& rowKeys) {
        s.reset();
        s.bindAll(rowKeys);
        const bool found = s.next();
        s.reset();
        return found;
    };

    progress.begin(QStringLiteral("Appending field data"), total);
    QVector<QVariant> row(src.size());
    while (read.next()) {
        for (int i = 0; i < src.size(); ++i) row[i] = read.value(i);
        ++r.sourceRows;

        // Key values.
        QString reason;
        QVariant unitV = row[kUnit], idV = row[kId];
        QString unit, id;
        bool idFits = true;
        // An empty Unit is stored as one space so that it stays distinct from a null Unit: ""
        // becomes " ".
        if (!unitV.isNull()) {
            unit = unitV.toString();
            if (unit.isEmpty()) unit = QStringLiteral(" ");
        }
        if (!idV.isNull()) {
            id = idV.toString();
            // With justify, an ID that fits is justified to idWidth, and one that is too long is
            // trimmed and kept for "Field Errors". Without it, only the length is compared.
            if (options.justify) {
                idFits = !db::idTooLong(id, idWidth);
                id = idFits ? db::JustifyID(id, idWidth) : id.trimmed();
            } else {
                idFits = id.size() <= idWidth;
            }
        }
        const auto x = number(row[kX]), y = number(row[kY]), z = number(row[kZ]);
        const auto sfx = number(row[kSuffix]);
        // A null key, or X, Y, Z or Suffix that does not parse as a number, is a missing value: an
        // X of "abc" gives kMissingValue, not kBadValue. The suffix must be a whole number in the
        // 16-bit signed range, so 2.5 and 40000 are both bad values.
        if (unitV.isNull() || idV.isNull() || !x || !y || !z || !sfx)
            reason = kMissingValue;
        else if (*sfx != std::floor(*sfx) || *sfx < -32768 || *sfx > 32767)
            reason = kBadValue;
        // The 0 for a rejected row is never written to XYZ; that row goes to "Field Errors" with
        // its raw suffix.
        const int suffix = sfx && reason.isEmpty() ? static_cast<int>(*sfx) : 0;

        if (reason.isEmpty() && options.checkDups) {
            // A first shot (suffix 0) already in Context is a Context duplicate; every other row
            // is tested against XYZ on unit, id and suffix.
            if (suffix == 0 && exists(ctxDup, {unit, id}))
                reason = kDupInContext;
            else if (exists(xyzDup, {unit, id, suffix}))
                reason = kDupInXyz;
        }
        if (reason.isEmpty() && (unit.size() > unitWidth || !idFits)) reason = kValueTooLong;
        if (reason.isEmpty()) {
            // Everything is tested before writing, so no insert is tried with a value that would
            // be cut or refused. Context's word code is tested apart, because ctx.check gets no
            // fixed values; it is ctx.fixed.back() since "wordcode" was appended last to ctxFixed.
            Fit f = xyz.check(row, {unit, id, *x, *y, *z, suffix});
            if (suffix == 0) {
                f = std::max(f, ctx.check(row));
                if (ctxWord) {
                    QVariant out;
                    f = std::max(f, fitValue(ctx.fixed.back(), row[kWord], &out));
                }
            }
            if (f == Fit::Cut) reason = kValueTooLong;
            if (f == Fit::Bad) reason = kBadValue;
        }

        if (reason.isEmpty()) {
            // A refusal by the engine, such as a duplicate key, sends the row to "Field Errors" as
            // a bad value; any other failure ends the job.
            if (!xyz.write(row, {unit, id, *x, *y, *z, suffix}, nullptr)) {
                if (!xyz.rowRefused()) return fail(xyz.insert.lastError().description);
                reason = kBadValue;  // refused by the engine: kept in Field Errors
            } else if (suffix == 0) {
                // Read at once, before the Context insert replaces the last insert id.
                const qint64 xyzRow = site_.lastInsertRowId();
                QVariantList fixed = {unit, id};
                if (ctxWord) fixed << row[kWord];
                if (!ctx.write(row, fixed, nullptr)) {
                    if (!ctx.rowRefused()) return fail(ctx.insert.lastError().description);
                    undoXyz.reset();
                    undoXyz.bindInt(1, xyzRow);
                    if (!undoXyz.exec()) return fail(undoXyz.lastError().description);
                    reason = kBadValue;
                } else {
                    // "Last Import" receives each new object; its failure is never treated as a
                    // row refusal.
                    if (!last.write({}, {unit, id}, nullptr))
                        return fail(last.insert.lastError().description);
                    ++r.addedContext;
                    ++r.addedLastImport;
                }
            }
            if (reason.isEmpty()) ++r.addedXYZ;
        }

        if (!reason.isEmpty()) {
            // Order follows feFixed: description, unit, id, x, y, z, suffix, then wordcode. Nulls
            // stay null, and the suffix keeps its raw value, such as 2.5.
            QVariantList fixed = {reason,
                                  unitV.isNull() ? QVariant() : QVariant(unit),
                                  idV.isNull() ? QVariant() : QVariant(id),
                                  x ? QVariant(*x) : QVariant(),
                                  y ? QVariant(*y) : QVariant(),
                                  z ? QVariant(*z) : QVariant(),
                                  sfx ? QVariant(*sfx) : QVariant()};
            if (feWord) fixed << row[kWord];
            Fit f = Fit::Ok;
            if (fe.write(row, fixed, &f)) {
                ++r.addedBad;
                // A value cut, or one that could not be read and was left out.
                const bool lostNumber = (!x && !row[kX].isNull()) || (!y && !row[kY].isNull()) ||
                                        (!z && !row[kZ].isNull()) ||
                                        (!sfx && !row[kSuffix].isNull());
                // Any altered row makes sourceMayBeDeleted false.
                if (f != Fit::Ok || lostNumber) ++r.altered;
            } else if (fe.rowRefused()) {
                // Refused by "Field Errors" as well: the row is stored nowhere and only counted.
                ++r.notImported;
            } else {
                return fail(fe.insert.lastError().description);
            }
        }

        // A false return stops the loop; the cancelled check below then rolls back the whole
        // import.
        if (!progress.step(r.sourceRows)) break;
    }
    progress.end();
    // A read that stopped on an error rather than at the end also rolls everything back.
    if (!read.ok()) return fail(read.lastError().description);
    if (progress.cancelled()) {
        r.cancelled = true;
        return fail(QStringLiteral("Cancelled"));
    }
    if (!tx.commit()) return fail(site_.lastError().description);
    site_.catalogue().refresh();
    r.ok = true;
    // The totals are summed only after a successful commit.
    r.totalXYZ += r.addedXYZ;
    r.totalContext += r.addedContext;
    r.totalBad += r.addedBad;
    return r;
}

BadCasesResult FieldImporter::appendBadCases(bool checkDups, Progress& progress) {
    BadCasesResult r;
    if (!ensureFieldErrors()) {
        r.error = site_.lastError().description;
        return r;
    }
    const QString feTable = site_.catalogue().tableName(kFieldErrors);
    const QVector<FieldDef> fe = site_.catalogue().fields(feTable);
    const auto xyzId = site_.catalogue().field(kXYZ, QStringLiteral("ID"));
    // When XYZ has no ID field, the configured key width is used.
    const int idWidth = xyzId ? xyzId->size : db::readKeyWidths(site_).IDWidth;
    const int kDesc = findField(fe, QStringLiteral("Description"));
    const int kUnit = findField(fe, QStringLiteral("Unit")),
              kId = findField(fe, QStringLiteral("ID"));
    const int kX = findField(fe, QStringLiteral("X")), kY = findField(fe, QStringLiteral("Y"));
    const int kZ = findField(fe, QStringLiteral("Z")),
              kSfx = findField(fe, QStringLiteral("Suffix"));
    // Description is required as well, since a row moves only when its Description has been
    // cleared.
    if (kDesc < 0 || kUnit < 0 || kId < 0 || kX < 0 || kY < 0 || kZ < 0 || kSfx < 0) {
        r.error = kRequiredFieldsMissing;
        return r;
    }

    // Description is the import's note: XYZ and Context have no such field to copy it to.
    QString err;
    Target xyz, ctx;
    // "Field Errors" is the source here, so XYZ and Context copy its columns by name.
    if (!xyz.build(site_, kXYZ, fe, {"unit", "id", "x", "y", "z", "suffix"}, &err) ||
        !ctx.build(site_, kContext, fe, {"unit", "id"}, &err)) {
        r.error = err;
        return r;
    }

    Statement ctxDup =
        site_.prepare(QStringLiteral("SELECT 1 FROM \"Context\" WHERE \"Unit\"=? "
                                     "AND \"ID\"=? LIMIT 1"));
    Statement xyzDup = site_.prepare(QStringLiteral(
        "SELECT 1 FROM \"XYZ\" WHERE \"Unit\"=? AND \"ID\"=? AND \"Suffix\"=? LIMIT 1"));
    // Rows that still cannot move get their new reason written back here.
    Statement describe = site_.prepare(QStringLiteral("UPDATE ") + quoteIdent(feTable) +
                                       QStringLiteral(" SET \"Description\"=? WHERE rowid=?"));
    Statement remove = site_.prepare(QStringLiteral("DELETE FROM ") + quoteIdent(feTable) +
                                     QStringLiteral(" WHERE rowid=?"));
    if (!ctxDup.isValid() || !xyzDup.isValid() || !describe.isValid() || !remove.isValid()) {
        r.error = site_.lastError().description;
        return r;
    }
    auto exists = [](Statement& s, const QVariantList& rowKeys) {
        s.reset();
        s.bindAll(rowKeys);
        const bool found = s.next();
        s.reset();
        return found;
    };

    // Read first: rows are deleted as they are appended.
    QStringList cols = {QStringLiteral("rowid")};
    for (const FieldDef& f : fe) cols << quoteIdent(f.name);
    Statement all =
        site_.prepare(QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM ") +
                      quoteIdent(feTable) + QStringLiteral(" ORDER BY rowid"));
    // Column 0 holds the rowid, so field values are shifted by one.
    std::vector<QVector<QVariant>> rows;
    while (all.next()) {
        QVector<QVariant> v(fe.size() + 1);
        for (int i = 0; i <= fe.size(); ++i) v[i] = all.value(i);
        rows.push_back(std::move(v));
    }
    if (!all.ok()) {
        r.error = all.lastError().description;
        return r;
    }
    // One transaction around the rows' own: a failure other than a row's own values undoes
    // them all.
    db::Transaction job(site_);
    if (!job.ok()) {
        r.error = site_.lastError().description;
        return r;
    }
    auto fail = [&](const QString& why) {
        r.error = why;
        // Rollback undoes every moved row, so the appended count is reset and the "Field Errors"
        // total is recounted.
        r.appended = 0;
        job.rollback();
        site_.catalogue().refresh();
        r.totalBad = countRows(site_, feTable);
        return r;
    };
    progress.begin(QStringLiteral("Appending bad cases"), qint64(rows.size()));
    QVector<QVariant> row(fe.size());
    for (size_t n = 0; n < rows.size(); ++n) {
        const qint64 rowid = rows[n][0].toLongLong();
        for (int i = 0; i < fe.size(); ++i) row[i] = rows[n][i + 1];
        // Only rows whose Description is blank are candidates; a row with a blank or unparsable
        // key value is counted as kept and left unchanged.
        const bool cleared = row[kDesc].toString().trimmed().isEmpty();
        bool complete = true;
        for (int k : {kUnit, kId, kX, kY, kZ, kSfx}) complete = complete && !row[k].isNull();
        const auto x = number(row[kX]), y = number(row[kY]), z = number(row[kZ]);
        const auto sfx = number(row[kSfx]);
        if (!cleared || !complete || !x || !y || !z || !sfx) {
            ++r.kept;
            continue;
        }
        const QString unit = row[kUnit].toString();
        // The ID is always justified here; there is no option to turn it off.
        const QString id = db::JustifyID(row[kId].toString(), idWidth);
        const int suffix = static_cast<int>(*sfx);
        QString reason;
        // The order differs from append: too long first, then XYZ, and Context only for suffix 0.
        if (db::idTooLong(row[kId].toString(), idWidth))
            reason = kValueTooLong;
        else if (checkDups && exists(xyzDup, {unit, id, suffix}))
            reason = kDupSqIdInXyz;
        else if (checkDups && suffix == 0 && exists(ctxDup, {unit, id}))
            reason = kDupInContext;
        if (reason.isEmpty()) {
            Fit f = xyz.check(row, {unit, id, *x, *y, *z, suffix});
            if (suffix == 0) f = std::max(f, ctx.check(row));
            if (f == Fit::Cut) reason = kValueTooLong;
            if (f == Fit::Bad) reason = kBadValue;
        }
        if (reason.isEmpty()) {
            // The nested transaction lets one row fail without undoing the others.
            db::Transaction tx(site_);
            remove.reset();
            remove.bindInt(1, rowid);
            // The checks run in order and stop at the first failure: Context is written only for
            // suffix 0, the "Field Errors" row is deleted only after both inserts, and the commit
            // comes last.
            const bool done = tx.ok() && xyz.write(row, {unit, id, *x, *y, *z, suffix}, nullptr) &&
                              (suffix != 0 || ctx.write(row, {unit, id}, nullptr)) &&
                              remove.exec() && tx.commit();
            if (done) {
                ++r.appended;
            } else {
                // The error is read before the rollback, which could replace it.
                const db::Error e = site_.lastError();
                tx.rollback();
                if (!db::isRowError(e.number)) return fail(e.description);
                // A refused row stays in "Field Errors" with its Description still blank.
                ++r.failed;
            }
        } else {
            describe.reset();
            describe.bindText(1, reason);
            describe.bindInt(2, rowid);
            // A failed rewrite of the reason ends the job and undoes all rows.
            if (!describe.exec()) return fail(describe.lastError().description);
            ++r.kept;
        }
        if (!progress.step(qint64(n) + 1)) break;
    }
    progress.end();
    if (!job.commit()) return fail(site_.lastError().description);
    site_.catalogue().refresh();
    r.totalBad = countRows(site_, feTable);
    r.ok = true;
    return r;
}

// False when the table is unknown. Every row of the table is deleted, not only the appended ones.
bool FieldImporter::deleteSourceRows(Database& field, const QString& pointTable) {
    const QString stored = field.catalogue().tableName(pointTable);
    if (stored.isEmpty()) return false;
    return field.execute(QStringLiteral("DELETE FROM ") + db::jetIdent(stored));
}

}  // namespace qx::field
