#pragma once
// Converting a legacy Jet database into a new site database: every user table with its
// fields, rows and indexes, and the saved queries; then, when the result holds XYZ or
// Context, the database check brings it to the current layout. The Jet file is only read.
//
// The new file is written under a temporary name in the target's folder and takes the
// target's name only when everything is done: a conversion that fails or is cancelled
// leaves no new file behind.

#include <QString>
#include <QStringList>
#include <QVector>

#include "database/jetreader.h"

namespace qx {
class Progress;
}

namespace qx::db {

struct JetConversion {
    bool ok = false;         // the new file exists
    bool cancelled = false;  // stopped through the progress object (ok false)
    QString error;           // why there is no new file (empty when ok or cancelled)
    bool site = false;       // holds XYZ or Context: the database check ran on it

    struct Table {
        QString source;  // the name in the Jet file
        QString name;    // the name in the new file (renamed when the rules required it)
        qint64 rows = 0;
        int indexes = 0;
    };
    QVector<Table> tables;

    struct Query {
        QString name;
        QString sql;
        bool kept = false;  // stored in the new file
        bool runs = false;  // accepted by the translator
    };
    QVector<Query> queries;

    // Each thing that was not copied, or copied with a change, with its reason; any entry
    // in leftOut means the conversion was not complete.
    QStringList leftOut;
    QStringList notes;  // renamed names and the database check's changes

    qint64 rowCount() const;
    int indexCount() const;
};

struct JetConvertOptions {
    bool replace = false;  // an existing target is replaced (else refused)
};

// Converts what `source` reads into a new database at `target`.
JetConversion convertJet(JetReader& source, const QString& target, Progress& progress,
                         const JetConvertOptions& options = {});
// Opens the Jet file read-only and converts it.
JetConversion convertJetFile(const QString& source, const QString& target, Progress& progress,
                             const JetConvertOptions& options = {});

// The default name of a conversion: "Site.mdb" -> "Site (converted).mdb", in the same folder.
QString convertedName(const QString& jetPath);

// The closing summary: counts of tables, rows, indexes and queries, then each thing left
// out with its reason, and the notes.
QString conversionSummary(const JetConversion& c);

// A Jet name made usable as a table or query name: characters a name may not hold become
// "_", the length is cut to 50, and names of the engine's own tables or of the program's
// scratch tables (which it deletes) get the prefix "Jet_". Empty `why` when unchanged.
QString usableJetName(const QString& name, QString* why);

}  // namespace qx::db
