#pragma once
// The names of the site's own tables and of the fields the program reads in them, written
// once. Jet compares names without regard to case; these are the spellings the program
// creates.

#include <QString>

namespace qx::db::schema {

// Tables.
inline const QString kXYZ = QStringLiteral("XYZ");          // one row per shot
inline const QString kContext = QStringLiteral("Context");  // one row per object
inline const QString kUnits = QStringLiteral("Sighter_Units");
inline const QString kPoles = QStringLiteral("Sighter_Poles");
inline const QString kDatums = QStringLiteral("Sighter_Datums");
inline const QString kRefits = QStringLiteral("Refits");
inline const QString kFieldErrors = QStringLiteral("Field Errors");
inline const QString kLastImport = QStringLiteral("Last Import");
inline const QString kArtifactImages = QStringLiteral("ArtifactImages");
// Scratch tables joining refit pairs to a plot's first shots.
inline const QString kRefitJoin1 = QStringLiteral("$$Refit1$$");
inline const QString kRefitJoin2 = QStringLiteral("$$Refit2$$");

// Key fields every shot and object table carries.
inline const QString kUnit = QStringLiteral("Unit");
inline const QString kID = QStringLiteral("ID");
inline const QString kSuffix = QStringLiteral("Suffix");
inline const QString kRecordCounter = QStringLiteral("recordCounter");

}  // namespace qx::db::schema
