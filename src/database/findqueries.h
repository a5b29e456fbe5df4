#pragma once
// Looking objects up in XYZ by partly known keys and coordinates, the highest object number
// of every unit, and the distinct values of a field among the objects of a table of shots.
// Patterns are Jet LIKE patterns bound as values; table and field names come from the
// catalogue and are quoted.

#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

#include "database/database.h"

namespace qx::db {

struct ShotRow {
    QString unit, id;  // as stored (the ID right-justified)
    int suffix = 0;
    QVariant x, y, z;  // Null when the shot has none
};

// Jet LIKE patterns for each key; an empty pattern places no condition (Nulls included).
struct ShotPatterns {
    QString unit, id, x, y, z;
};

struct LastId {
    QString unit;
    long long id = 0;  // 0 when the unit has no numeric ID
};

class FindQueries {
  public:
    explicit FindQueries(Database& db) : db_(db) {}

    // Every shot of XYZ whose Unit and ID match their patterns and whose coordinates, as
    // Str writes them (a leading blank for a number >= 0), match theirs; in Unit, ID,
    // Suffix order. `row` returns false to stop. False on an engine failure (lastError).
    // A literal beginning of the unit pattern narrows the search through the Unit index.
    bool findShots(const ShotPatterns& p, const std::function<bool(const ShotRow&)>& row);

    // The highest numeric ID of every unit of XYZ, in unit order: IDs whose trimmed text is
    // all digits, compared as numbers; units differing only in case are one unit.
    bool lastIds(std::vector<LastId>* out);

    // The distinct non-null values of `table`.`field` among the objects (Unit, ID) of the
    // table of shots `source`, in the field's order. Both names must be in the catalogue;
    // `source` may be `table` itself.
    bool distinctValues(const QString& source, const QString& table, const QString& field,
                        std::vector<QVariant>* out);

    const Error& lastError() const { return error_; }

  private:
    Database& db_;
    Error error_;
};

}  // namespace qx::db
