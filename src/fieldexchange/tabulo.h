#pragma once
// Importing laboratory attribute records into a receiving table of the site: from
// comma-separated data files described by a CFG, from a table of another database, or from
// the receiving table's errors table after correction. Records keyed by Unit and ID that
// are already in the receiving table, or whose object has no shot in XYZ, go to
// "<table> Errors" with their reason.
//
// Invariants:
// - Every source record ends in exactly one place: the receiving table, the errors table
//   with a reason, or a count the result reports (lines skipped, rows not imported).
// - One data file, one source table, one run over the errors table is one transaction;
//   an engine failure undoes it whole and stops the import.
// - Keys are checked and written in the same form; a key too long for its field is never
//   cut into another object's key ("Invalid Squid").
// - Names read from files and settings are looked up in the catalogue; values are bound.

#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>

#include "database/coretables.h"
#include "shell/progress.h"

namespace qx::db {
class Database;
}

namespace qx::field {

// Descriptions written to the errors table.
inline const QString kBadSquid = QStringLiteral("Bad Squid: ");
inline const QString kDuplicateId = QStringLiteral("Duplicate ID");
inline const QString kInvalidId = QStringLiteral("Invalid ID");
inline const QString kInvalidSquid = QStringLiteral("Invalid Squid");
inline const QString kRefusedValue = QStringLiteral("Bad value");
inline const QString kEmptyDataFile = QStringLiteral("Empty data file.");
inline const QString kFileDoesNotMatch =
    QStringLiteral("Data file does not match CFG variable list");

struct TabuloOptions {
    bool checkDups = true;   // "Check For Dups"
    bool validate = true;    // "Validate with Field Data"
    bool upperCase = true;   // "Upper Case Values"
    bool justify = true;     // "Right Justify ID's"
    bool splitSquid = true;  // "Split Unit-ID"
};

// "[Tabulo Transfer:<name>]" of the database settings file.
struct TabuloSettings {
    QString cfgFile;
    QString dataFile;  // folder and pattern
    QString table;
    QString arcPath;
    TabuloOptions options;

    // The section header for a CFG (its name without ".cfg") or a source database (its
    // name without ".mdb"); "]" and control characters are left out.
    static QString section(const QString& fileName);
    // False when the file has no such section (the settings keep their defaults).
    bool read(const QString& iniFile, const QString& fileName);
    bool write(const QString& iniFile, const QString& fileName) const;
};

enum class SquidMode {
    DataFile,  // first "-", else first blank, else an error
    Table,     // first "-" only
    BadCases   // first "-"; else a number is the ID, anything else the unit
};
struct SquidParts {
    bool ok = false;
    QString unit, id;  // trimmed; " " for an empty part
};
SquidParts splitSquid(const QString& value, SquidMode mode);

// A value converted for a field, as the import stores it: yes/no true for 1, -1, "TRUE",
// "YES", "Y" and other non-zero numbers, else false; byte 0 when empty, not a number or
// outside 0..255; other numbers -9999 when empty, not a number or outside the field's
// range; a date that does not read as one becomes `today`; text " " when empty, cut to
// the field's size (`cut` set). Other types pass unchanged.
QVariant convertTabuloValue(const db::FieldDef& field, const QString& text, const QDate& today,
                            bool* cut = nullptr);

struct TabuloResult {
    bool ok = false;  // false: the file or run in progress was undone (see error)
    QString error;
    bool stopped = false;  // a file did not fit: the import stopped before its lines
    qint64 added = 0, duplicate = 0, invalid = 0, badSquid = 0, invalidSquid = 0, refused = 0;
    qint64 skipped = 0;      // bad lines skipped (OK) or left unread (Cancel)
    qint64 notImported = 0;  // records stored nowhere
    qint64 cut = 0;          // records with a text value cut to fit
    bool abandoned = false;  // Cancel at a bad line: the rest of the file was not read
    QStringList emptyFiles;  // deleted as "Empty data file."
    QStringList doneFiles;   // committed, in order
    QStringList unpairedCfgFields, unpairedTableFields;  // lower case
    QStringList unmatchedSourceFields;  // table source: fields the receiving table lacks
    qint64 inFile = 0;                  // rows of the receiving table afterwards
    qint64 bad = 0;                     // rows of the errors table afterwards

    qint64 diverted() const { return duplicate + invalid + badSquid + invalidSquid + refused; }
    // The source rows may be deleted only when every one reached a table unchanged.
    bool sourceMayBeDeleted() const {
        return ok && !abandoned && skipped == 0 && notImported == 0 && cut == 0 &&
               unmatchedSourceFields.isEmpty();
    }
};

// Asked at a line whose value count differs from the CFG's: true goes on with the next line
// (the line is skipped and counted), false abandons the rest of the file.
using BadLineQuestion = std::function<bool(const QString& question)>;

class TabuloImporter {
  public:
    explicit TabuloImporter(db::Database& site);

    QDate today = QDate::currentDate();
    // Pairs made by hand: lower-case CFG field -> receiving-table field.
    QHash<QString, QString> extraPairs;

    // The receiving table chosen: creates its errors table when missing. False with `error`
    // when the table is unknown or its errors table is missing or unusable (no
    // Description, Unit or ID field).
    bool prepareReceiving(const QString& table, QString* error);
    QString errorsTable(const QString& table) const;
    // The duplicate look-up's index, named after the table, on Unit;ID.
    bool hasDupIndex(const QString& table);
    bool createDupIndex(const QString& table);

    // Imports data files in order, each in its own transaction. A file whose first line
    // does not have as many values as `cfgFields` stops the import before any of its lines;
    // a file holding only blank lines is deleted.
    TabuloResult importFiles(const QStringList& cfgFields, const QStringList& files,
                             const QString& table, const TabuloOptions& options,
                             const BadLineQuestion& askBadLine,
                             Progress& progress = silentProgress());

    // Imports every row of `sourceTable` of another database in one transaction, after
    // writing them as text to `dumpPath` (when not empty).
    TabuloResult importTable(db::Database& source, const QString& sourceTable, const QString& table,
                             const TabuloOptions& options, const QString& dumpPath,
                             Progress& progress = silentProgress());

    // Appends the rows of the errors table whose description is blank and whose key passes
    // the checks; a row whose check fails keeps the reason. One transaction.
    TabuloResult importBadCases(const QString& table, const TabuloOptions& options,
                                Progress& progress = silentProgress());

    // The message "Bad data line (line # ..." for a line of `count` values.
    static QString badLineQuestion(int line, const QString& fileName, int count, int defined);

  private:
    struct Run;
    db::Database& site_;
    db::KeyWidths keys_;
};

// Writes a table as the T4 dump: values in field order joined by ","; numbers bare, other
// values in double quotes; Null as " ". False when the file cannot be written.
bool writeTableDump(db::Database& db, const QString& table, const QString& path,
                    QString* error = nullptr);

// A file name made from a table name: "/", "\", control characters and leading dots left
// out, so the dump stays inside its folder.
QString dumpFileName(const QString& table);

}  // namespace qx::field
