#pragma once
// The auxiliary tables of a site database: units, poles and datums shared with the field
// program, refits, image tables, labels, trays and the "Last Import" plotfile. Each creator
// expects the table to be missing; tables with Unit and ID fields take the site's widths.

#include <QString>
#include <QStringList>

#include "database/coretables.h"
#include "database/engine.h"

namespace qx::db {

bool CreateUnitsTable(Database& db,
                      const KeyWidths& keys);  // also takes over an older "units" outline table
bool CreatePolesTable(Database& db);           // renames "prisms" when present
bool CreateDatumsTable(Database& db);          // renames "datums" when present
bool CreateRefitsTable(Database& db, const KeyWidths& keys);
bool CreateArtifactImagesTable(Database& db, const KeyWidths& keys);
bool CreatePictureDataTable(Database& db);
bool CreatePictureSubjectsTable(Database& db);
bool CreatePicturesSelectedTable(Database& db);
bool CreateBadImagesTable(Database& db);
bool CreateTrayBoxTable(Database& db, const KeyWidths& keys);
bool CreateLabelDefsTable(Database& db);
bool CreatePlotfileTable(Database& db, const QString& table, const KeyWidths& keys,
                         Catalogue::Storage storage = Catalogue::Storage::Site);

// Every table of a prepared site database, core tables first, in creation order.
QStringList siteTableNames();

// Tables the program itself maintains; no table-naming dialog may replace them.
bool isProtectedTable(const QString& name);

// Largest ID of a unit whose trimmed text does not begin with a letter, compared
// numerically ("310" beats "B12" and "99"); 0 when there is none. Unit bound as a value.
// With cutReason given, an error table's row of that Description whose ID fills cutWidth is
// not counted: it holds what was left of an over-long ID, which is no object number.
long long lastNumericId(Database& db, const QString& table, const QString& unit,
                        const QString& cutReason = {}, int cutWidth = 0);

// Creates the core tables and every auxiliary table that is missing, then (unless told
// not to, for a bulk load that indexes afterwards) the standard indexes; one transaction.
bool CreateSiteTables(Database& db, const KeyWidths& keys, bool standardIndexes = true);

}  // namespace qx::db
