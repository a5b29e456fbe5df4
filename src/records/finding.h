#pragma once
// Finding objects: the patterns of "Find On Partial" built from its one-character boxes,
// the search itself, the highest ID of every unit, the look-up table choice and the
// distinct values of a field among the plotted objects. Widget-free.

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

#include "database/findqueries.h"
#include "database/site.h"

namespace qx::rec {

inline const QString kNoMatchingObjects = QStringLiteral("No matching ojbects found.");
inline const QString kNoMatchingRecords = QStringLiteral("No matching records.");
inline const QString kNoBadCases = QStringLiteral("No bad cases in this table");

// Boxes of a coordinate: three before the fixed "." (box 4), three after it.
inline constexpr int kCoordinateBoxes = 7;

// The unit pattern: each box's character or "?" for an empty box; trailing empty boxes
// become one "*" (all empty: "*").
QString unitPattern(const QStringList& boxes);
// The ID pattern: each box's character or "?", one per box (IDs are right-justified, so
// the ID is matched position by position).
QString idPattern(const QStringList& boxes);
// A coordinate pattern matched against Str(x): "*", then each filled box's character; an
// empty box between characters stands for one character ("?"); trailing empty boxes of the
// last three become "*". With no digit typed: "" (any value, Null included).
QString coordinatePattern(const QStringList& boxes);

// Boxes from a pattern written position by position, "?" for an empty box:
// - unit: from the left, at most `width` positions;
// - ID: right-aligned to `width` (the ID is right-justified);
// - coordinate: the part before "." right-aligned into boxes 1-3, the part after it
//   left-aligned into boxes 5-7.
// False when the text does not fit the boxes.
bool unitBoxes(const QString& text, int width, QStringList* boxes);
bool idBoxes(const QString& text, int width, QStringList* boxes);
bool coordinateBoxes(const QString& text, QStringList* boxes);

struct PartialFind {
    QStringList unit, id;  // one entry per box, empty when the box is empty
    QStringList x, y, z;   // kCoordinateBoxes entries each (box 4 is ".")
    db::ShotPatterns patterns() const;
};

// Runs the search; `row` gets every shot found and returns false to stop. False with
// `error` set on an engine failure.
bool findPartial(db::Database& db, const PartialFind& f,
                 const std::function<bool(const db::ShotRow&)>& row, QString* error = nullptr);

// "List Last ID's": "<unit>-<n>" lines (n 0 for a unit without a numeric ID).
bool lastIdLines(db::Database& db, QStringList* lines, QString* error = nullptr);

// "Look for Records": the catalogue's tables that have Unit and ID fields, in lower-case
// sorted order, workbook data tables ("WBData_" + name) listed by name alone.
struct LookupEntry {
    QString shown;  // as listed
    QString table;  // the stored table name
    bool workbook = false;
};
std::vector<LookupEntry> lookupTables(db::Database& db);

// Makes `table` the look-up table: gives it a "SqidIndex" on Unit;id when it has none and
// opens it in that index. On failure "Look for Records" is off again and `error` holds the
// engine's message. An empty name switches checking off.
bool setLookupTable(db::Site& site, const QString& table, const QString& shown, QString* error);
// Writes the choice as the key Looking of "[general]" of the database settings file: the
// stored table name while checking is on, else empty (which removes the key).
bool saveLookupChoice(const QString& iniFile, const QString& table);

// "List Discrete Values": the non-null distinct values of `table`.`field` among the objects
// of the plotted table `source`, as display texts. The field gets a single-field index
// when it has none.
bool discreteValues(db::Database& db, const QString& source, const QString& table,
                    const QString& field, QStringList* values, QString* error);

// "Edit Bad Cases": tables whose lower-case name contains " errors".
QStringList errorTables(db::Database& db);

}  // namespace qx::rec
