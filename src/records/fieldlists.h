#pragma once
// The edit form's field lists: section "[editfields]" of the database settings file, and
// ".fld" files holding that section alone. One key per plottable data table, named with
// the table in lower case; the value lists the table's shown fields in row order, joined by
// commas without blanks.

#include <QString>
#include <QStringList>
#include <QVector>

#include "database/engine.h"

namespace qx::rec {

inline constexpr char kEditFieldsSection[] = "[editfields]";

struct FieldRef {
    QString table;  // lower case
    QString field;  // lower case
    bool operator==(const FieldRef&) const = default;
};
using FieldList = QVector<FieldRef>;

// Whether a table or field can be kept in a field list: a table name with "=" or a field
// name with "," would corrupt the key or the list.
bool listableTable(const QString& table);
bool listableField(const QString& field);

// The listed fields of `dataTables` (in that order) that exist in their tables; unknown
// tables and fields and repeated entries are skipped.
FieldList ReadFieldList(db::Database& db, const QString& file, const QStringList& dataTables);

// Writes the list into `file`: one key per data table; a table without fields loses its
// key. False (after the settings writer's message) when the file cannot be written.
bool WriteCFG(const QString& file, const QStringList& dataTables, const FieldList& rows);

// Creates or replaces a ".fld" file holding only the list.
bool SaveFieldListFile(const QString& file, const QStringList& dataTables, const FieldList& rows);

}  // namespace qx::rec
