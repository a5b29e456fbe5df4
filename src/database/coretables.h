#pragma once
// The core tables of a site database: XYZ (one row per shot) and Context (one row per
// object), the key-field widths, object IDs, the standard indexes and the error tables.

#include <QString>

#include "database/engine.h"

namespace qx::db {

// The widths of a site's key fields: every Unit and every ID text field of its tables.
struct KeyWidths {
    int UnitWidth = 15;
    int IDWidth = 15;
};

// The widths as Context declares them (the standard 15 for a field that is missing).
KeyWidths readKeyWidths(Database& db);

// Trims blanks, pads with leading spaces and keeps the rightmost `width` characters, so the
// result is exactly `width` long. An over-long ID loses its leading characters: callers
// refuse such input first with idTooLong().
QString JustifyID(const QString& id, int width);
// True when the trimmed ID does not fit `width` (JustifyID would cut it).
bool idTooLong(const QString& id, int width);

bool CreateXYZTable(Database& db, int unitWidth, int idWidth);
bool CreateContextTable(Database& db, int unitWidth, int idWidth);

// Adds the missing standard indexes to `table`; never fails (each step ignores errors).
void EnsureIndexes(Database& db, const QString& table);

// Case-insensitive; false on any error (missing table included).
bool FieldExists(Database& db, const QString& table, const QString& field);
bool IndexExists(Database& db, const QString& table, const QString& index);

// "Field Errors": Description text(20) + the XYZ fields + the Context fields other than
// unit, id, recordcounter (and a second square). All or nothing: on failure no table is
// left, false is returned and the engine's message is shown through the prompter.
bool CreateFieldErrorsTable(Database& db);
// "<source> Errors": Description text(20) + every field of the source table; index named
// like the source table on "Unit;ID".
bool CreateErrorsTable(Database& db, const QString& sourceTable);

}  // namespace qx::db
