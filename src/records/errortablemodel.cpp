/*
 * The model copies one table into memory, each row with its rowid, and views read only that copy.
 * Every edit, insertion or deletion is written to the database first, and the copy changes only
 * after the write succeeds. fit turns typed text into a value the field's type and size accept,
 * and setData calls it before any UPDATE. load must run before the other calls, because table_ and
 * fields_ come from it. Failures are kept in error_ for lastError; a refused edit also emits
 * refused.
 */
#include "records/errortablemodel.h"

#include "records/editsession.h"

namespace qx::rec {

using db::quoteIdent;

namespace {

// A typed value as the field will hold it; false when it does not fit.
bool fit(const db::FieldDef& f, const QString& text, QVariant* out) {
    // Empty text becomes Null for every type, so clearing a cell never fails the fit.
    if (text.isEmpty()) {
        *out = QVariant();
        return true;
    }
    const bool isText = f.type == db::TypeText || f.type == db::TypeChar || f.type == db::TypeMemo;
    if (isText) {
        *out = text;
        // Memo fields and sizes of zero or below have no length limit; otherwise "abcdef" into a
        // size-5 field is refused, although out is still set.
        return f.type == db::TypeMemo || f.size <= 0 || text.size() <= f.size;
    }
    bool ok = false;
    switch (f.type) {
        case db::TypeBoolean: {
            const QString t = text.trimmed().toLower();
            // Booleans store -1 for true/yes and 0 for false/no; any number maps nonzero to -1
            // ("2" gives -1, "0" gives 0), and any other text is refused.
            if (t == u"true" || t == u"yes")
                *out = -1;
            else if (t == u"false" || t == u"no")
                *out = 0;
            else {
                const double d = t.toDouble(&ok);
                *out = d != 0 ? -1 : 0;
                return ok;
            }
            return true;
        }
        case db::TypeByte:
        case db::TypeInteger:
        case db::TypeLong:
        case db::TypeBigInt: {
            // The text is parsed as 64-bit and then range-checked by type: "300" parses but fails
            // a Byte's 0..255, and "40000" fails an Integer. BigInt spans the whole qint64 range,
            // so only a failed parse refuses it.
            const qint64 v = text.trimmed().toLongLong(&ok);
            const qint64 lo = f.type == db::TypeByte      ? 0
                              : f.type == db::TypeInteger ? -32768
                              : f.type == db::TypeLong    ? -2147483648LL
                                                          : LLONG_MIN;
            const qint64 hi = f.type == db::TypeByte      ? 255
                              : f.type == db::TypeInteger ? 32767
                              : f.type == db::TypeLong    ? 2147483647LL
                                                          : LLONG_MAX;
            *out = v;
            return ok && v >= lo && v <= hi;
        }
        case db::TypeDate: {
            // Both a full ISO date-time and a bare ISO date are accepted; a bare date gets the
            // time 00:00.
            const QDateTime dt = QDateTime::fromString(text.trimmed(), Qt::ISODate);
            const QDate d = QDate::fromString(text.trimmed(), Qt::ISODate);
            if (!dt.isValid() && !d.isValid()) return false;
            *out = db::canonicalDate(dt.isValid() ? dt : QDateTime(d, QTime(0, 0)));
            return true;
        }
        default: {
            // Every remaining type is read as a double; Single fields pass through db::singleValue
            // first.
            const double d = text.trimmed().toDouble(&ok);
            *out = f.type == db::TypeSingle ? db::singleValue(d) : d;
            return ok;
        }
    }
}

}  // namespace

ErrorTableModel::ErrorTableModel(db::Database& db, QObject* parent)
    : QAbstractTableModel(parent), db_(db) {}

bool ErrorTableModel::load(const QString& table) {
    // The reset brackets the whole reload, so views never see rows_ and fields_ out of step. It
    // also ends on failure, leaving an empty model.
    beginResetModel();
    rows_.clear();
    // An empty stored name means the catalogue does not know the table; that is the test just
    // below.
    table_ = db_.catalogue().tableName(table);
    fields_ = db_.catalogue().fields(table_);
    error_.clear();
    bool ok = !table_.isEmpty();
    if (ok) {
        // rowid is column 0, so statement column i+1 maps to fields_[i].
        QStringList cols = {QStringLiteral("rowid")};
        for (const db::FieldDef& f : fields_) cols << quoteIdent(f.name);
        db::Statement s =
            db_.prepare(QStringLiteral("SELECT ") + cols.join(u',') + QStringLiteral(" FROM ") +
                        quoteIdent(table_) + QStringLiteral(" ORDER BY rowid"));
        while (s.isValid() && s.next()) {
            Row r;
            r.rowid = s.intValue(0);
            r.values.resize(fields_.size());
            for (int i = 0; i < fields_.size(); ++i) r.values[i] = s.value(i + 1);
            rows_.push_back(std::move(r));
        }
        // The loop stops at the end or at an error, so a read that fails midway returns false with
        // the rows read so far kept.
        ok = s.isValid() && s.ok();
        if (!ok) error_ = s.isValid() ? s.lastError().description : db_.lastError().description;
    } else {
        error_ = QStringLiteral("The engine cannot find the input table or query '%1'.").arg(table);
    }
    endResetModel();
    return ok;
}

int ErrorTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

int ErrorTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(fields_.size());
}

QVariant ErrorTableModel::data(const QModelIndex& index, int role) const {
    // Display and edit roles both return the formatted text, so the editor opens with what the
    // cell shows.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole)) return {};
    const QVariant& v = rows_[size_t(index.row())].values[index.column()];
    return displayText(v, fields_[index.column()].type);
}

QVariant ErrorTableModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Vertical headers are 1-based row positions, not rowids.
    if (o == Qt::Horizontal) return section < fields_.size() ? fields_[section].name : QVariant();
    return section + 1;
}

Qt::ItemFlags ErrorTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Auto-increment fields stay read-only; every other column is editable.
    if (index.isValid() && !fields_[index.column()].autoIncrement) f |= Qt::ItemIsEditable;
    return f;
}

bool ErrorTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    const db::FieldDef& f = fields_[index.column()];
    QVariant v;
    // A refused value leaves both the database and the row in memory unchanged.
    if (!fit(f, value.toString(), &v)) {
        error_ = QStringLiteral("'%1' does not fit the field %2.").arg(value.toString(), f.name);
        Q_EMIT refused(error_);
        return false;
    }
    Row& r = rows_[size_t(index.row())];
    db::Statement s =
        db_.prepare(QStringLiteral("UPDATE ") + quoteIdent(table_) + QStringLiteral(" SET ") +
                    quoteIdent(f.name) + QStringLiteral("=? WHERE rowid=?"));
    // The UPDATE is keyed by rowid, so one of several identical rows changes alone. The copy in
    // memory is updated only after exec succeeds.
    if (!s.isValid() || !s.bind(1, v) || !s.bindInt(2, r.rowid) || !s.exec()) {
        error_ = s.isValid() ? s.lastError().description : db_.lastError().description;
        Q_EMIT refused(error_);
        return false;
    }
    r.values[index.column()] = v;
    Q_EMIT dataChanged(index, index);
    return true;
}

bool ErrorTableModel::insertRows(int, int count, const QModelIndex& parent) {
    if (parent.isValid() || count < 1) return false;
    // One transaction covers all the inserts. The row argument is ignored, and new rows go at the
    // end with cells sized to the column count.
    db::Transaction tx(db_);
    std::vector<Row> added;
    db::Statement s = db_.prepare(QStringLiteral("INSERT INTO ") + quoteIdent(table_) +
                                  QStringLiteral(" DEFAULT VALUES"));
    for (int i = 0; i < count && s.isValid(); ++i) {
        s.reset();
        if (!s.exec()) break;
        Row r;
        r.rowid = db_.lastInsertRowId();
        r.values.resize(fields_.size());
        added.push_back(std::move(r));
    }
    // If any insert or the commit fails, no row is added to the model.
    if (int(added.size()) != count || !tx.commit()) {
        error_ = s.isValid() ? s.lastError().description : db_.lastError().description;
        return false;
    }
    beginInsertRows({}, int(rows_.size()), int(rows_.size()) + count - 1);
    for (Row& r : added) rows_.push_back(std::move(r));
    endInsertRows();
    return true;
}

bool ErrorTableModel::removeRows(int row, int count, const QModelIndex& parent) {
    // The range row..row+count-1 must lie within the rows held.
    if (parent.isValid() || row < 0 || count < 1 || size_t(row + count) > rows_.size())
        return false;
    db::Transaction tx(db_);
    db::Statement s = db_.prepare(QStringLiteral("DELETE FROM ") + quoteIdent(table_) +
                                  QStringLiteral(" WHERE rowid=?"));
    bool ok = tx.ok() && s.isValid();
    // Deletion stops at the first failed bind or exec; rows leave the model only after the commit.
    for (int i = row; ok && i < row + count; ++i) {
        s.reset();
        ok = s.bindInt(1, rows_[size_t(i)].rowid) && s.exec();
    }
    if (!ok || !tx.commit()) {
        error_ = s.isValid() ? s.lastError().description : db_.lastError().description;
        return false;
    }
    beginRemoveRows({}, row, row + count - 1);
    rows_.erase(rows_.begin() + row, rows_.begin() + row + count);
    endRemoveRows();
    return true;
}

}  // namespace qx::rec
