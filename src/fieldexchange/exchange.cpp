#include "fieldexchange/exchange.h"

#include <QDateTime>
#include <algorithm>
#include <vector>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/engine.h"
#include "fieldexchange/fieldimport.h"
#include "fieldexchange/valuefit.h"

namespace qx::field {

using db::Database;
using db::FieldDef;
using db::quoteIdent;

namespace {

// A whole (small) table in memory, with row ids.
struct Table {
    QString name;
    QVector<FieldDef> fields;
    std::vector<qint64> rowids;
    std::vector<QVector<QVariant>> rows;

    int col(const QString& n) const {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(n, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    // Row whose `key` column equals `value` without regard to case; -1 when none.
    int find(const QString& key, const QString& value) const {
        const int c = col(key);
        for (size_t r = 0; c >= 0 && r < rows.size(); ++r)
            if (!rows[r][c].isNull() &&
                rows[r][c].toString().compare(value, Qt::CaseInsensitive) == 0)
                return static_cast<int>(r);
        return -1;
    }
};

bool load(Database& db, const QString& name, Table* t) {
    t->name = db.catalogue().tableName(name);
    if (t->name.isEmpty()) return false;
    t->fields = db.catalogue().fields(t->name);
    QStringList cols = {QStringLiteral("rowid")};
    for (const FieldDef& f : t->fields) cols << quoteIdent(f.name);
    db::Statement s =
        db.prepare(QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM ") +
                   quoteIdent(t->name) + QStringLiteral(" ORDER BY rowid"));
    while (s.next()) {
        t->rowids.push_back(s.intValue(0));
        QVector<QVariant> v(t->fields.size());
        for (int i = 0; i < t->fields.size(); ++i) v[i] = s.value(i + 1);
        t->rows.push_back(std::move(v));
    }
    return s.ok();
}

// Writes the values of `src` row `r` into `dst` by field name (only `only` when given): a
// new row when `rowid` < 0, else that row. Counters of `dst` are never written. A value
// that does not fit its field (not a number, not a date, bytes for text, out of range) is
// written as Null and noted in `notes`.
bool writeByName(Database& db, QStringList& notes, const Table& dst, qint64 rowid, const Table& src,
                 int r, const QStringList& only = {}) {
    QStringList cols;
    QVariantList vals;
    for (const FieldDef& f : dst.fields) {
        if (f.autoIncrement) continue;
        if (!only.isEmpty() && !only.contains(f.name, Qt::CaseInsensitive)) continue;
        const int c = src.col(f.name);
        if (c < 0) continue;
        QVariant v;
        const QVariant& in = src.rows[size_t(r)][c];
        if (fitValue(f, in, &v) == Fit::Bad) {
            const QString shown = in.metaType().id() == QMetaType::QByteArray
                                      ? QStringLiteral("(bytes)")
                                      : QStringLiteral("'%1'").arg(in.toString());
            notes << QStringLiteral("Value %1 not stored in %2.%3: not a valid value; left empty.")
                         .arg(shown, dst.name, f.name);
        }
        cols << quoteIdent(f.name);
        vals << v;
    }
    if (cols.isEmpty()) return true;
    QString sql;
    if (rowid < 0) {
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i) marks << QStringLiteral("?");
        sql = QStringLiteral("INSERT INTO ") + quoteIdent(dst.name) + u'(' + cols.join(u',') +
              QStringLiteral(") VALUES(") + marks.join(u',') + u')';
    } else {
        QStringList sets;
        for (const QString& c : cols) sets << c + QStringLiteral("=?");
        sql = QStringLiteral("UPDATE ") + quoteIdent(dst.name) + QStringLiteral(" SET ") +
              sets.join(u',') + QStringLiteral(" WHERE rowid=?");
        vals << rowid;
    }
    db::Statement s = db.prepare(sql);
    return s.isValid() && s.bindAll(vals) && s.exec();
}

// The number of an ID whose trimmed text is all digits; 0 otherwise.
long long numericId(const QVariant& v) {
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) return 0;
    for (QChar c : t)
        if (!c.isDigit()) return 0;
    return t.toLongLong();
}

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
    db::Transaction a(site), b(field);
    if (!a.ok() || !b.ok() || !stage()) return false;
    return a.commit() && b.commit();
}

bool units(Database& site, Database& field, ExchangeResult& r) {
    Table s, f;
    if (!load(site, QStringLiteral("Sighter_Units"), &s) ||
        !load(field, QStringLiteral("Sighter_units"), &f)) {
        r.notes << QStringLiteral("Units skipped: no units table in both databases.");
        return true;
    }
    const int sUnit = s.col(QStringLiteral("Unit")), sId = s.col(QStringLiteral("ID"));
    const int fUnit = f.col(QStringLiteral("unit")), fId = f.col(QStringLiteral("id"));
    if (sUnit < 0 || sId < 0 || fUnit < 0) {
        r.notes << QStringLiteral("Units skipped: the units tables lack Unit or ID.");
        return true;
    }
    const int unitWidth = s.fields[sUnit].size, idWidth = s.fields[sId].size;
    const QStringList shape = {"unit", "id",      "minx",    "maxx",  "miny",
                               "maxy", "centerx", "centery", "radius"};
    return inTransactions(site, field, [&] {
        // 1. Units only the field database knows.
        for (size_t i = 0; i < f.rows.size(); ++i) {
            const QVariant u = f.rows[i][fUnit];
            if (u.isNull() || s.find(QStringLiteral("Unit"), u.toString()) >= 0) continue;
            if (unitWidth > 0 && u.toString().size() > unitWidth) {
                r.notes << QStringLiteral("Unit %1 is longer than %2 characters; not added.")
                               .arg(u.toString())
                               .arg(unitWidth);
                continue;
            }
            if (!writeByName(site, r.notes, s, -1, f, int(i), shape)) return false;
        }
        s = Table{};
        if (!load(site, QStringLiteral("Sighter_Units"), &s)) return false;
        // 2. Last IDs, never lowered, sent back to the field database.
        const bool errorsTable = site.catalogue().tableExists(QStringLiteral("Field Errors"));
        for (size_t i = 0; i < s.rows.size(); ++i) {
            const QVariant u = s.rows[i][sUnit];
            if (u.isNull()) continue;
            const QString unit = u.toString();
            const int fr = f.find(QStringLiteral("unit"), unit);
            long long last = std::max(db::lastNumericId(site, QStringLiteral("Context"), unit),
                                      numericId(s.rows[i][sId]));
            // An ID too long for the site was cut to fit "Field Errors": no object number.
            if (errorsTable)
                last = std::max(last, db::lastNumericId(site, QStringLiteral("Field Errors"), unit,
                                                        kValueTooLong, idWidth));
            if (fr >= 0 && fId >= 0) last = std::max(last, numericId(f.rows[size_t(fr)][fId]));
            s.rows[i][sId] = db::JustifyID(QString::number(last), idWidth);
            if (!writeByName(site, r.notes, s, s.rowids[i], s, int(i), {QStringLiteral("ID")}))
                return false;
            if (!writeByName(field, r.notes, f, fr >= 0 ? f.rowids[size_t(fr)] : -1, s, int(i)))
                return false;
        }
        return true;
    });
}

bool datums(Database& site, Database& field, ExchangeResult& r) {
    Table s, f;
    if (!load(site, QStringLiteral("Sighter_Datums"), &s) ||
        !load(field, QStringLiteral("Sighter_datums"), &f) || s.col(QStringLiteral("Name")) < 0 ||
        f.col(QStringLiteral("name")) < 0) {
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
            if (sr < 0) {
                if (!writeByName(site, r.notes, s, -1, f, int(i))) return false;
                continue;
            }
            const QDateTime fd = fDay >= 0 ? dayOf(f.rows[i][fDay]) : QDateTime();
            const QDateTime sd = sDay >= 0 ? dayOf(s.rows[size_t(sr)][sDay]) : QDateTime();
            if (fd.isValid() && sd.isValid() && fd > sd &&
                !writeByName(site, r.notes, s, s.rowids[size_t(sr)], f, int(i)))
                return false;
        }
        for (size_t i = 0; i < s.rows.size(); ++i) {
            const QVariant n = s.rows[i][sName];
            if (n.isNull() || f.find(QStringLiteral("name"), n.toString()) >= 0) continue;
            if (!writeByName(field, r.notes, f, -1, s, int(i))) return false;
        }
        return true;
    });
}

bool poles(Database& site, Database& field, ExchangeResult& r) {
    Table s, f;
    if (!load(site, QStringLiteral("Sighter_Poles"), &s) ||
        !load(field, QStringLiteral("Sighter_poles"), &f) || f.col(QStringLiteral("name")) < 0) {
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
            const db::Error e = site.lastError() ? site.lastError() : field.lastError();
            r.notes << QStringLiteral("The exchange of %1 failed: %2")
                           .arg(QString::fromLatin1(st.what), e.description);
            // A full disk, a lock or damage would fail the next stages the same way.
            if (!db::isRowError(e.number)) break;
        }
    }
    site.catalogue().refresh();
    field.catalogue().refresh();
    status(QStringLiteral("Done."));
    return r;
}

}  // namespace qx::field
