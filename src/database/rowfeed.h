#pragma once
// Rows produced by C++ code and written by one INSERT … SELECT: SQLite runs a single
// statement over them instead of one statement per row (several times faster for bulk
// writes such as a new plot's data table or generated shots).

#include <QString>
#include <QStringList>
#include <cstdint>

struct sqlite3_context;

namespace qx::db {

class Database;
class Statement;

// Where a RowSource puts one value of its current row.
class FeedValue {
  public:
    void null();
    void integer(std::int64_t v);
    void real(double v);
    void text(const char* utf8, int bytes);  // copied
    void text(const QString& v);
    // Column `c` of `s`'s current row, as it is (no conversion).
    void column(const Statement& s, int c);

  private:
    friend struct RowFeedAccess;
    explicit FeedValue(sqlite3_context* ctx) : ctx_(ctx) {}
    sqlite3_context* ctx_;
};

class RowSource {
  public:
    virtual ~RowSource() = default;
    // Moves to the next row (the first on the first call); false at the end, or on a
    // failure, which is then set with fail().
    virtual bool next() = 0;
    // Value of column `c` (0-based, in the order of insertRows' `columns`).
    virtual void value(int c, FeedValue& out) = 0;

    bool failed() const { return failed_; }
    const QString& failure() const { return failure_; }

  protected:
    void fail(const QString& why) {
        failed_ = true;
        failure_ = why;
    }

  private:
    bool failed_ = false;
    QString failure_;
};

// The most columns a source can fill.
inline constexpr int kMaxFeedColumns = 16;

// Appends every row of `source` to `table` (SQLite-dialect name, quoted here), its values
// going to `columns` in order, with the table's types and defaults applying as for any
// INSERT. One statement inside its own transaction level: on a failure of the engine or the
// source nothing is written, and false is returned with Database::lastError() set (the
// source's failure text when it failed). `rows` receives the rows written.
bool insertRows(Database& db, const QString& table, const QStringList& columns, RowSource& source,
                qint64* rows = nullptr);

}  // namespace qx::db
