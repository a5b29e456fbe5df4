#pragma once
// The squid lookup file for the laboratory data-entry programs: a database file of every
// object of Context (table "squid": unit, ID, Status, Squid = Unit-ID, and copies of chosen
// fields), with the status "DUP" for objects already in a check table or a chosen field's
// value for objects carrying it; and, for the DOS program, the fixed-record pair base.tbl
// (9-byte records: unit cut to five characters, start position as a little-endian int32)
// and base.dat (one status letter per numeric ID at start + ID).
//
// The rows are gathered in a scratch table of this feature's own outside the site file; the
// lookup database is built under a temporary name beside the target and replaces the old
// file only when complete, as do the two DOS files.

#include <QString>
#include <QStringList>

#include "database/coretables.h"
#include "database/engine.h"
#include "shell/progress.h"

namespace qx::xport {

struct SquidChoice {
    QString outputDatabase;     // the output box; ".mdb" is appended when missing
    QString checkTable;         // "[table]" or empty
    QStringList displayFields;  // "[table].[field]"
    QStringList flagValues;     // "[table].[field]=value"
    bool dos = false;           // "Create DOS Tabulo Trois Squids File"
};

// The distinct non-Null values of a field, as text (the warning frame's value list); empty
// when the table or field is not in the catalogue.
QStringList fieldValues(db::Database& db, const QString& table, const QString& field);

// The choices kept in "[SquidFields]" of the database settings file.
SquidChoice readSquidSettings(const QString& iniFile);
bool writeSquidSettings(const QString& iniFile, const SquidChoice& c);

struct SquidResult {
    bool ok = false;
    QString error;
    QStringList files;      // written, in the order lookup database, .dat, .tbl
    qint64 objects = 0;     // rows of "squid"
    qint64 duplicates = 0;  // rows with Status "DUP"
    qint64 flagged = 0;     // rows with any other status
    qint64 units = 0;       // records of the .tbl file
    qint64 skipped = 0;     // rows left out of the .dat file: IDs not numeric or too large
};

class SquidBuilder {
  public:
    SquidBuilder(db::Database& db, const db::KeyWidths& widths) : db_(db), widths_(widths) {}

    // "OK" of "Create Squid File".
    SquidResult run(const SquidChoice& choice, Progress& progress = silentProgress());

    // The .dat letter of a status: "G" none, "X" "DUP", "O" "OS", "X" any other.
    static char statusLetter(const QString& status);
    // The byte of positions no object occupies.
    static constexpr char kFiller = ' ';
    // Numeric IDs above this are left out of the .dat file (each ID is a byte position).
    static constexpr qint64 kMaxDatId = 9999999;
    static const QString kScratch;

  private:
    db::Database& db_;
    db::KeyWidths widths_;
};

}  // namespace qx::xport
