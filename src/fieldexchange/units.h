#pragma once
// The excavation units of Sighter_Units: adding, changing and deleting rectangular,
// circular and unlimited units with their last ID, computing the last ID from the data,
// and sending chosen units, datums and prism poles to a field database.
//
// Invariants:
// - Every check runs before anything is written; replacing a unit (delete and append) is
//   one transaction, so a refused replacement leaves the old unit as it was.
// - A save writes the fields of its shape and nulls those of the other shapes, so the unit
//   reads back as the shape chosen.
// - No automatic path lowers a unit's last ID; a last ID below the highest object number
//   already used in the unit is refused (it would number new finds as existing ones).

#include <QString>
#include <QStringList>
#include <optional>

#include "database/coretables.h"

namespace qx::db {
class Database;
}

namespace qx::field {

inline constexpr double kNoLimit = -99999;

enum class UnitShape { None, Rectangle, Circle, NoLimits };

struct UnitDef {
    QString unit;
    UnitShape shape = UnitShape::None;
    // Rectangle: south-west (x1, y1) and north-east (x2, y2) corners; circle: centre and
    // radius. Empty when the box is empty.
    std::optional<double> x1, y1, x2, y2, cx, cy;
    double radius = 1;
    QString lastId;  // digits as typed; blank is 0
};

// Reads a unit row: a non-null Radius is a circle, else MinX -99999 is No Limits, else a
// rectangle (null coordinates read as 0).
UnitShape shapeOf(const QVariant& minX, const QVariant& radius);

struct UnitOutcome {
    bool ok = false;
    QString message;        // the refusal or failure shown to the user (empty when ok)
    bool declined = false;  // the user answered No to the overwrite question
};

class UnitsEditor {
  public:
    explicit UnitsEditor(db::Database& site);

    QStringList units();
    std::optional<UnitDef> read(const QString& unit);

    // The checks of "Add"/"Update" in their order; the first failing one's message.
    QString validate(const UnitDef& u) const;
    // "Add": an existing unit is replaced after "Unit already defined -- overwrite?" (Yes).
    // A rectangle overlapping another rectangle is refused.
    UnitOutcome add(UnitDef u);
    // "Update": the unit's row gets the chosen shape and ID ("Unit not found" when gone).
    UnitOutcome update(UnitDef u);
    // "Delete", after "Permanently remove unit <unit>?" (Yes).
    UnitOutcome remove(const QString& unit);

    // The highest numeric ID of the unit in Context and XYZ (0 when none).
    long long dataLastId(const QString& unit);
    // "Lookup Last ID": the data's last ID, never below the one stored; stored at once.
    UnitOutcome lookupLastId(const QString& unit, long long* value);
    // "Update Last ID": stores JustifyID(text) when it differs from the stored ID. Below
    // the data's last ID: refused; below the stored one: asks first.
    UnitOutcome updateLastId(const QString& unit, const QString& text);

    // The open rectangles intersect (shared edges do not count).
    static bool overlaps(const UnitDef& a, double minX, double minY, double maxX, double maxY);

  private:
    bool exists(const QString& unit);
    bool idTooLongForUnits(const QString& id) const;
    QVariantList shapeValues(const UnitDef& u) const;
    db::Database& db_;
    db::KeyWidths keys_;
};

struct OutputUnitsResult {
    bool ok = false;
    QString error;      // why nothing was sent ("Datafile not found", the engine's text)
    QStringList notes;  // parts skipped, values kept
    int units = 0, datums = 0, poles = 0;  // rows written to the field database
};

// "Output Unit Data": each chosen unit's last ID becomes the highest of Context's numeric
// IDs, the site's stored ID and the field database's, in both databases, and its row is
// copied by name into the field database. Datums and poles are copied by name, replacing
// rows of the same name, except a datum the field database holds with a later Day. One
// transaction per database; a missing table is noted and skipped.
OutputUnitsResult OutputUnitData(db::Database& site, const QString& fieldDatabase,
                                 const QStringList& units, bool datums, bool poles);

}  // namespace qx::field
