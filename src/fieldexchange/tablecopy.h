#pragma once
// Small tables copied between a site and a field database row by row, by field name.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <vector>

#include "database/engine.h"

namespace qx::field {

// A whole (small) table in memory, with row ids.
struct RowTable {
    QString name;
    QVector<db::FieldDef> fields;
    std::vector<qint64> rowids;
    std::vector<QVector<QVariant>> rows;

    int col(const QString& n) const {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name.compare(n, Qt::CaseInsensitive) == 0) return i;
        return -1;
    }
    // Row whose `key` column equals `value` without regard to case (and to surrounding
    // blanks when `trimmed`); -1 when none.
    int find(const QString& key, const QString& value, bool trimmed = false) const {
        const int c = col(key);
        const QString want = trimmed ? value.trimmed() : value;
        for (size_t r = 0; c >= 0 && r < rows.size(); ++r) {
            if (rows[r][c].isNull()) continue;
            const QString have = rows[r][c].toString();
            if ((trimmed ? have.trimmed() : have).compare(want, Qt::CaseInsensitive) == 0)
                return static_cast<int>(r);
        }
        return -1;
    }
};

// Reads the whole table `name` (its stored spelling, fields and rows in rowid order).
bool loadTable(db::Database& db, const QString& name, RowTable* t);

// Writes the values of `src` row `r` into `dst` by field name (only `only` when given): a
// new row when `rowid` < 0, else that row. Counters of `dst` are never written. A value
// that does not fit its field (not a number, not a date, bytes for text, out of range) is
// written as Null and noted in `notes`.
bool writeByName(db::Database& db, QStringList& notes, const RowTable& dst, qint64 rowid,
                 const RowTable& src, int r, const QStringList& only = {});

// The number of an ID whose trimmed text is all digits; 0 otherwise.
long long numericId(const QVariant& v);

}  // namespace qx::field
