#pragma once
// A prepared SQLite statement of one database.

#include <QString>
#include <QVariant>
#include <cstdint>

#include "database/dbtypes.h"

struct sqlite3_stmt;

namespace qx::db {

class Database;

// A prepared statement in SQLite's own dialect (engine-internal SQL and bulk paths).
// Reusable: bind, step/exec, reset, bind again. Finalised by its destructor or when the
// database closes (whichever comes first).

class Statement {
  public:
    Statement() = default;
    ~Statement();
    Statement(Statement&& o) noexcept;
    Statement& operator=(Statement&& o) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isValid() const { return stmt_ != nullptr; }

    // Binds 1-based parameter i. Bool binds -1/0; dates bind canonical ISO text.
    bool bind(int i, const QVariant& v);
    bool bindNull(int i);
    bool bindInt(int i, std::int64_t v);
    bool bindDouble(int i, double v);
    bool bindText(int i, const QString& v);
    // Binds the value of column `col` of `from`'s current row as it is (no conversion).
    bool bindColumn(int i, const Statement& from, int col);
    bool bindAll(const QVariantList& values);  // from parameter 1
    int parameterCount() const;

    // Steps once: true when a row is available; false at the end or on error (see ok()).
    bool next();
    // Runs to completion discarding rows; false on error.
    bool exec();
    // Rewinds for another run; bindings are kept.
    void reset();
    bool ok() const { return !error_; }
    const Error& lastError() const { return error_; }

    int columnCount() const;
    QString columnName(int i) const;
    QString columnDeclType(int i) const;
    QString columnTable(int i) const;   // base table of a plain column, else empty
    QString columnOrigin(int i) const;  // base column of a plain column, else empty
    bool isNull(int i) const;
    QVariant value(int i) const;
    std::int64_t intValue(int i) const;
    double doubleValue(int i) const;
    QString textValue(int i) const;
    // The column's text as UTF-8, valid until the next step or column call on this row.
    const char* utf8Value(int i, int* bytes) const;
    int sqliteType(int i) const;  // SQLITE_INTEGER .. SQLITE_NULL
    bool isNumber(int i) const;   // an integer or real value (not Null, text or blob)

    sqlite3_stmt* handle() const { return stmt_; }

  private:
    friend class Database;
    sqlite3_stmt* stmt_ = nullptr;
    Database* db_ = nullptr;
    Error error_;
    void setError();
};

}  // namespace qx::db
