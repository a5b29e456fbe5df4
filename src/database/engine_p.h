#pragma once
// Internals of the engine layer shared by its source files.

#include <sqlite3.h>

#include <QHash>
#include <unordered_set>

#include "database/engine.h"
#include "database/jetsql.h"

namespace qx::db {

class RecordsetImpl;

struct DatabaseImpl {
    sqlite3* db = nullptr;
    QString path;
    bool readOnly = false;
    Error error;
    qint64 changes = 0;
    int savepointSeq = 0;
    // One entry per begin() not yet committed or rolled back: empty for the BEGIN that
    // opened the transaction, else the name of the savepoint a nested begin() made.
    QStringList begun;
    // Open levels of Transaction objects and begin() calls together.
    int txDepth = 0;
    // The first failure that ended the open transaction (SQLite rolled it back on its own,
    // or a failure of the file or the machine made the engine roll it back). Until the
    // last open level ends, every statement fails with it and every commit reports it.
    Error aborted;
    std::unordered_set<Statement*> statements;      // finalised on close
    std::unordered_set<RecordsetImpl*> recordsets;  // closed on close
    // Translations of recently run Jet texts (loops run the same text many times).
    QHash<QString, jet::Translation> translations;
    bool metaChecked = false;
    // Set while a statement users typed is prepared: the authorizer then keeps the MSys*
    // and sqlite_* tables read-only.
    bool userSql = false;
    // Fields of the tables INSERT/UPDATE wrote lately, valid for one schema version.
    QHash<QString, QVector<FieldDef>> fieldCache;
    int fieldCacheSchema = -1;
    // The scratch database attached as "scratch" once a table is made there; its file is
    // this connection's alone (flock held on scratchLock) and is removed on close.
    QString scratchPath;
    int scratchLock = -1;
    bool scratchAttached = false;
};

// The schema name of the scratch database.
inline constexpr const char* kScratchSchema = "scratch";
// Attaches the scratch database (and its metadata tables) when not yet attached, removing
// the scratch files of programs that ended without removing theirs. False + lastError.
bool attachScratch(Database& db);
// "main" or "scratch": where `table` lives (main when it is nowhere).
QString schemaOf(Database& db, const QString& table);

// Opens a transaction level: BEGIN IMMEDIATE outermost (the write lock taken at once, so a
// locked file waits the busy timeout instead of failing on its first write), else
// SAVEPOINT `savepoint`. `outer` tells which. False + lastError on failure.
bool openLevel(Database& db, const QString& savepoint, bool* outer);
// Ends a level opened by openLevel: COMMIT/RELEASE when `commit`, else ROLLBACK
// (TO). After an abort nothing is run and a commit fails with the first error.
bool closeLevel(Database& db, const QString& savepoint, bool outer, bool commit);

// The message of a damaged file, with the ways to recover it.
QString damagedText(const QString& file, const QString& detail);

// Registers the Jet functions (jet_left, jet_add, ...) on a connection.
void registerJetFunctions(sqlite3* db);
// Registers the table-valued function insertRows reads its rows through.
void registerRowFeed(sqlite3* db);

// Jet's text form of a value: integral doubles without ".0", dates as stored.
QString jetText(sqlite3_value* v);

// Creates the engine's metadata tables when missing (a foreign SQLite file).
bool ensureMetaTables(Database& db);
// The same in `schema` ("main" or "scratch").
bool ensureMetaTables(Database& db, const QString& schema);

// Runs SQLite SQL with bound values; false + lastError on failure.
bool execNative(Database& db, const QString& sql, const QVariantList& params = {});

// Physical index name for a per-table index name (unique across the database).
QString physicalIndexName(Database& db, const QString& table, const QString& index);

void recordsetDetach(RecordsetImpl* r);

// The SQLite text of a crosstab (its pivot values read first).
QString transformSql(Database& db, const jet::Translation& t, const QVariantList& params);

}  // namespace qx::db
