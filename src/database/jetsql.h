#pragma once
// Translation of Jet-dialect SQL into SQLite's dialect: a tokenizer, a small recursive
// descent parser for the statement forms the program and its users write, and rewrites of
// the constructs SQLite reads differently (text +, LEFT/RIGHT, #dates#, "literals", LIKE
// wildcards, qualified SET targets, DELETE *, UPDATE ... JOIN, TOP, DISTINCTROW, ...).
// `?` placeholders are kept in order.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "database/engine.h"

namespace qx::db::jet {

struct Translation {
    enum Kind {
        Select,        // sql: a SELECT
        SelectInto,    // selectSql + intoTable (+ intoFile): the engine creates the table
        InsertSelect,  // INSERT INTO intoTable SELECT (no column list): map columns by name
        Action,        // INSERT / UPDATE / DELETE / DROP TABLE: sql runs as is
        Transform,     // crosstab: see the transform* members
        CreateIndex,   // DDL routed through the catalogue
        DropIndex,
        CreateTable,
        AlterAdd,
        AlterDrop
    };
    Kind kind = Select;
    QString sql;        // SQLite text (Select, Action)
    QString selectSql;  // SELECT part (SelectInto, InsertSelect)
    QString intoTable;  // target (SelectInto, InsertSelect, DDL)
    QString intoFile;   // SELECT ... INTO t IN 'file'
    // A plain SELECT over one table (no join, grouping, aggregate, DISTINCT, UNION): the
    // rows can be updated through a keyset of rowids of baseTable.
    QString baseTable;
    QString keysetSql;    // SELECT <t>.rowid FROM ... WHERE ... ORDER BY ...
    QString rowSql;       // SELECT <items> FROM ... WHERE <t>.rowid = ? (one parameter)
    QStringList columns;  // explicit INSERT column list (InsertSelect when given), SET targets
    // INSERT and UPDATE: the values written (one per column, or per field when INSERT
    // names none) and the statement with each value as fitted(value, i); the engine turns
    // each into jet_fit(value, type, size) of the i-th target field (or the bare value where
    // the source column already fits), so that every statement refuses what its fields
    // cannot hold. Empty when the values cannot be told apart (INSERT ... SELECT * or
    // UNION): the engine then wraps the whole SELECT.
    QStringList values;
    QString checkedSql;
    QVector<int> itemTypes;  // SelectInto: the translator's Ex::Type of each item

    // Transform: SELECT <rowHeads>, <agg over each pivot value> FROM <from> GROUP BY ...
    QString transformAgg;    // aggregate with a %1 placeholder for the value expression
    QString transformValue;  // the aggregate's argument
    QString transformHead;   // "SELECT <select list>"
    QString transformRest;   // "FROM ... WHERE ... GROUP BY ... HAVING ..."
    QString transformOrder;  // "ORDER BY ..." (may be empty)
    QString pivotExpr;
    QStringList pivotValues;  // PIVOT ... IN (values), translated literals

    // DDL through the catalogue
    IndexDef index;
    QVector<FieldDef> fields;
    QString fieldName;  // AlterDrop
};

// Looks a saved query up by name (case-insensitive): its Jet text, or nullopt.
using QueryLookup = std::function<std::optional<QString>(const QString&)>;

// The i-th value written, between markers the engine replaces (see checkedSql).
inline QString fitOpen(int i) {
    return QStringLiteral("\x04%1\x04").arg(i);
}
inline QString fitClose(int i) {
    return QStringLiteral("\x05%1\x05").arg(i);
}
inline QString fitted(const QString& value, int i) {
    return fitOpen(i) + value + fitClose(i);
}

// Translates one statement; false with *err set (number + description) on failure.
bool translate(const QString& jetSql, Translation* out, Error* err,
               const QueryLookup& queries = {});

// The SQLite text of a Jet date literal body ("1/2/2024 13:05"), empty when invalid.
QString dateLiteralText(const QString& body);

// Whether a Jet LIKE pattern uses only * and ? (so SQLite's LIKE can run it), and the
// converted pattern.
bool simpleLikePattern(const QString& jetPattern, QString* sqlitePattern, bool* needsEscape);
// Full Jet LIKE matching (* ? # [a-z] [!a-z]), case-insensitive.
bool jetLike(const QString& value, const QString& pattern);

}  // namespace qx::db::jet
