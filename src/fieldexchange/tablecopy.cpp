#include "fieldexchange/tablecopy.h"

#include "fieldexchange/valuefit.h"

namespace qx::field {

using db::Database;
using db::FieldDef;
using db::quoteIdent;

bool loadTable(Database& db, const QString& name, RowTable* t) {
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
bool writeByName(Database& db, QStringList& notes, const RowTable& dst, qint64 rowid,
                 const RowTable& src, int r, const QStringList& only) {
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

long long numericId(const QVariant& v) {
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) return 0;
    for (QChar c : t)
        if (!c.isDigit()) return 0;
    return t.toLongLong();
}

}  // namespace qx::field
