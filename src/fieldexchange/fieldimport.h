#pragma once
// Appending the shots of a field database to the open site database: every shot to XYZ,
// every first shot's object to Context, doubtful shots to "Field Errors" with their reason,
// the new objects to "Last Import". One append is one transaction on the site database.
//
// Every source row ends in exactly one place: XYZ (with Context for a first shot),
// "Field Errors" with a reason, or the notImported count of the result.

#include <QString>
#include <QStringList>

#include "shell/progress.h"

namespace qx::db {
class Database;
}

namespace qx::field {

// Names of the point-table fields holding the key values ("[Fields]" of the database
// settings file); each defaults to its own key's name.
struct FieldKeys {
    QString unit = QStringLiteral("Unit");
    QString id = QStringLiteral("ID");
    QString x = QStringLiteral("X");
    QString y = QStringLiteral("Y");
    QString z = QStringLiteral("Z");
    QString suffix = QStringLiteral("Suffix");
    QString wordCode = QStringLiteral("WordCode");

    static FieldKeys read(const QString& iniFile);
    bool write(const QString& iniFile) const;
};

// Reasons written into "Field Errors".Description.
inline const QString kDupInContext = QStringLiteral("Dup in Context");
inline const QString kDupInXyz = QStringLiteral("Dup in xyz");
inline const QString kDupSqIdInXyz = QStringLiteral("Dup Sq-ID in XYZ");
inline const QString kMissingValue = QStringLiteral("Missing value");
inline const QString kValueTooLong = QStringLiteral("Value too long");
inline const QString kBadValue = QStringLiteral("Bad value");

inline const QString kRequiredFieldsMissing =
    QStringLiteral("All required fields (Unit, ID, X, Y, Z, or Suffix) are not defined");

struct FieldImportOptions {
    bool checkDups = true;
    bool justify = true;
    // "Last Import" is emptied first; otherwise the new objects are added to its rows.
    bool overwriteLastImport = true;
};

struct FieldImportResult {
    bool ok = false;  // committed (nothing at all was changed otherwise)
    bool cancelled = false;
    QString error;  // why nothing was appended
    qint64 sourceRows = 0;
    qint64 addedXYZ = 0, addedContext = 0, addedBad = 0, addedLastImport = 0;
    qint64 totalXYZ = 0, totalContext = 0, totalBad = 0;
    qint64 notImported = 0;  // rows stored nowhere
    qint64 altered = 0;      // rows in "Field Errors" with a value cut or left out
    // Point-table fields that no site table has (dropped on the way).
    QStringList unmatchedFields;

    // The source rows may be deleted only when every one of them is kept unchanged.
    bool sourceMayBeDeleted() const { return ok && notImported == 0 && altered == 0; }
};

struct BadCasesResult {
    bool ok = false;
    QString error;
    qint64 appended = 0;  // rows moved to XYZ (and Context)
    qint64 kept = 0;      // rows left in Field Errors (not cleared, duplicates, nulls)
    qint64 failed = 0;    // taken but refused by the engine; left in Field Errors
    qint64 totalBad = 0;  // rows of Field Errors at the end
};

class FieldImporter {
  public:
    explicit FieldImporter(db::Database& site) : site_(site) {}

    // The stored name of the point table when it is in the field database and holds the six
    // key fields; otherwise empty, with `message` telling why.
    static QString checkPointTable(db::Database& field, const QString& pointTable,
                                   const FieldKeys& keys, QString* message);

    // Creates "Field Errors" when missing (the creator reports its own failure).
    bool ensureFieldErrors();

    FieldImportResult append(db::Database& field, const QString& pointTable, const FieldKeys& keys,
                             const FieldImportOptions& options,
                             Progress& progress = silentProgress());

    // Appends the rows of "Field Errors" whose description was cleared; one transaction per
    // row. With checkDups, a row whose shot is in XYZ, or whose first shot's object is in
    // Context, stays with the reason.
    BadCasesResult appendBadCases(bool checkDups, Progress& progress = silentProgress());

    // Empties the point table of the field database.
    static bool deleteSourceRows(db::Database& field, const QString& pointTable);

  private:
    db::Database& site_;
};

}  // namespace qx::field
