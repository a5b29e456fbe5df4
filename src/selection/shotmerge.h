#pragma once
// The shots of a set of objects, read by merging two ordered scans instead of probing
// an index once per shot.

#include <QString>
#include <string>

#include "database/statement.h"

namespace qx::db {
class Database;
}  // namespace qx::db

namespace qx::sel {

// The objects whose shots a plot query selects: a Jet SELECT whose first two columns are
// Unit and ID. With `distinct` each shot is taken once when its object is listed at all
// (the query semi-joins XYZ); without it once per listing (the query inner-joins XYZ).
struct ObjectKeys {
    QString jetSql;
    bool distinct = true;
    bool isSet() const { return !jetSql.isEmpty(); }
};

// Yields every shot of XYZ whose (Unit, ID) the keys list, in (Unit, ID, Suffix) order, each
// row holding Unit, ID, X, Y, Z, Suffix in columns 0..5: the rows `query` yields ordered by
// Unit, ID, Suffix. Keys compare as text without case (ASCII), as the key columns do.
class ShotMerge {
  public:
    // False when the merge cannot stand in for `query` (which is only prepared, so what it
    // would refuse is refused): the caller runs the query itself.
    bool start(db::Database& db, const QString& query, const ObjectKeys& keys);
    // The next row, or null at the end. A key or shot holding a value that is neither text
    // nor Null ends the rows with unsupported() (possibly after some were given: the caller
    // discards them and runs the query); an engine failure ends them with failed().
    const db::Statement* next();
    bool unsupported() const { return unsupported_; }
    bool failed() const { return !keys_.ok() || !shots_.ok(); }
    const db::Error& error() const { return !keys_.ok() ? keys_.lastError() : shots_.lastError(); }

  private:
    bool nextGroup();
    db::Statement keys_, shots_;
    bool distinct_ = true;
    std::string unit_, id_;  // the current key group
    int times_ = 0;          // its listings; 0 once the keys are exhausted
    int left_ = 0;           // repeats of the current shot still to give
    bool keysLeft_ = true;
    bool keyPending_ = false;  // keys_ holds the first row of the next group
    bool unsupported_ = false;
};

// Orders two keys as SQLite's NOCASE collation does: ASCII letters folded, then length.
int compareNoCase(const char* a, int na, const char* b, int nb);

}  // namespace qx::sel
