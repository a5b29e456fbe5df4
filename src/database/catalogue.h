#pragma once
// The catalogue of one database.

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "database/dbtypes.h"

namespace qx::db {

class Database;

// Catalogue: tables, fields, indexes and saved queries of one database. Names match without
// regard to case. Lists skip tables whose names begin "MSys" and SQLite's own "sqlite_".

class Catalogue {
  public:
    // Where a new table is kept: in the site file, or in the connection's scratch database
    // (outside the site file, gone when the database closes; see keepTable).
    enum class Storage { Site, Scratch };

    explicit Catalogue(Database& db) : db_(db) {}

    QStringList tables();  // case-insensitive alphabetical order
    // Every listed table with its field names, in one pass (for the table lists of choosers).
    QVector<QPair<QString, QStringList>> tableFieldNames();
    bool tableExists(const QString& table);
    QString tableName(const QString& table);         // the stored spelling, empty when absent
    QVector<FieldDef> fields(const QString& table);  // empty on error (see lastError)
    std::optional<FieldDef> field(const QString& table, const QString& field);
    QVector<IndexDef> indexes(const QString& table);
    std::optional<IndexDef> index(const QString& table, const QString& index);
    QVector<QueryDef> queries();
    std::optional<QueryDef> query(const QString& name);

    bool createTable(const QString& table, const QVector<FieldDef>& fields,
                     const QVector<IndexDef>& indexes = {}, Storage storage = Storage::Site);
    // Whether `table` lives in the scratch database.
    bool isScratch(const QString& table);
    // Moves a scratch table into the site file (rows, counter, field flags, then indexes),
    // in one transaction (or inside the caller's). True when it is in the site file.
    bool keepTable(const QString& table);
    bool renameTable(const QString& from, const QString& to);
    bool deleteTable(const QString& table);
    bool addField(const QString& table, const FieldDef& field);
    bool deleteField(const QString& table, const QString& field);
    bool renameField(const QString& table, const QString& from, const QString& to);
    // Changes type and/or size by rebuilding the table (rows, indexes, counter kept).
    bool alterField(const QString& table, const QString& field, const FieldDef& def);
    bool createIndex(const QString& table, const IndexDef& index);
    bool deleteIndex(const QString& table, const QString& index);
    bool createQuery(const QString& name, const QString& jetSql);
    bool deleteQuery(const QString& name);
    // Restarts an empty table's counter at 1, as compacting does; a table holding rows
    // keeps its counter. False on an engine failure.
    bool resetCounter(const QString& table);
    // Drops cached table information (after DDL through SQL).
    void refresh();

    const Error& lastError() const;

  private:
    Database& db_;
};

}  // namespace qx::db
