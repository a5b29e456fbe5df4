#pragma once
// The SQL of a new plot: up to three criteria on fields of the site's tables turned into
// one SELECT of the matching objects' shots, the quoting of values by field type, and the
// distinct-value lists the criteria pick from. Widget-free; the selection window is thin.
//
// Every name reaching SQL has been looked up in the catalogue and goes through jetIdent;
// every value is a checked literal: text doubled inside single quotes, numbers re-emitted
// from their parsed value, dates re-emitted from their parsed date, yes/no as True/False.
// (The statement is stored as the subset's query and re-run later, so it must stay
// self-contained: bound parameters are not possible here.)

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <array>
#include <optional>

#include "database/engine.h"
#include "selection/shotmerge.h"

namespace qx::sel {

enum class CompareOp { Equal, Unequal, Greater, Less };
enum class Connector { And, Or };
QString opText(CompareOp op);  // "=", "<>", ">", "<"

// The field text of the field boxes and quick plots: "[table].[field]".
QString fieldText(const QString& table, const QString& field);
// Splits a field text at its first "." outside brackets; the names lose their brackets.
// False when there is no "." or a name is empty.
bool splitFieldText(const QString& text, QString* table, QString* field);

// How a field's values are given: a typed number, a pick from the listed values, or not at
// all ("Unrecognized field type").
enum class ValueInput { Number, List, Unrecognized };
ValueInput valueInputFor(int jetType);

struct ResolvedField {
    QString table;  // the stored spellings
    QString field;
    int type = 0;  // Jet type code
};
// The table and field named by a field text, when both exist.
std::optional<ResolvedField> resolveField(db::Database& db, const QString& text);

// A number as typed: optional sign, digits with an optional ".", optional exponent (C locale).
bool parseNumber(const QString& text, double* value);

// The SQL literal of `value` for a field of `type`. Empty with *problem set to the message
// to show when the value does not fit the type (a number that is not one, a date that is
// not one, a yes/no that is neither).
QString literalFor(int type, const QVariant& value, QString* problem);

// Quotes a value for SQL by the type of the field named by `fieldText`. A value that does
// not fit is reported through the prompter ("not date", "This field requires a numeric
// argument.") and gives nullopt: the caller stops.
std::optional<QString> FormatValueLiteral(db::Database& db, const QString& fieldText,
                                          const QString& value);

// Makes sure `table` has an index named like `field` (brackets ignored, names compared in
// lower case); creates a plain one when missing. Errors are ignored.
void EnsureFieldIndex(db::Database& db, const QString& table, const QString& field);

// One entry of a value list. The empty entry (Null value) stands for the rows without a
// value: Null, and for text also the empty text, which the list shows alike.
struct ListValue {
    QString text;
    QVariant value;
    bool isEmpty() const { return value.isNull(); }
};
// The distinct values of a field in order (after EnsureFieldIndex), as they are listed.
QVector<ListValue> ListFieldValues(db::Database& db, const ResolvedField& f);
QString listText(int type, const QVariant& value);

// One criterion slot of the window.
struct Criterion {
    QString fieldText;  // empty: the slot is not in use
    CompareOp op = CompareOp::Equal;
    Connector connector = Connector::And;  // joins this slot to the slots before it
    QString textValue;                     // numeric fields
    bool allSelected = false;              // the "<ALL>" entry is selected
    QVector<ListValue> values;             // the other selected entries, in list order
    bool inUse() const { return !fieldText.trimmed().isEmpty(); }
};
using Criteria = std::array<Criterion, 3>;

// The FROM part for the table parts T1..T3 (already bracketed), joined on Unit and id, with
// xyz joined on T1 when it is not among them.
QString newPlotFrom(const QStringList& tables);

struct NewPlotQuery {
    enum Status { Ok, NoVariable, Refused };
    Status status = Refused;
    QString sql;
    QString subsetName;
    QStringList fieldTexts;  // the slots in use, in slot order (for the quick-plot list)
};

inline const QString kNoVariable = QStringLiteral(
    "You must select a variable from one of the tables by double-clicking or dragging onto "
    "variable name box.");

// Validates the criteria and builds the statement. Refusals are shown through the prompter
// (except NoVariable, whose message the window shows while hidden).
NewPlotQuery BuildNewPlotSql(db::Database& db, const Criteria& criteria,
                             const QString& subsetNameBox = QString());

// The shots of the objects whose joined Context and XYZ rows meet a Jet condition (for
// scripts): the statement of a one-table new plot on Context with `condition` as its WHERE.
QString conditionQuery(const QString& condition);
// The Context rows conditionQuery joins, when the condition reads Context alone.
ObjectKeys conditionKeys(const QString& condition);

}  // namespace qx::sel
