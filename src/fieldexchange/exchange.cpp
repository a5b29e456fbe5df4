/*
 * Keeps the units, datums and prism poles of a site database and a field database in step. Each
 * stage loads the tables on both sides into RowTables, matches rows by unit or name, and copies
 * matching columns by name through writeByName, all inside one transaction per database. Units
 * flow both ways and end with a single last ID written to both sides. Datums flow both ways, with
 * the newer day winning on the site side. Poles flow only from field to site. A stage whose tables
 * are missing adds a note and counts as done.
 */
#include "fieldexchange/exchange.h"

#include <QDateTime>
#include <algorithm>
#include <vector>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/engine.h"
#include "fieldexchange/fieldimport.h"
#include "fieldexchange/tablecopy.h"
#include "fieldexchange/valuefit.h"

namespace qx::field {

using db::Database;
using db::FieldDef;
using db::quoteIdent;

namespace {

// Runs the value through fitValue as a date, then reads the result as an ISO date-time, or failing
// that as an ISO date at midnight. A null or unfit value gives an invalid QDateTime, and an
// invalid day keeps the datums stage from overwriting a site row.
QDateTime dayOf(const QVariant& v) {
    if (v.isNull()) return {};
    QVariant out;
    FieldDef d;
    d.type = db::TypeDate;
    if (fitValue(d, v, &out) != Fit::Ok) return {};
    return QDateTime::fromString(out.toString(), Qt::ISODate).isValid()
               ? QDateTime::fromString(out.toString(), Qt::ISODate)
               : QDateTime(QDate::fromString(out.toString(), Qt::ISODate), QTime(0, 0));
}

// Runs `stage` inside one transaction on each database.
bool inTransactions(Database& site, Database& field, const std::function<bool()>& stage) {
    // Both transactions open before the stage runs. If either fails to open, or the stage returns
    // false, nothing is committed.
    db::Transaction a(site), b(field);
    if (!a.ok() || !b.ok() || !stage()) return false;
    return a.commit() && b.commit();
}

// The two sides name their table and columns in different case: "Sighter_Units" with Unit and ID
// on the site, "Sighter_units" with unit and id in the field database.
bool units(Database& site, Database& field, ExchangeResult& r) {
    RowTable s, f;
    if (!loadTable(site, QStringLiteral("Sighter_Units"), &s) ||
        !loadTable(field, QStringLiteral("Sighter_units"), &f)) {
        r.notes << QStringLiteral("Units skipped: no units table in both databases.");
        return true;
    }
    const int sUnit = s.col(QStringLiteral("Unit")), sId = s.col(QStringLiteral("ID"));
    const int fUnit = f.col(QStringLiteral("unit")), fId = f.col(QStringLiteral("id"));
    // The field id column is optional; without it the field's own IDs simply take no part in
    // choosing the last ID.
    if (sUnit < 0 || sId < 0 || fUnit < 0) {
        r.notes << QStringLiteral("Units skipped: the units tables lack Unit or ID.");
        return true;
    }
    // The widths come from the site's column definitions. A unit width of 0 turns off the length
    // check below.
    const int unitWidth = s.fields[sUnit].size, idWidth = s.fields[sId].size;
    // The only columns copied when a field-only unit is added to the site: its name, ID, bounds,
    // centre and radius.
    const QStringList shape = {"unit", "id",      "minx",    "maxx",  "miny",
                               "maxy", "centerx", "centery", "radius"};
    return inTransactions(site, field, [&] {
        // 1. Units only the field database knows.
        for (size_t i = 0; i < f.rows.size(); ++i) {
            const QVariant u = f.rows[i][fUnit];
            if (u.isNull() || s.find(QStringLiteral("Unit"), u.toString()) >= 0) continue;
            // With a site Unit width of 10, a 12-character field unit is refused with a note, and
            // the rest of the stage goes on.
            if (unitWidth > 0 && u.toString().size() > unitWidth) {
                r.notes << QStringLiteral("Unit %1 is longer than %2 characters; not added.")
                               .arg(u.toString())
                               .arg(unitWidth);
                continue;
            }
            if (!writeByName(site, r.notes, s, -1, f, int(i), shape)) return false;
        }
        // Reloads the site table so that units inserted just above are included in step 2, with
        // their row ids, and also get their last ID.
        s = RowTable{};
        if (!loadTable(site, QStringLiteral("Sighter_Units"), &s)) return false;
        // 2. Last IDs, never lowered, sent back to the field database.
        const bool errorsTable = site.catalogue().tableExists(QStringLiteral("Field Errors"));
        for (size_t i = 0; i < s.rows.size(); ++i) {
            const QVariant u = s.rows[i][sUnit];
            if (u.isNull()) continue;
            const QString unit = u.toString();
            const int fr = f.find(QStringLiteral("unit"), unit);
            // Takes the largest of the candidate IDs. For example, with Context at 57, the site
            // row at 50, a cut "Field Errors" ID at 60 and the field row at 58, last is 60.
            long long last = std::max(db::lastNumericId(site, QStringLiteral("Context"), unit),
                                      numericId(s.rows[i][sId]));
            // An ID too long for the site was cut to fit "Field Errors": no object number.
            if (errorsTable)
                last = std::max(last, db::lastNumericId(site, QStringLiteral("Field Errors"), unit,
                                                        kValueTooLong, idWidth));
            if (fr >= 0 && fId >= 0) last = std::max(last, numericId(f.rows[size_t(fr)][fId]));
            // The justified ID updates only the ID column of the site row. The whole site row then
            // goes to the field database: into the matching field row when there is one, otherwise
            // into a new row (-1).
            s.rows[i][sId] = db::JustifyID(QString::number(last), idWidth);
            if (!writeByName(site, r.notes, s, s.rowids[i], s, int(i), {QStringLiteral("ID")}))
                return false;
            if (!writeByName(field, r.notes, f, fr >= 0 ? f.rowids[size_t(fr)] : -1, s, int(i)))
                return false;
        }
        return true;
    });
}

// Both Name columns are required; the Day columns may be missing, and then no existing datum is
// ever updated.
bool datums(Database& site, Database& field, ExchangeResult& r) {
    RowTable s, f;
    if (!loadTable(site, QStringLiteral("Sighter_Datums"), &s) ||
        !loadTable(field, QStringLiteral("Sighter_datums"), &f) ||
        s.col(QStringLiteral("Name")) < 0 || f.col(QStringLiteral("name")) < 0) {
        r.notes << QStringLiteral("Datums skipped: no datums table in both databases.");
        return true;
    }
    const int sDay = s.col(QStringLiteral("Day")), fDay = f.col(QStringLiteral("day"));
    const int fName = f.col(QStringLiteral("name")), sName = s.col(QStringLiteral("Name"));
    return inTransactions(site, field, [&] {
        for (size_t i = 0; i < f.rows.size(); ++i) {
            const QVariant n = f.rows[i][fName];
            if (n.isNull()) continue;
            const int sr = s.find(QStringLiteral("Name"), n.toString());
            // A datum that the site lacks is inserted with all of its matching columns.
            if (sr < 0) {
                if (!writeByName(site, r.notes, s, -1, f, int(i))) return false;
                continue;
            }
            const QDateTime fd = fDay >= 0 ? dayOf(f.rows[i][fDay]) : QDateTime();
            const QDateTime sd = sDay >= 0 ? dayOf(s.rows[size_t(sr)][sDay]) : QDateTime();
            // The site row is replaced only when both days parse and the field's day is strictly
            // later. Equal or unreadable days leave the site unchanged.
            if (fd.isValid() && sd.isValid() && fd > sd &&
                !writeByName(site, r.notes, s, s.rowids[size_t(sr)], f, int(i)))
                return false;
        }
        // Names already in the field table are skipped, so a datum the first pass took from the
        // field database is never sent back to it.
        for (size_t i = 0; i < s.rows.size(); ++i) {
            const QVariant n = s.rows[i][sName];
            if (n.isNull() || f.find(QStringLiteral("name"), n.toString()) >= 0) continue;
            if (!writeByName(field, r.notes, f, -1, s, int(i))) return false;
        }
        return true;
    });
}

// Poles flow one way: field names missing on the site are added, and existing site rows are never
// changed.
bool poles(Database& site, Database& field, ExchangeResult& r) {
    RowTable s, f;
    if (!loadTable(site, QStringLiteral("Sighter_Poles"), &s) ||
        !loadTable(field, QStringLiteral("Sighter_poles"), &f) ||
        f.col(QStringLiteral("name")) < 0) {
        r.notes << QStringLiteral("Prisms skipped: no poles table in both databases.");
        return true;
    }
    const int fName = f.col(QStringLiteral("name"));
    return inTransactions(site, field, [&] {
        for (size_t i = 0; i < f.rows.size(); ++i) {
            const QVariant n = f.rows[i][fName];
            if (n.isNull() || s.find(QStringLiteral("Name"), n.toString()) >= 0) continue;
            if (!writeByName(site, r.notes, s, -1, f, int(i))) return false;
        }
        return true;
    });
}

}  // namespace

ExchangeResult ExchangeReferenceTables(Database& site, Database& field,
                                       const std::function<void(const QString&)>& status) {
    ExchangeResult r;
    // Stages run in this fixed order. Each one's label goes to `status` before it runs, and `what`
    // names it in a failure note.
    const struct {
        const char* label;
        bool (*run)(Database&, Database&, ExchangeResult&);
        const char* what;
    } stages[] = {{"Tranferring Units from CE", units, "units"},
                  {"Tranferring Datums", datums, "datums"},
                  {"Tranferring Prisms", poles, "prisms"}};
    for (const auto& st : stages) {
        status(QString::fromLatin1(st.label));
        if (!st.run(site, field, r)) {
            r.ok = false;
            // The site's error is reported when it has one; otherwise the field database's error
            // is used.
            const db::Error e = site.lastError() ? site.lastError() : field.lastError();
            r.notes << QStringLiteral("The exchange of %1 failed: %2")
                           .arg(QString::fromLatin1(st.what), e.description);
            // A full disk, a lock or damage would fail the next stages the same way.
            if (!db::isRowError(e.number)) break;
        }
    }
    // Both catalogues are refreshed whether or not a stage failed.
    site.catalogue().refresh();
    field.catalogue().refresh();
    status(QStringLiteral("Done."));
    return r;
}

}  // namespace qx::field
