#pragma once
// Missing-value rules: per table field, the codes (text fields) or the numeric range
// (other fields) that mean "not observed". Kept in "[Missing Values]" of the database
// settings file under the key "table.field" (lower case). They change exported copies
// only: text codes become the empty text, numbers in the range become -9999.

#include <QString>
#include <QStringList>
#include <functional>

#include "database/engine.h"

namespace qx::sel {

inline constexpr double kMissingNumber = -9999;

// "[Missing Values]" key of a field: lower-case table "." lower-case field, no brackets.
QString missingValueKey(const QString& table, const QString& field);
// The stored rule of a field ("" when none).
QString readMissingRule(const QString& iniFile, const QString& table, const QString& field);
// Writes the rule; an empty value removes the key. False when the file cannot be written.
bool writeMissingRule(const QString& iniFile, const QString& table, const QString& field,
                      const QString& value);

// The comparison of a number rule. `Unrecognised` is a stored value of any other form,
// or one whose number is not a number: it changes nothing.
enum class MissingOp { None, LessEq, Eq, GreaterEq, Unrecognised };
struct NumberRule {
    MissingOp op = MissingOp::None;
    QString number;  // the trimmed text after the comparison
    double value = 0;
};
NumberRule parseNumberRule(const QString& stored);
// The stored form of a number rule: "<=", "=" or ">=" + the trimmed number, "" for None.
// False (and `out` untouched) when the number is not a number.
bool numberRuleText(MissingOp op, const QString& number, QString* out);

// Text rule codes: the stored value split at every "," (pieces not trimmed).
QStringList textRuleCodes(const QString& stored);

// Distinct non-null values of a field in the order the engine returns them. With `plotTable`
// only the values of rows whose (Unit, ID) are in that table. `askMore` is asked once
// when a value beyond the 99th comes; false stops the list at 99. Empty list and false on
// an engine failure (db.lastError()).
bool distinctValues(db::Database& db, const QString& table, const QString& field,
                    QStringList* values, const QString& plotTable = {},
                    const std::function<bool()>& askMore = {});

// True for the Jet types whose rules are lists of codes.
bool isTextType(int jetType);

// Applies the rules to the export copy `target`: `origins` are "[table].[field]" of the
// columns of `target` (each column named after its field); `dataTables` the plottable data
// tables in catalogue order. One transaction; false with the engine's error on failure
// (the copy is then unchanged). `statements` receives the number of updates run.
bool applyMissingValues(db::Database& db, const QString& iniFile, const QString& target,
                        const QStringList& origins, const QStringList& dataTables,
                        int* statements = nullptr);

}  // namespace qx::sel
