/*
 * Wraps one sqlite3_stmt together with the Database it was prepared on, and binds parameters,
 * steps rows and reads column values through the SQLite C API. While a statement has a database,
 * its address is kept in that database's impl()->statements set. The destructor erases it, and a
 * move swaps the old address for the new one, so the set always names the object that owns the
 * handle. Bind and step failures copy the database's last SQLite error into error_, which ok() and
 * exec() read. next() also refuses to step once the database reports abortedBy().
 */
#include "database/statement.h"

#include "database/engine_p.h"

namespace qx::db {

// The set holds raw addresses, so the entry must be erased here or the database would keep a
// pointer to a destroyed object.
Statement::~Statement() {
    if (stmt_) sqlite3_finalize(stmt_);
    if (db_) db_->impl()->statements.erase(this);
}

// The members start null, so the finalise and erase steps of the assignment do nothing for this
// new object.
Statement::Statement(Statement&& o) noexcept {
    *this = std::move(o);
}

// The target first gives up its own handle and registry entry, then takes o's. o's entry is
// replaced by this address, and o is left empty so its destructor finalises nothing.
Statement& Statement::operator=(Statement&& o) noexcept {
    if (this == &o) return *this;
    if (stmt_) sqlite3_finalize(stmt_);
    if (db_) db_->impl()->statements.erase(this);
    stmt_ = o.stmt_;
    db_ = o.db_;
    error_ = o.error_;
    o.stmt_ = nullptr;
    if (o.db_) {
        o.db_->impl()->statements.erase(&o);
        o.db_ = nullptr;
    }
    if (db_) db_->impl()->statements.insert(this);
    return *this;
}

// With a database, the error is read from SQLite's last error on that connection; without one,
// only the fixed "not prepared" error can be given.
void Statement::setError() {
    if (db_) {
        db_->setSqliteError();
        error_ = db_->lastError();
        return;
    }
    error_ = {ErrEngine, QStringLiteral("Statement is not prepared.")};
}

// Null QVariants bind SQL NULL whatever their type. A true Bool binds -1 and a false one 0. A
// QDate is bound as that day at midnight, and a QTime on the day 1899-12-30, before canonicalDate
// formats them. Any type not listed binds its toString() text.
bool Statement::bind(int i, const QVariant& v) {
    if (!stmt_) return false;
    if (v.isNull()) return bindNull(i);
    switch (v.metaType().id()) {
        case QMetaType::Bool:
            return bindInt(i, v.toBool() ? -1 : 0);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::UChar:
        case QMetaType::Long:
        case QMetaType::ULong:
            return bindInt(i, v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
            return bindDouble(i, v.toDouble());
        case QMetaType::QDate:
            return bindText(i, canonicalDate(QDateTime(v.toDate(), QTime(0, 0))));
        case QMetaType::QDateTime:
            return bindText(i, canonicalDate(v.toDateTime()));
        case QMetaType::QTime:
            return bindText(i, canonicalDate(QDateTime(QDate(1899, 12, 30), v.toTime())));
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes, so the local QByteArray may be freed
            // when the call returns.
            if (sqlite3_bind_blob64(stmt_, i, b.constData(), sqlite3_uint64(b.size()),
                                    SQLITE_TRANSIENT) != SQLITE_OK) {
                setError();
                return false;
            }
            return true;
        }
        default:
            return bindText(i, v.toString());
    }
}

bool Statement::bindNull(int i) {
    // The comma expression records the error and then yields false; these three binders share that
    // pattern.
    if (!stmt_ || sqlite3_bind_null(stmt_, i) != SQLITE_OK) return setError(), false;
    return true;
}
bool Statement::bindInt(int i, std::int64_t v) {
    if (!stmt_ || sqlite3_bind_int64(stmt_, i, v) != SQLITE_OK) return setError(), false;
    return true;
}
bool Statement::bindDouble(int i, double v) {
    if (!stmt_ || sqlite3_bind_double(stmt_, i, v) != SQLITE_OK) return setError(), false;
    return true;
}
// The value is handed over as SQLite holds it, so an integer column stays an integer and a blob
// stays a blob.
bool Statement::bindColumn(int i, const Statement& from, int col) {
    if (!stmt_ || !from.stmt_) return false;
    return sqlite3_bind_value(stmt_, i, sqlite3_column_value(from.stmt_, col)) == SQLITE_OK;
}

bool Statement::bindText(int i, const QString& v) {
    // Short ASCII text (most keys) is converted on the stack; SQLite copies it.
    const qsizetype n = v.size();
    // For ASCII text each UTF-16 unit is one UTF-8 byte, so n is also the byte count. Up to 256
    // characters fit buf exactly. For example, "Unit" is bound from buf, while "Café" stops at 'é'
    // and falls through to toUtf8().
    if (n <= 256) {
        char buf[256];
        const QChar* u = v.constData();
        bool ascii = true;
        for (qsizetype k = 0; k < n; ++k) {
            if (u[k].unicode() >= 0x80) {
                ascii = false;
                break;
            }
            buf[k] = char(u[k].unicode());
        }
        if (ascii) {
            if (!stmt_ || sqlite3_bind_text64(stmt_, i, buf, sqlite3_uint64(n), SQLITE_TRANSIENT,
                                              SQLITE_UTF8) != SQLITE_OK)
                return setError(), false;
            return true;
        }
    }
    // Text longer than 256 characters, or holding any character at or above 0x80, is converted to
    // UTF-8 in full.
    const QByteArray b = v.toUtf8();
    if (!stmt_ || sqlite3_bind_text64(stmt_, i, b.constData(), sqlite3_uint64(b.size()),
                                      SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK)
        return setError(), false;
    return true;
}
bool Statement::bindAll(const QVariantList& values) {
    if (!stmt_) return false;
    // The count is checked first: for "?, ?" with three values the error reads "expected 2, got 3"
    // and is also set on the database. Binding stops at the first value that fails.
    if (values.size() != sqlite3_bind_parameter_count(stmt_)) {
        error_ = {ErrSyntax, QStringLiteral("Wrong number of parameters: expected %1, got %2.")
                                 .arg(sqlite3_bind_parameter_count(stmt_))
                                 .arg(values.size())};
        if (db_) db_->setError(error_.number, error_.description);
        return false;
    }
    for (int i = 0; i < values.size(); ++i)
        if (!bind(i + 1, values[i])) return false;
    return true;
}
int Statement::parameterCount() const {
    return stmt_ ? sqlite3_bind_parameter_count(stmt_) : 0;
}

bool Statement::next() {
    if (!stmt_) return false;
    // A failure earlier in the enclosing transaction is reported instead of stepping, so no
    // further SQL runs inside it.
    if (db_ && db_->abortedBy()) {
        // The transaction this statement belongs to has ended with a failure.
        error_ = db_->abortedBy();
        db_->setError(error_.number, error_.description);
        return false;
    }
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) {
        error_ = {};
        // At the end of a run, the row count of the last insert, update or delete is stored on the
        // database.
        if (db_) db_->impl()->changes = sqlite3_changes64(db_->handle());
        return false;
    }
    setError();
    // A failed step is reset at once so the statement can be bound and run again.
    sqlite3_reset(stmt_);
    return false;
}

bool Statement::exec() {
    if (!stmt_) return false;
    // Cleared first because next() sets error_ on failure and clears it at the end, so !error_
    // afterwards tells the outcome.
    error_ = {};
    while (next()) {
    }
    const bool good = !error_;
    // Reset after the run so the statement can be run again with the same or new bindings.
    sqlite3_reset(stmt_);
    return good;
}

void Statement::reset() {
    // sqlite3_reset keeps the bound values, so a rerun needs only the parameters that change.
    if (stmt_) sqlite3_reset(stmt_);
    error_ = {};
}

int Statement::columnCount() const {
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}
// These readers call SQLite on stmt_ without checking it: they need a prepared statement and, for
// values, a row returned by next().
QString Statement::columnName(int i) const {
    return QString::fromUtf8(sqlite3_column_name(stmt_, i));
}
QString Statement::columnDeclType(int i) const {
    return QString::fromUtf8(sqlite3_column_decltype(stmt_, i));
}
QString Statement::columnTable(int i) const {
    return QString::fromUtf8(sqlite3_column_table_name(stmt_, i));
}
QString Statement::columnOrigin(int i) const {
    return QString::fromUtf8(sqlite3_column_origin_name(stmt_, i));
}
bool Statement::isNull(int i) const {
    return sqlite3_column_type(stmt_, i) == SQLITE_NULL;
}
int Statement::sqliteType(int i) const {
    return sqlite3_column_type(stmt_, i);
}
std::int64_t Statement::intValue(int i) const {
    return sqlite3_column_int64(stmt_, i);
}
double Statement::doubleValue(int i) const {
    return sqlite3_column_double(stmt_, i);
}
QString Statement::textValue(int i) const {
    // The text is fetched before its byte count so the count is that of the UTF-8 form just
    // produced.
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return QString::fromUtf8(p, sqlite3_column_bytes(stmt_, i));
}
bool Statement::isNumber(int i) const {
    const int t = sqlite3_column_type(stmt_, i);
    return t == SQLITE_INTEGER || t == SQLITE_FLOAT;
}
const char* Statement::utf8Value(int i, int* bytes) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    *bytes = sqlite3_column_bytes(stmt_, i);
    return p;
}
// Each SQLite storage class maps to one QVariant type: integers become qint64, reals double, text
// QString and blobs QByteArray. NULL gives an invalid QVariant.
QVariant Statement::value(int i) const {
    switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER:
            return QVariant(qint64(sqlite3_column_int64(stmt_, i)));
        case SQLITE_FLOAT:
            return QVariant(sqlite3_column_double(stmt_, i));
        case SQLITE_TEXT:
            return QVariant(textValue(i));
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
            return QVariant(QByteArray(p, sqlite3_column_bytes(stmt_, i)));
        }
        default:
            return QVariant();
    }
}

}  // namespace qx::db
