// The Jet file reader over libmdb (mdbtools), the only file that includes its header.
// The file is opened without write access and libmdb's write functions are never called.

#include "database/jetreader.h"

#include <mdbtools.h>

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QTime>
#include <QtEndian>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

namespace qx::db {

namespace {

// Jet's column types and the engine's type for each. Every Jet type the engine can hold
// keeps its meaning; the ones it cannot are left out of the table with a note.
//
//   Jet column type        engine type      values
//   Yes/No          0x01   TypeBoolean      -1 / 0
//   Byte            0x02   TypeByte         0..255
//   Integer         0x03   TypeInteger      16-bit
//   Long (counter)  0x04   TypeLong         32-bit; auto-increment kept
//   Currency        0x05   TypeCurrency     64-bit count of 1/10000, as double
//   Single          0x06   TypeSingle
//   Double          0x07   TypeDouble
//   Date/Time       0x08   TypeDate         days since 1899-12-30 -> QDateTime
//   Binary          0x09   TypeBinary       blob
//   Text            0x0a   TypeText         width in characters (Jet 4 stores 2 bytes each)
//   OLE object      0x0b   TypeBinary       blob (long binary)
//   Memo            0x0c   TypeMemo
//   Replication ID  0x0f   TypeGuid         "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"
//   Decimal         0x10   TypeDecimal      exact text of the scaled number, as double
//   Attachment etc. 0x11+  -                not read
struct TypeMapping {
    int jet;
    int engine;
};
constexpr TypeMapping kTypeMap[] = {
    {MDB_BOOL, TypeBoolean},  {MDB_BYTE, TypeByte},      {MDB_INT, TypeInteger},
    {MDB_LONGINT, TypeLong},  {MDB_MONEY, TypeCurrency}, {MDB_FLOAT, TypeSingle},
    {MDB_DOUBLE, TypeDouble}, {MDB_DATETIME, TypeDate},  {MDB_BINARY, TypeBinary},
    {MDB_TEXT, TypeText},     {MDB_OLE, TypeBinary},     {MDB_MEMO, TypeMemo},
    {MDB_REPID, TypeGuid},    {MDB_NUMERIC, TypeDecimal}};

int engineType(int jetType) {
    for (const TypeMapping& m : kTypeMap)
        if (m.jet == jetType) return m.engine;
    return -1;
}

QString utf8(const char* s) {
    return QString::fromUtf8(s ? s : "");
}

bool propIs(const MdbColumn* col, const char* key, bool absent) {
    const char* v = mdb_col_get_prop(col, key);
    if (!v) return absent;
    return g_ascii_strcasecmp(v, "yes") == 0 || g_ascii_strcasecmp(v, "true") == 0 ||
           std::strcmp(v, "-1") == 0;
}

// A Jet date: whole days since 1899-12-30 before the point, the time of day after it (for
// dates before 1899-12-30 too: -1.25 is 1899-12-29 06:00). Rounded to the second.
bool jetDate(double d, QDateTime* out) {
    if (!std::isfinite(d) || std::fabs(d) > 3.0e6) return false;
    double days = std::trunc(d);
    qint64 secs = std::llround(std::fabs(d - days) * 86400.0);
    if (secs >= 86400) {
        secs -= 86400;
        days += d < 0 ? -1 : 1;
    }
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(days));
    if (!date.isValid()) return false;
    // A Jet date has no time zone: kept as UTC so that no local-time rule (a clock change)
    // moves it, and no zone look-up is paid per value.
    *out = QDateTime(date, QTime(0, 0).addSecs(static_cast<int>(secs)), Qt::UTC);
    return true;
}

// Memo and OLE values live on other pages, which libmdb may read into the page buffer of
// the current row; the row's page is put back for its remaining fields and the next row.
class PageKeeper {
  public:
    explicit PageKeeper(MdbHandle* mdb) : mdb_(mdb), page_(mdb->cur_pg) {
        std::memcpy(saved_, mdb->pg_buf, sizeof saved_);
    }
    ~PageKeeper() {
        std::memcpy(mdb_->pg_buf, saved_, sizeof saved_);
        mdb_->cur_pg = page_;
    }
    PageKeeper(const PageKeeper&) = delete;
    PageKeeper& operator=(const PageKeeper&) = delete;

  private:
    MdbHandle* mdb_;
    guint32 page_;
    unsigned char saved_[MDB_PGSIZE];
};

class MdbReader final : public JetReader {
  public:
    explicit MdbReader(MdbHandle* h) : mdb_(h) {}
    ~MdbReader() override {
        table_.reset();  // before the handle its definition belongs to
        if (mdb_) mdb_close(mdb_);
    }
    MdbReader(const MdbReader&) = delete;
    MdbReader& operator=(const MdbReader&) = delete;

    int version() const override { return mdb_->f->jet_version == MDB_VER_JET3 ? 3 : 4; }

    QStringList tables() override {
        QStringList out;
        for (unsigned i = 0; i < mdb_->num_catalog; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
            if (mdb_is_user_table(e)) out << utf8(e->object_name);
        }
        return out;
    }

    QStringList unread() override {
        QStringList out;
        for (unsigned i = 0; i < mdb_->num_catalog; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
            if (e->object_type == MDB_LINKED_TABLE)
                out << QStringLiteral("Linked table %1: its rows live in another file")
                           .arg(utf8(e->object_name));
        }
        return out;
    }

    bool describe(const QString& name, JetTableDef* out) override {
        MdbTableDef* t = openTable(name);
        if (!t) return false;
        *out = {};
        out->name = utf8(t->name);
        out->rowCount = t->num_rows;
        for (unsigned c = 0; c < t->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
            const QString field = utf8(col->name);
            const int type = engineType(col->col_type);
            if (type < 0) {
                out->notes << field + QStringLiteral(
                                          ": a Jet column of type %1, which has no "
                                          "counterpart here")
                                          .arg(col->col_type);
                continue;
            }
            FieldDef f = FieldDef::typed(field, type);
            if (type == TypeText) f.size = version() == 3 ? col->col_size : col->col_size / 2;
            if (col->col_type == MDB_LONGINT && col->is_long_auto) f.autoIncrement = true;
            f.required = propIs(col, "Required", false) || f.autoIncrement;
            if (type == TypeText || type == TypeMemo)
                f.allowZeroLength = propIs(col, "AllowZeroLength", false);
            out->fields.push_back(f);
        }
        for (unsigned x = 0; x < t->num_idxs; ++x) {
            auto* ix = static_cast<MdbIndex*>(g_ptr_array_index(t->indices, x));
            if (ix->num_keys == 0) continue;  // a relationship's, with no fields of its own
            QStringList keys;
            for (unsigned k = 0; k < ix->num_keys && k < MDB_MAX_IDX_COLS; ++k) {
                const int n = ix->key_col_num[k] - 1;
                if (n < 0 || n >= static_cast<int>(t->num_cols)) continue;
                auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, n));
                keys << (ix->key_col_order[k] == MDB_DESC ? QStringLiteral("-") : QString()) +
                            utf8(col->name);
            }
            IndexDef d;
            d.name = utf8(ix->name);
            d.fields = keys.join(u';');
            d.primary = ix->index_type == 1;
            d.unique = (ix->flags & MDB_IDX_UNIQUE) != 0 || d.primary;
            d.required = (ix->flags & MDB_IDX_REQUIRED) != 0;
            out->indexes.push_back(d);
        }
        return true;
    }

    bool readRows(const QString& name, const RowFn& row) override {
        MdbTableDef* t = openTable(name);
        if (!t) return false;
        QVector<MdbColumn*> cols;
        for (unsigned c = 0; c < t->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
            if (engineType(col->col_type) >= 0) cols.push_back(col);
        }
        mdb_rewind_table(t);
        QVariantList values;
        QStringList problems;
        values.reserve(cols.size());
        while (mdb_fetch_row(t)) {
            values.clear();
            problems.clear();
            for (MdbColumn* col : cols) {
                bool ok = true;
                values.push_back(value(col, &ok));
                if (!ok) problems << utf8(col->name);
            }
            if (!row(values, problems)) return false;
        }
        return true;
    }

    QVector<JetQueryDef> queries() override {
        QVector<JetQueryDef> out;
        QHash<quint32, int> byId;  // object id -> index in out
        for (unsigned i = 0; i < mdb_->num_catalog; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
            if (e->object_type != MDB_QUERY) continue;
            byId.insert(static_cast<quint32>(e->table_pg) & 0x00ffffffu, int(out.size()));
            out.push_back({utf8(e->object_name), {}, {}});
        }
        if (out.isEmpty()) return out;
        QVector<QVector<JetQueryPart>> parts(out.size());
        MdbTableDef* t = openTable(QStringLiteral("MSysQueries"));
        if (!t) {
            for (JetQueryDef& q : out)
                q.problem = QStringLiteral("the query definitions are unreadable");
            return out;
        }
        int idCol = -1, attrCol = -1, n1Col = -1, n2Col = -1, exprCol = -1, flagCol = -1;
        QVector<MdbColumn*> cols;
        for (unsigned c = 0; c < t->num_cols; ++c) {
            auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
            const int at = int(cols.size());
            cols.push_back(col);
            if (g_ascii_strcasecmp(col->name, "ObjectId") == 0) idCol = at;
            if (g_ascii_strcasecmp(col->name, "Attribute") == 0) attrCol = at;
            if (g_ascii_strcasecmp(col->name, "Name1") == 0) n1Col = at;
            if (g_ascii_strcasecmp(col->name, "Name2") == 0) n2Col = at;
            if (g_ascii_strcasecmp(col->name, "Expression") == 0) exprCol = at;
            if (g_ascii_strcasecmp(col->name, "Flag") == 0) flagCol = at;
        }
        if (idCol < 0 || attrCol < 0) {
            for (JetQueryDef& q : out)
                q.problem = QStringLiteral("the query definitions are unreadable");
            return out;
        }
        mdb_rewind_table(t);
        auto text = [&](int c) {
            bool ok = true;
            return c < 0 ? QString() : value(cols[c], &ok).toString();
        };
        while (mdb_fetch_row(t)) {
            bool ok = true;
            const quint32 id =
                static_cast<quint32>(value(cols[idCol], &ok).toLongLong()) & 0x00ffffffu;
            const auto it = byId.constFind(id);
            if (it == byId.constEnd()) continue;
            JetQueryPart p;
            p.attribute = value(cols[attrCol], &ok).toInt();
            p.name1 = text(n1Col);
            p.name2 = text(n2Col);
            p.expression = text(exprCol);
            if (flagCol >= 0) p.flag = value(cols[flagCol], &ok);
            parts[*it].push_back(p);
        }
        for (int i = 0; i < out.size(); ++i) {
            if (parts[i].isEmpty()) {
                out[i].problem = QStringLiteral("its definition is missing");
                continue;
            }
            out[i].sql = rebuildJetQuery(parts[i], &out[i].problem);
        }
        return out;
    }

    QString lastError() const override { return error_; }

  private:
    struct TableFree {
        void operator()(MdbTableDef* t) const { mdb_free_tabledef(t); }
    };

    // The table with its columns and indexes read; kept open until the next table is asked
    // for, so that describe() and readRows() of one table read its definition once.
    MdbTableDef* openTable(const QString& name) {
        if (table_ && current_ == name) return table_.get();
        table_.reset();
        current_.clear();
        // The catalogue read at opening holds every kind of object; reading a table by
        // name would read it again for tables alone (and free the entries held here).
        const QByteArray n = name.toUtf8();
        MdbCatalogEntry* entry = nullptr;
        for (unsigned i = 0; i < mdb_->num_catalog && !entry; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
            if (e->object_type == MDB_TABLE && n == e->object_name) entry = e;
        }
        MdbTableDef* t = entry ? mdb_read_table(entry) : nullptr;
        if (!t) {
            error_ = QStringLiteral("The table '%1' cannot be read from the Jet file.").arg(name);
            return nullptr;
        }
        table_.reset(t);
        if (!mdb_read_columns(t)) {
            table_.reset();
            error_ =
                QStringLiteral("The fields of '%1' cannot be read from the Jet file.").arg(name);
            return nullptr;
        }
        mdb_read_indices(t);
        if (!t->indices) t->num_idxs = 0;
        current_ = name;
        return t;
    }

    // The current row's value of `col` in the engine's form.
    QVariant value(MdbColumn* col, bool* ok) {
        unsigned char* buf = mdb_->pg_buf;
        const int start = col->cur_value_start;
        const int len = col->cur_value_len;
        // Yes/No lives in the row's null mask, set for Yes; libmdb hands over the Null flag
        // of that bit as the length.
        if (col->col_type == MDB_BOOL) return qint64(len ? 0 : -1);
        // libmdb reports a zero-length text like a Null; the caller settles Required fields.
        if (len == 0) return {};
        if (start < 0 || start + len > mdb_->fmt->pg_size) {
            *ok = false;
            return {};
        }
        const unsigned char* p = buf + start;
        switch (col->col_type) {
            case MDB_BYTE:
                return qint64(p[0]);
            case MDB_INT:
                return qint64(qFromLittleEndian<qint16>(p));
            case MDB_LONGINT:
                return qint64(qFromLittleEndian<qint32>(p));
            case MDB_MONEY:
                return double(qFromLittleEndian<qint64>(p)) / 10000.0;
            case MDB_FLOAT: {
                const quint32 bits = qFromLittleEndian<quint32>(p);
                float f;
                std::memcpy(&f, &bits, sizeof f);
                return double(f);
            }
            case MDB_DOUBLE:
            case MDB_DATETIME: {
                const quint64 bits = qFromLittleEndian<quint64>(p);
                double d;
                std::memcpy(&d, &bits, sizeof d);
                if (col->col_type == MDB_DOUBLE) return d;
                QDateTime dt;
                if (!jetDate(d, &dt)) {
                    *ok = false;
                    return {};
                }
                return dt;
            }
            case MDB_BINARY:
                return QByteArray(reinterpret_cast<const char*>(p), len);
            case MDB_OLE: {
                const PageKeeper keep(mdb_);
                return blob(col, ok);
            }
            case MDB_REPID: {
                char* s = mdb_uuid_to_string(buf, start);
                const QString v = utf8(s);
                g_free(s);
                return v;
            }
            case MDB_NUMERIC: {
                char* s = mdb_numeric_to_string(mdb_, start, col->col_scale, col->col_prec);
                bool num = false;
                const double d = QString::fromLatin1(s ? s : "").toDouble(&num);
                g_free(s);
                if (!num) {
                    *ok = false;
                    return {};
                }
                return d;
            }
            case MDB_TEXT:
            case MDB_MEMO: {
                std::optional<PageKeeper> keep;
                if (col->col_type == MDB_MEMO) keep.emplace(mdb_);
                char* s = mdb_col_to_string(mdb_, buf, start, col->col_type, len);
                if (!s) {
                    *ok = false;
                    return {};
                }
                const QString v = QString::fromUtf8(s);
                g_free(s);
                return v;
            }
            default:
                *ok = false;
                return {};
        }
    }

    // An OLE object or long binary value, followed through the pages that hold it. libmdb
    // reads the value's header from the column's bound buffer and passes each piece through
    // it, so a buffer of a bound column's size starting with the header is bound for the
    // read only.
    QVariant blob(MdbColumn* col, bool* ok) {
        if (col->cur_value_len < MDB_MEMO_OVERHEAD) {
            *ok = false;
            return {};
        }
        const size_t need = std::max<size_t>(mdb_->bind_size, 2 * MDB_PGSIZE);
        if (bindBuffer_.size() < need) bindBuffer_.resize(need);
        std::memcpy(bindBuffer_.data(), mdb_->pg_buf + col->cur_value_start, MDB_MEMO_OVERHEAD);
        void* bound = col->bind_ptr;
        col->bind_ptr = bindBuffer_.data();
        size_t size = 0;
        void* data = mdb_ole_read_full(mdb_, col, &size);
        col->bind_ptr = bound;
        if (!data) {
            *ok = false;
            return {};
        }
        QByteArray out(static_cast<const char*>(data), static_cast<qsizetype>(size));
        free(data);
        return out;
    }

    MdbHandle* mdb_ = nullptr;
    std::vector<unsigned char> bindBuffer_;
    std::unique_ptr<MdbTableDef, TableFree> table_;
    QString current_;
    QString error_;
};

}  // namespace

bool isJetFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(19);
    return head.size() == 19 &&
           (head.mid(4, 15) == "Standard Jet DB" || head.mid(4, 15) == "Standard ACE DB");
}

std::unique_ptr<JetReader> openJetFile(const QString& path, QString* error) {
    if (!isJetFile(path)) {
        if (error) *error = QStringLiteral("'%1' is not a Jet database file.").arg(path);
        return nullptr;
    }
    MdbHandle* h = mdb_open(QFile::encodeName(path).constData(), MDB_NOFLAGS);
    if (!h) {
        if (error) *error = QStringLiteral("The Jet database '%1' cannot be read.").arg(path);
        return nullptr;
    }
    if (h->f->jet_version != MDB_VER_JET3 && h->f->jet_version != MDB_VER_JET4) {
        mdb_close(h);
        if (error)
            *error = QStringLiteral(
                         "'%1' is a database of a later format than Jet 4, which "
                         "cannot be converted.")
                         .arg(path);
        return nullptr;
    }
    if (!mdb_read_catalog(h, MDB_ANY)) {
        mdb_close(h);
        if (error)
            *error =
                QStringLiteral("The catalogue of the Jet database '%1' cannot be read.").arg(path);
        return nullptr;
    }
    return std::make_unique<MdbReader>(h);
}

}  // namespace qx::db
