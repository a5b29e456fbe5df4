#pragma once
// Reading legacy Jet database files (Jet 3 and Jet 4 ".mdb"), read-only. The file format
// library stays behind this interface: nothing outside jetreader.cpp sees it, and tests
// put a reader of their own in its place.
//
// Values come in the engine's forms (dbtypes.h): Null as QVariant(), integers as qint64,
// Yes/No as -1/0, Single, Double and Currency as double, dates as QDateTime, text and memo
// as QString, OLE objects and binary as QByteArray.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>

#include "database/dbtypes.h"

namespace qx::db {

// One table as the Jet file declares it: its fields in the engine's type codes (a field
// the engine cannot hold is left out and named in `notes`) and its indexes (relationship
// indexes, which have no fields of their own, are left out).
struct JetTableDef {
    QString name;
    QVector<FieldDef> fields;
    QVector<IndexDef> indexes;
    QStringList notes;    // "field: reason" for each field that is not read
    qint64 rowCount = 0;  // as the table header states it
};

// A saved query: its Jet SQL rebuilt from the file's query definitions, or empty with the
// reason when it could not be.
struct JetQueryDef {
    QString name;
    QString sql;
    QString problem;
};

class JetReader {
  public:
    virtual ~JetReader() = default;

    virtual int version() const = 0;  // 3 or 4
    // User tables (neither system nor linked), in the file's catalogue order.
    virtual QStringList tables() = 0;
    virtual bool describe(const QString& table, JetTableDef* out) = 0;
    // Calls `row` with each row's values, in the order of describe()'s fields. `problems`
    // names the fields of that row whose stored value could not be decoded (they are Null).
    // Stops when `row` returns false. False on a read failure (see lastError()).
    using RowFn = std::function<bool(const QVariantList& values, const QStringList& problems)>;
    virtual bool readRows(const QString& table, const RowFn& row) = 0;
    virtual QVector<JetQueryDef> queries() = 0;
    // Objects of the file that hold data but are not read (linked tables), each as
    // "what: reason".
    virtual QStringList unread() { return {}; }
    virtual QString lastError() const = 0;
};

// True when the file begins as a Jet (or ACE) database does.
bool isJetFile(const QString& path);

// Opens `path` read-only; null with `error` set when it is no readable Jet file.
std::unique_ptr<JetReader> openJetFile(const QString& path, QString* error);

// One row of a Jet file's query definitions (its system table of queries), as stored.
struct JetQueryPart {
    int attribute = 0;
    QString name1, name2, expression;
    QVariant flag;  // Null when the row has none
};

// Rebuilds a saved query's SQL from its definition rows; empty with `problem` set for a
// kind of query that cannot be rebuilt (pass-through and data-definition queries).
QString rebuildJetQuery(const QVector<JetQueryPart>& parts, QString* problem);

}  // namespace qx::db
