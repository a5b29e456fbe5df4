// Record sets. Updatable sets keep a keyset of rowids (8 bytes a row) and read one row at a
// time by rowid; table-type sets order the keyset by their index, loaded only when a move
// needs it (a seek alone is one indexed query). Read-only sets over joins or aggregates
// cache the rows they have stepped over.

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "database/engine_p.h"

namespace qx::db {

namespace {
// This marks a keyset entry whose row this record set deleted. Moves step over it and recordCount
// leaves it out, while the other entries keep their positions.
constexpr qint64 kDeleted = std::numeric_limits<qint64>::min();
}

// The state behind a Recordset, in one of two modes. In keyset mode, ks lists the set's rowids in
// order and rowStmt fetches one row by rowid. In cache mode, stream is stepped and the rows passed
// are kept in rows; ForwardOnly keeps only the current row. pos indexes whichever list is in use.
// Edits collect in buf and dirty until update().
class RecordsetImpl {
  public:
    Database* db = nullptr;
    RecordsetType type = RecordsetType::Dynaset;
    QString table;  // base table, empty when read-only over SQL
    QStringList names;
    // A column mapped to -1 has no base field, so setValue refuses it with 3164.
    QVector<int> baseField;       // per column: index into fieldDefs or -1
    QVector<FieldDef> fieldDefs;  // of the base table
    bool updatable = false;
    Error error;

    // keyset mode
    bool keyset = false;
    // This query yields the set's rowids in order. loadKeyset runs it only when ksLoaded is false.
    QString keysetSql;
    QVariantList params;
    std::vector<qint64> ks;
    bool ksLoaded = false;
    // Built by positionOf when its size differs from ks. loadKeyset clears it, and an added row
    // changes ks's size, so either one forces a rebuild.
    std::vector<std::pair<qint64, qint64>> byRowid;  // (rowid, position), sorted; lazily
    Statement rowStmt;
    QString index;
    QStringList keyCols;  // quoted

    // cache mode
    Statement stream;
    std::vector<QVector<QVariant>> rows;
    bool streamDone = false;

    // pos is -2 after seek() or setBookmark(). The row is current, but its place in ks is unknown
    // until ensurePosition looks it up.
    qint64 pos = -1;  // -1: BOF; size: EOF
    qint64 cur = 0;   // rowid of the current row (keyset mode), 0 none
    bool hasCurrent = false;
    bool noMatch = false;
    QVector<QVariant> row;
    qint64 lastModified = 0;

    // 0 means no pending change.
    int editMode = 0;  // 1 edit, 2 add
    QVector<QVariant> buf;
    QVector<bool> dirty;

    // The error goes both to this set and to the database. fail returns false so callers can
    // return its result directly.
    bool fail(int n, const QString& t) {
        error = {n, t};
        if (db) db->setError(n, t);
        return false;
    }
    // Copies the database's last error after a statement failed. A detached set reports ErrNotOpen
    // instead.
    bool failDb() {
        error = db ? db->lastError() : Error{ErrNotOpen, QStringLiteral("Record set is closed.")};
        return false;
    }
    bool alive() {
        if (db) return true;
        return fail(ErrNotOpen, QStringLiteral("Object invalid or no longer set."));
    }

    // Runs keysetSql with the set's parameters once. setIndex, and updates on Table sets, clear
    // ksLoaded so that the next move reloads the keyset in the current order.
    bool loadKeyset() {
        if (ksLoaded) return true;
        ks.clear();
        byRowid.clear();
        Statement st = db->prepare(keysetSql);
        if (!st.isValid() || !st.bindAll(params)) return failDb();
        while (st.next()) ks.push_back(st.intValue(0));
        if (!st.ok()) return failDb();
        ksLoaded = true;
        return true;
    }
    // Binary search of (rowid, position) pairs sorted by rowid. The probe (rowid, -1) sorts before
    // any real pair with that rowid, so lower_bound lands on the match if there is one. Returns -1
    // when the rowid is not in ks.
    qint64 positionOf(qint64 rowid) {
        if (byRowid.size() != ks.size()) {
            byRowid.clear();
            byRowid.reserve(ks.size());
            for (size_t i = 0; i < ks.size(); ++i) byRowid.emplace_back(ks[i], qint64(i));
            std::sort(byRowid.begin(), byRowid.end());
        }
        auto it =
            std::lower_bound(byRowid.begin(), byRowid.end(), std::make_pair(rowid, qint64(-1)));
        if (it == byRowid.end() || it->first != rowid) return -1;
        return it->second;
    }
    // Positions on `rowid` for the next move when its place in the keyset is needed.
    bool ensurePosition() {
        if (!keyset) return true;
        if (!loadKeyset()) return false;
        // The lookup runs only when pos does not already point at the current row, as after a seek
        // (pos -2) or a keyset reload. If the row is not found, pos is left as it is.
        if (hasCurrent && (pos < 0 || pos >= qint64(ks.size()) || ks[size_t(pos)] != cur)) {
            const qint64 p = positionOf(cur);
            if (p >= 0) pos = p;
        }
        return true;
    }
    bool fetchRow(qint64 rowid) {
        // Reset before binding, because the statement may still be positioned from an earlier
        // call.
        rowStmt.reset();
        rowStmt.bindInt(1, rowid);
        if (!rowStmt.next()) {
            if (!rowStmt.ok()) return failDb();
            // A row deleted elsewhere gives false without an error, so moveTo steps past it.
            return false;  // row gone
        }
        row.resize(rowStmt.columnCount());
        for (int i = 0; i < row.size(); ++i) row[i] = rowStmt.value(i);
        // Reset again once the values are copied, so the statement stays unstepped between
        // fetches.
        rowStmt.reset();
        cur = rowid;
        hasCurrent = true;
        return true;
    }
    bool streamTo(qint64 p) {
        // Steps the stream until rows has index p or the stream ends. moveLast passes the largest
        // qint64 to read everything. A failed step is reported only when the stream stops.
        while (!streamDone && qint64(rows.size()) <= p) {
            if (stream.next()) {
                QVector<QVariant> r(stream.columnCount());
                for (int i = 0; i < r.size(); ++i) r[i] = stream.value(i);
                rows.push_back(std::move(r));
            } else {
                streamDone = true;
                if (!stream.ok()) return failDb();
            }
        }
        return true;
    }

    // Moves to position p (keyset or cache); sets BOF/EOF state.
    bool moveTo(qint64 p, int dir) {
        noMatch = false;
        hasCurrent = false;
        if (keyset) {
            if (!loadKeyset()) return false;
            while (p >= 0 && p < qint64(ks.size())) {
                if (ks[size_t(p)] != kDeleted && fetchRow(ks[size_t(p)])) {
                    pos = p;
                    return true;
                }
                // fetchRow sets error only when the statement fails. A vanished row leaves error
                // unset, and the loop moves on.
                if (error) return false;
                p += dir;
            }
            pos = p < 0 ? -1 : qint64(ks.size());
            return true;
        }
        if (type == RecordsetType::ForwardOnly) {
            // A forward-only set keeps no rows, so the only position it can reach is the next one.
            if (p != pos + 1)
                return fail(ErrUnsupported, QStringLiteral("Operation is not supported for this "
                                                           "type of object."));
            pos = p;
            if (!streamDone && stream.next()) {
                row.resize(stream.columnCount());
                for (int i = 0; i < row.size(); ++i) row[i] = stream.value(i);
                hasCurrent = true;
                return true;
            }
            streamDone = true;
            return stream.ok() ? true : failDb();
        }
        if (p < 0) {
            pos = -1;
            return true;
        }
        if (!streamTo(p)) return false;
        if (p < qint64(rows.size())) {
            row = rows[size_t(p)];
            pos = p;
            hasCurrent = true;
            return true;
        }
        // Past the last row, pos is the count of rows read, which eof() treats as EOF.
        pos = qint64(rows.size());
        return true;
    }
    qint64 size() const { return keyset ? qint64(ks.size()) : qint64(rows.size()); }

    // Each column is matched to a base-table field through the origin column and table that
    // rowStmt reports. Columns that come from other tables, or from expressions, stay at -1.
    bool setupBase(const QString& base) {
        table = db->catalogue().tableName(base);
        fieldDefs = db->catalogue().fields(table);
        baseField.fill(-1, names.size());
        for (int i = 0; i < names.size(); ++i) {
            const QString origin = rowStmt.isValid() ? rowStmt.columnOrigin(i) : names[i];
            const QString otab = rowStmt.isValid() ? rowStmt.columnTable(i) : table;
            if (otab.compare(table, Qt::CaseInsensitive) != 0) continue;
            for (int k = 0; k < fieldDefs.size(); ++k)
                if (fieldDefs[k].name.compare(origin, Qt::CaseInsensitive) == 0) baseField[i] = k;
        }
        // Whether the set is updatable depends only on its type. Columns without a base field are
        // refused one by one in setValue.
        updatable = type != RecordsetType::Snapshot && type != RecordsetType::ForwardOnly;
        return true;
    }

    // Jet's conversion of an assigned value to its field's type.
    bool convert(const FieldDef& f, const QVariant& in, QVariant* out) {
        // A Null passes for any type unless the field is required, which gives error 3314.
        if (in.isNull()) {
            if (f.required)
                return fail(
                    3314,
                    QStringLiteral("The field '%1' cannot contain a Null value.").arg(f.name));
            *out = QVariant();
            return true;
        }
        const bool isText = in.metaType().id() == QMetaType::QString;
        const QString s = isText ? in.toString() : QString();
        // Converts to a number the way Jet does: a Bool becomes -1 or 0; text is trimmed and
        // parsed as a number, or as "true"/"false" in any case. For example, " 42 " gives 42 and
        // "TRUE" gives -1.
        auto number = [&](double* d) {
            if (in.metaType().id() == QMetaType::Bool) {
                *d = in.toBool() ? -1 : 0;
                return true;
            }
            if (isText) {
                bool ok = false;
                *d = s.trimmed().toDouble(&ok);
                if (!ok && s.trimmed().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
                    *d = -1;
                    ok = true;
                } else if (!ok &&
                           s.trimmed().compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
                    *d = 0;
                    ok = true;
                }
                return ok;
            }
            bool ok = false;
            *d = in.toDouble(&ok);
            return ok;
        };
        const auto conversionError = [&] {
            return fail(ErrTypeConversion, QStringLiteral("Data type conversion error."));
        };
        double d = 0;
        switch (f.type) {
            case TypeText:
            case TypeChar:
            case TypeMemo: {
                // Bytes are not text: they would be stored as replacement characters.
                if (in.metaType().id() == QMetaType::QByteArray) return conversionError();
                // Doubles become text through jetNumberText and Bools become "True"/"False". Any
                // other value goes through toString().
                QString t = in.metaType().id() == QMetaType::Double ? jetNumberText(in.toDouble())
                                                                    : in.toString();
                if (in.metaType().id() == QMetaType::Bool)
                    t = in.toBool() ? QStringLiteral("True") : QStringLiteral("False");
                // The length is counted in QString units. Memo fields, and sizes of 0 or less,
                // have no limit. For example, "abcdef" in a Text(5) field fails with
                // ErrFieldTooSmall.
                if (f.type != TypeMemo && f.size > 0 && t.size() > f.size)
                    return fail(
                        ErrFieldTooSmall,
                        QStringLiteral("The field is too small to accept the amount of data "
                                       "you attempted to add.  Try inserting or pasting less "
                                       "data."));
                // The zero-length check applies to the converted text, so an empty string is
                // refused unless the field allows it.
                if (t.isEmpty() && !f.allowZeroLength)
                    return fail(
                        ErrZeroLength,
                        QStringLiteral("Field '%1' cannot be a zero-length string.").arg(f.name));
                *out = t;
                return true;
            }
            case TypeBoolean:
                if (!number(&d)) return conversionError();
                *out = qint64(d != 0 ? -1 : 0);
                return true;
            case TypeByte:
            case TypeInteger:
            case TypeLong:
            case TypeBigInt: {
                if (!number(&d)) return conversionError();
                // Under the default rounding mode, nearbyint rounds halves to even: 2.5 becomes 2
                // and 3.5 becomes 4. The range is then checked on the rounded value, so 255.4 fits
                // a Byte but 255.6 overflows.
                const double r = std::nearbyint(d);
                // The BigInt bounds sit inside the qint64 range, so the cast below cannot
                // overflow.
                const double lo = f.type == TypeByte      ? 0
                                  : f.type == TypeInteger ? -32768
                                  : f.type == TypeLong    ? -2147483648.0
                                                          : -9.2e18;
                const double hi = f.type == TypeByte      ? 255
                                  : f.type == TypeInteger ? 32767
                                  : f.type == TypeLong    ? 2147483647.0
                                                          : 9.2e18;
                if (r < lo || r > hi) return fail(ErrOverflow, QStringLiteral("Overflow"));
                *out = qint64(r);
                return true;
            }
            case TypeSingle:
                if (!number(&d)) return conversionError();
                // Values beyond the largest finite Single, and infinities or NaN, overflow before
                // singleValue stores the value.
                if (!std::isfinite(d) || std::fabs(d) > 3.402823466e38)
                    return fail(ErrOverflow, QStringLiteral("Overflow"));
                *out = singleValue(d);
                return true;
            case TypeDouble:
            case TypeFloat:
            case TypeCurrency:
            case TypeNumeric:
            case TypeDecimal:
                if (!number(&d)) return conversionError();
                // These types refuse only infinities and NaN. Finite doubles are stored as they
                // are.
                if (!std::isfinite(d)) return fail(ErrOverflow, QStringLiteral("Overflow"));
                *out = d;
                return true;
            case TypeDate: {
                if (in.metaType().id() == QMetaType::QDateTime) {
                    *out = canonicalDate(in.toDateTime());
                    return true;
                }
                // A QDate is taken as midnight of that day.
                if (in.metaType().id() == QMetaType::QDate) {
                    *out = canonicalDate(QDateTime(in.toDate(), QTime(0, 0)));
                    return true;
                }
                // Other values are read as date text. An empty result means the text could not be
                // parsed.
                const QString iso = jet::dateLiteralText(in.toString());
                if (iso.isEmpty()) return conversionError();
                *out = iso;
                return true;
            }
            default:
                *out = in;
                return true;
        }
    }
};

// Drops the statements and the database pointer. From then on alive() fails with ErrNotOpen and
// isOpen() is false.
void recordsetDetach(RecordsetImpl* r) {
    r->rowStmt = Statement();
    r->stream = Statement();
    r->db = nullptr;
    r->hasCurrent = false;
}

Recordset::Recordset() = default;
Recordset::~Recordset() {
    close();
}
Recordset::Recordset(Recordset&& o) noexcept : d_(std::move(o.d_)) {}
// This set's own impl is closed, and so unregistered, before the other one is taken over.
Recordset& Recordset::operator=(Recordset&& o) noexcept {
    if (this != &o) {
        close();
        d_ = std::move(o.d_);
    }
    return *this;
}

bool Recordset::isOpen() const {
    return d_ && d_->db;
}
void Recordset::close() {
    if (!d_) return;
    // Unregisters from the database's set of open record sets before detaching.
    if (d_->db) d_->db->impl()->recordsets.erase(d_.get());
    recordsetDetach(d_.get());
    d_.reset();
}

// Returned by lastError() when no impl exists, as for a default-constructed or moved-from set.
static const Error kNoRecordset{ErrNotOpen, QStringLiteral("Object invalid or no longer set.")};
const Error& Recordset::lastError() const {
    return d_ ? d_->error : kNoRecordset;
}

// ---------------------------------------------------------------------------------------
// Opening

Recordset Database::openTable(const QString& tableIn, const QString& index) {
    Recordset rs;
    clearError();
    const QString table = catalogue().tableName(tableIn);
    if (table.isEmpty()) {
        setError(
            ErrNoSuchTable,
            QStringLiteral("The engine cannot find the input table or query '%1'.").arg(tableIn));
        return rs;
    }
    auto d = std::make_unique<RecordsetImpl>();
    d->db = this;
    d->type = RecordsetType::Table;
    d->keyset = true;
    // A Table set keeps keyset mode with one row fetched per rowid. Its order is rowid until
    // setIndex picks an index.
    d->rowStmt = prepare(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(quoteIdent(table)));
    // If prepare fails, the empty Recordset is returned and the database keeps prepare's error.
    if (!d->rowStmt.isValid()) return rs;
    for (int i = 0; i < d->rowStmt.columnCount(); ++i) d->names << d->rowStmt.columnName(i);
    d->setupBase(table);
    d->keysetSql = QStringLiteral("SELECT rowid FROM %1 ORDER BY rowid").arg(quoteIdent(table));
    // d_ here is the database's impl; registering the set there lets the database reach every open
    // set.
    d_->recordsets.insert(d.get());
    rs.d_ = std::move(d);
    if (!index.isEmpty() && !rs.setIndex(index)) {
        // The error is copied first, because close() destroys the impl that holds it.
        const Error e = rs.lastError();
        rs.close();
        setError(e.number, e.description);
        return Recordset();
    }
    return rs;
}

Recordset Database::openRecordset(const QString& source, RecordsetType type,
                                  const QVariantList& params) {
    Recordset rs;
    clearError();
    if (!isOpen()) {
        setError(ErrNotOpen, QStringLiteral("No database is open."));
        return rs;
    }
    const QString s = source.trimmed();
    // Text counts as SQL when it starts with SELECT or TRANSFORM, or starts with "(" and contains
    // "select". Any other text is taken as a table or saved-query name.
    const bool isSql =
        s.startsWith(QLatin1String("select"), Qt::CaseInsensitive) ||
        s.startsWith(QLatin1String("transform"), Qt::CaseInsensitive) ||
        (s.startsWith(u'(') && s.contains(QLatin1String("select"), Qt::CaseInsensitive));
    QString jet = source;
    if (!isSql) {
        if (type == RecordsetType::Table) return openTable(source);
        const QString table = catalogue().tableName(source);
        if (table.isEmpty()) {
            const auto q = catalogue().query(source);
            if (!q) {
                setError(ErrNoSuchTable,
                         QStringLiteral("The engine cannot find the input table or query '%1'.")
                             .arg(source));
                return rs;
            }
            jet = q->sql;
        } else {
            jet = QStringLiteral("SELECT * FROM [%1]").arg(table);
            // The name goes inside [ ], which cannot hold a "]", so such names are refused.
            if (table.contains(u']')) {
                setError(ErrUnsupported, QStringLiteral("Unsupported table name '%1'.").arg(table));
                return rs;
            }
        }
    }
    // A Table type asked for over SQL or a query is opened as a Dynaset.
    if (type == RecordsetType::Table) type = RecordsetType::Dynaset;
    jet::Translation t;
    Error e;
    // Names that are tables, or neither tables nor saved queries, give nullopt. A saved query
    // gives its SQL, which the translation then takes in.
    if (!jet::translate(jet, &t, &e, [this](const QString& n) -> std::optional<QString> {
            if (catalogue().tableExists(n)) return std::nullopt;
            const auto q = catalogue().query(n);
            return q ? std::optional<QString>(q->sql) : std::nullopt;
        })) {
        setError(e.number, e.description);
        return rs;
    }
    auto d = std::make_unique<RecordsetImpl>();
    d->db = this;
    d->type = type;
    d->params = params;
    // Keyset mode is used only when the translation supplies keysetSql for a Dynaset. Every other
    // select is streamed, and a Dynaset then becomes a read-only Snapshot.
    if (t.kind == jet::Translation::Select && type == RecordsetType::Dynaset &&
        !t.keysetSql.isEmpty()) {
        d->keyset = true;
        d->keysetSql = t.keysetSql;
        d->rowStmt = prepare(t.rowSql);
        if (!d->rowStmt.isValid()) return rs;
        for (int i = 0; i < d->rowStmt.columnCount(); ++i) d->names << d->rowStmt.columnName(i);
        d->setupBase(t.baseTable);
    } else {
        QString sql = t.sql;
        if (t.kind == jet::Translation::Transform) {
            sql = transformSql(*this, t, params);
            // An empty text from transformSql ends the open with an empty Recordset.
            if (sql.isEmpty()) return rs;
        } else if (t.kind != jet::Translation::Select) {
            setError(ErrUnsupported, QStringLiteral("Not a select query."));
            return rs;
        }
        if (type == RecordsetType::Dynaset) d->type = RecordsetType::Snapshot;
        d->stream = prepare(sql);
        if (!d->stream.isValid() || !d->stream.bindAll(params)) return rs;
        for (int i = 0; i < d->stream.columnCount(); ++i) d->names << d->stream.columnName(i);
    }
    d_->recordsets.insert(d.get());
    rs.d_ = std::move(d);
    // A newly opened set starts on its first row, or at EOF when it is empty.
    rs.moveFirst();
    return rs;
}

bool Recordset::setIndex(const QString& index) {
    if (!d_ || !d_->alive()) return false;
    // Only Table sets have a current index.
    if (d_->type != RecordsetType::Table)
        return d_->fail(ErrUnsupported,
                        QStringLiteral("Operation is not supported for this type of object."));
    const auto ix = d_->db->catalogue().index(d_->table, index);
    if (!ix)
        return d_->fail(3800, QStringLiteral("'%1' is not an index in this table.").arg(index));
    d_->index = ix->name;
    d_->keyCols.clear();
    QStringList order;
    // Index fields are joined by ';', and a leading '-' marks a descending one. For example,
    // "Unit;-ID" orders by Unit, ID DESC, rowid. The trailing rowid makes rows with equal keys
    // keep one fixed order.
    for (QString f : ix->fields.split(u';')) {
        const bool desc = f.startsWith(u'-');
        if (desc) f.remove(0, 1);
        d_->keyCols << quoteIdent(f);
        order << quoteIdent(f) + (desc ? QStringLiteral(" DESC") : QString());
    }
    order << QStringLiteral("rowid");
    d_->keysetSql = QStringLiteral("SELECT rowid FROM %1 ORDER BY %2")
                        .arg(quoteIdent(d_->table), order.join(QStringLiteral(", ")));
    // The keyset is reloaded in the new order at the next move that needs it, and the set returns
    // to BOF.
    d_->ksLoaded = false;
    d_->hasCurrent = false;
    d_->pos = -1;
    return true;
}

QString Recordset::index() const {
    return d_ ? d_->index : QString();
}

bool Recordset::seek(const QVariantList& keys, SeekOp op) {
    if (!d_ || !d_->alive()) return false;
    if (d_->type != RecordsetType::Table || d_->keyCols.isEmpty())
        return d_->fail(3251,
                        QStringLiteral("Operation is not supported for this type of object."));
    // Fewer values than index columns seek on a prefix of the index. More values than columns are
    // refused.
    if (keys.isEmpty() || keys.size() > d_->keyCols.size())
        return d_->fail(ErrSyntax, QStringLiteral("Wrong number of key values for the index."));
    QStringList conds;
    QStringList order;
    for (int i = 0; i < d_->keyCols.size(); ++i) order << d_->keyCols[i];
    order << QStringLiteral("rowid");
    // Equal matches each given key exactly. Every other SeekOp compares row values with >= on the
    // given keys. For example, keys {"A"} with Equal on index Unit;ID gives WHERE Unit = ? ...
    // LIMIT 1, which is the first such row in key order.
    if (op == SeekOp::Equal) {
        for (int i = 0; i < keys.size(); ++i) conds << d_->keyCols[i] + QStringLiteral(" = ?");
    } else {
        QStringList l, r;
        for (int i = 0; i < keys.size(); ++i) {
            l << d_->keyCols[i];
            r << QStringLiteral("?");
        }
        conds << QStringLiteral("(%1) >= (%2)").arg(l.join(", "), r.join(", "));
    }
    Statement st =
        d_->db->prepare(QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY %3 LIMIT 1")
                            .arg(quoteIdent(d_->table), conds.join(QStringLiteral(" AND ")),
                                 order.join(QStringLiteral(", "))));
    if (!st.isValid() || !st.bindAll(keys)) return d_->failDb();
    d_->editMode = 0;
    if (!st.next()) {
        if (!st.ok()) return d_->failDb();
        d_->noMatch = true;
        d_->hasCurrent = false;
        return true;
    }
    const qint64 rowid = st.intValue(0);
    // A row that the query finds but that cannot be fetched counts as no match.
    d_->noMatch = !d_->fetchRow(rowid);
    // Setting pos to -2 defers the keyset load. A seek alone costs one indexed query, and
    // ensurePosition finds the row's place when a move needs it.
    d_->pos = -2;  // the keyset place is looked up when a move needs it
    return !d_->error;
}

bool Recordset::noMatch() const {
    return d_ && d_->noMatch;
}

bool Recordset::moveFirst() {
    if (!d_ || !d_->alive()) return false;
    d_->editMode = 0;
    // A forward-only set cannot return to its first row once it is past it. openRecordset's own
    // moveFirst is the only one that succeeds, since it runs while pos is still -1.
    if (d_->type == RecordsetType::ForwardOnly && d_->pos >= 0)
        return d_->fail(ErrUnsupported,
                        QStringLiteral("Operation is not supported for this type of object."));
    return d_->moveTo(0, 1);
}

bool Recordset::moveLast() {
    if (!d_ || !d_->alive()) return false;
    d_->editMode = 0;
    if (d_->keyset) {
        if (!d_->loadKeyset()) return false;
        // Starts at the last keyset entry and steps backwards past deleted or vanished rows.
        return d_->moveTo(qint64(d_->ks.size()) - 1, -1);
    }
    if (d_->type == RecordsetType::ForwardOnly)
        return d_->fail(ErrUnsupported,
                        QStringLiteral("Operation is not supported for this type of object."));
    // A cached set has to read every remaining row to find its last one.
    if (!d_->streamTo(std::numeric_limits<qint64>::max())) return false;
    return d_->moveTo(qint64(d_->rows.size()) - 1, -1);
}

bool Recordset::moveNext() {
    if (!d_ || !d_->alive()) return false;
    d_->editMode = 0;
    // This puts pos on the current row's keyset place, so a move after seek() or setBookmark()
    // steps from that row.
    if (!d_->ensurePosition()) return false;
    if (eof()) return d_->fail(ErrNoCurrentRecord, QStringLiteral("No current record."));
    return d_->moveTo(d_->pos + 1, 1);
}

bool Recordset::movePrevious() {
    if (!d_ || !d_->alive()) return false;
    d_->editMode = 0;
    if (!d_->ensurePosition()) return false;
    if (bof()) return d_->fail(ErrNoCurrentRecord, QStringLiteral("No current record."));
    return d_->moveTo(d_->pos - 1, -1);
}

bool Recordset::bof() const {
    if (!d_) return true;
    if (d_->hasCurrent) return false;
    // After a failed seek the set is at EOF but not at BOF.
    if (d_->noMatch) return false;
    return d_->pos < 0 || d_->size() == 0;
}

bool Recordset::eof() const {
    if (!d_) return true;
    if (d_->hasCurrent) return false;
    if (d_->noMatch) return true;
    // An empty keyset is EOF as well as BOF.
    if (d_->keyset) return d_->pos >= qint64(d_->ks.size()) || (d_->ksLoaded && d_->ks.empty());
    if (d_->type == RecordsetType::ForwardOnly) return d_->streamDone;
    return d_->pos >= qint64(d_->rows.size()) || (d_->streamDone && d_->rows.empty());
}

qint64 Recordset::recordCount() {
    if (!d_ || !d_->alive()) return 0;
    if (d_->keyset) {
        // A Table set whose keyset is not loaded is counted with count(*), so no rowids are read.
        if (!d_->ksLoaded && d_->type == RecordsetType::Table) {
            Statement st = d_->db->prepare(
                QStringLiteral("SELECT count(*) FROM %1").arg(quoteIdent(d_->table)));
            return st.next() ? st.intValue(0) : 0;
        }
        if (!d_->loadKeyset()) return 0;
        // Rows this set deleted stay in ks as kDeleted, so they are excluded here.
        return qint64(
            std::count_if(d_->ks.begin(), d_->ks.end(), [](qint64 r) { return r != kDeleted; }));
    }
    // For example, a forward-only set at pos 2 with a current row gives 3: only the rows passed so
    // far are counted.
    if (d_->type == RecordsetType::ForwardOnly) return d_->pos + (d_->hasCurrent ? 1 : 0);
    // A cached set counts only the rows read so far; after moveLast, this is every row.
    return qint64(d_->rows.size());
}

Rows Recordset::getRows(int n) {
    Rows r;
    if (!d_ || !d_->alive()) return r;
    r.names = d_->names;
    r.columns.resize(size_t(d_->names.size()));
    // Values are collected column by column. Each copied row is moved past, so afterwards the
    // current row is the one after the last copied, or EOF. A failed move ends the batch early.
    for (int k = 0; k < n && !eof(); ++k) {
        if (!d_->hasCurrent) break;
        for (int i = 0; i < d_->row.size(); ++i) r.columns[size_t(i)].push_back(d_->row[i]);
        if (!moveNext()) break;
    }
    return r;
}

int Recordset::fieldCount() const {
    return d_ ? int(d_->names.size()) : 0;
}
QString Recordset::fieldName(int i) const {
    return d_ ? d_->names.value(i) : QString();
}
int Recordset::fieldIndex(const QString& name) const {
    if (!d_) return -1;
    for (int i = 0; i < d_->names.size(); ++i)
        if (d_->names[i].compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}
QVariant Recordset::value(int i) const {
    if (!d_) return {};
    // While an edit or addition is pending, reads return the buffered value, including defaults
    // and assigned values not yet written.
    if (d_->editMode && i >= 0 && i < d_->buf.size()) return d_->buf[i];
    if (!d_->hasCurrent) {
        d_->fail(ErrNoCurrentRecord, QStringLiteral("No current record."));
        return {};
    }
    return d_->row.value(i);
}
QVariant Recordset::value(const QString& name) const {
    const int i = fieldIndex(name);
    if (i < 0) {
        if (d_) d_->fail(ErrItemNotFound, QStringLiteral("Item not found in this collection."));
        return {};
    }
    return value(i);
}
bool Recordset::isUpdatable() const {
    return d_ && d_->updatable;
}

// ---------------------------------------------------------------------------------------
// Changes

bool Recordset::addNew() {
    if (!d_ || !d_->alive()) return false;
    if (!d_->updatable)
        return d_->fail(3027, QStringLiteral("Cannot update.  Database or object is read-only."));
    d_->editMode = 2;
    d_->buf.fill(QVariant(), d_->names.size());
    d_->dirty.fill(false, d_->names.size());
    // Defaults show in the new row as Jet shows them.
    for (int i = 0; i < d_->names.size(); ++i) {
        const int b = d_->baseField[i];
        // Defaults are shown in the buffer but not marked dirty, so the INSERT leaves those fields
        // to the table. Numeric text becomes an integer when it is whole, otherwise a double;
        // quoted text loses its quotes. For example, "0" gives 0, "1.5" gives 1.5 and "'abc'"
        // gives abc.
        if (b >= 0 && !d_->fieldDefs[b].defaultValue.isNull()) {
            const QString dv = d_->fieldDefs[b].defaultValue.toString();
            bool ok = false;
            const double num = dv.toDouble(&ok);
            d_->buf[i] =
                ok ? QVariant(num == std::floor(num) ? QVariant(qint64(num)) : QVariant(num))
                   : QVariant(dv.startsWith(u'\'') ? dv.mid(1, dv.size() - 2) : dv);
        }
    }
    return true;
}

bool Recordset::edit() {
    if (!d_ || !d_->alive()) return false;
    if (!d_->updatable)
        return d_->fail(3027, QStringLiteral("Cannot update.  Database or object is read-only."));
    if (!d_->hasCurrent) return d_->fail(ErrNoCurrentRecord, QStringLiteral("No current record."));
    d_->editMode = 1;
    d_->buf = d_->row;
    d_->dirty.fill(false, d_->names.size());
    return true;
}

bool Recordset::setValue(int i, const QVariant& v) {
    if (!d_ || !d_->alive()) return false;
    if (!d_->editMode)
        return d_->fail(3020, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    if (i < 0 || i >= d_->names.size())
        return d_->fail(ErrItemNotFound, QStringLiteral("Item not found in this collection."));
    const int b = d_->baseField[i];
    // Columns with no base field, and AutoNumber fields, cannot be assigned.
    if (b < 0) return d_->fail(3164, QStringLiteral("Field cannot be updated."));
    const FieldDef& f = d_->fieldDefs[b];
    if (f.autoIncrement) return d_->fail(3164, QStringLiteral("Field cannot be updated."));
    QVariant out;
    // The value is converted when it is assigned, so type, size and null errors appear here rather
    // than in update().
    if (!d_->convert(f, v, &out)) return false;
    d_->buf[i] = out;
    d_->dirty[i] = true;
    return true;
}

bool Recordset::setValue(const QString& name, const QVariant& v) {
    const int i = fieldIndex(name);
    if (i < 0) {
        if (d_)
            return d_->fail(ErrItemNotFound, QStringLiteral("Item not found in this collection."));
        return false;
    }
    return setValue(i, v);
}

bool Recordset::update() {
    if (!d_ || !d_->alive()) return false;
    if (!d_->editMode)
        return d_->fail(3020, QStringLiteral("Update or CancelUpdate without AddNew or Edit."));
    QStringList cols;
    QVariantList vals;
    for (int i = 0; i < d_->names.size(); ++i) {
        if (!d_->dirty[i]) continue;
        // Only dirty columns are written. setValue marks a column dirty only when it has a base
        // field, so the index here is never -1.
        cols << quoteIdent(d_->fieldDefs[d_->baseField[i]].name);
        vals << d_->buf[i];
    }
    Database& db = *d_->db;
    if (d_->editMode == 2) {
        QString sql;
        if (cols.isEmpty()) {
            // An addition with nothing assigned inserts a row built from the table's own defaults.
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteIdent(d_->table));
        } else {
            QStringList qs;
            for (int k = 0; k < cols.size(); ++k) qs << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1(%2) VALUES (%3)")
                      .arg(quoteIdent(d_->table), cols.join(", "), qs.join(", "));
        }
        if (!execNative(db, sql, vals)) return d_->failDb();
        const qint64 id = db.lastInsertRowId();
        d_->lastModified = id;
        d_->editMode = 0;
        if (d_->type == RecordsetType::Table) {
            d_->ksLoaded = false;  // reloaded in index order when a move needs it
        } else if (d_->ksLoaded) {
            // A dynaset with a loaded keyset shows the new row at its end. A Table set instead
            // reloads its keyset in index order.
            d_->ks.push_back(id);  // a dynaset shows added rows at its end
        }
        return true;
    }
    d_->editMode = 0;
    if (cols.isEmpty()) return true;
    QStringList sets;
    for (const QString& c : cols) sets << c + QStringLiteral(" = ?");
    // The rowid is bound last, matching the final "?" in WHERE rowid = ?.
    vals << d_->cur;
    if (!execNative(db,
                    QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                        .arg(quoteIdent(d_->table), sets.join(", ")),
                    vals))
        return d_->failDb();
    d_->lastModified = d_->cur;
    if (d_->type == RecordsetType::Table) d_->ksLoaded = false;
    // The row is read back, so the current values show what was stored.
    d_->fetchRow(d_->cur);
    return true;
}

void Recordset::cancelUpdate() {
    if (d_) d_->editMode = 0;
}

bool Recordset::deleteRow() {
    if (!d_ || !d_->alive()) return false;
    if (!d_->updatable)
        return d_->fail(3027, QStringLiteral("Cannot update.  Database or object is read-only."));
    if (!d_->hasCurrent) return d_->fail(ErrNoCurrentRecord, QStringLiteral("No current record."));
    // The current row's keyset place must be known, so that its entry can be marked kDeleted
    // below.
    if (!d_->ensurePosition()) return false;
    if (!execNative(*d_->db,
                    QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteIdent(d_->table)),
                    {d_->cur}))
        return d_->failDb();
    // The entry is marked rather than erased, so the other rows keep their positions and moves
    // step past it. Afterwards there is no current row, yet the set is at neither BOF nor EOF
    // until the next move.
    if (d_->pos >= 0 && d_->pos < qint64(d_->ks.size()) && d_->ks[size_t(d_->pos)] == d_->cur)
        d_->ks[size_t(d_->pos)] = kDeleted;
    d_->hasCurrent = false;
    d_->editMode = 0;
    return true;
}

qint64 Recordset::bookmark() const {
    // The bookmark is the current row's rowid, and 0 means no current row.
    return d_ && d_->hasCurrent ? d_->cur : 0;
}
qint64 Recordset::lastModified() const {
    return d_ ? d_->lastModified : 0;
}

bool Recordset::setBookmark(qint64 rowid) {
    if (!d_ || !d_->alive()) return false;
    if (!d_->keyset)
        return d_->fail(ErrUnsupported,
                        QStringLiteral("Operation is not supported for this type of object."));
    d_->editMode = 0;
    // A rowid whose row no longer exists gives error 3167.
    if (!d_->fetchRow(rowid)) return d_->fail(3167, QStringLiteral("Record is deleted."));
    // As after seek(), the row's keyset place is looked up only when a move needs it.
    d_->pos = -2;
    d_->noMatch = false;
    return true;
}

}  // namespace qx::db
