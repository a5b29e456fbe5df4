#pragma once
// The state of the "Build SQL Query" window without its widgets: up to four chained tables
// (xyz, then data tables joined on Unit and id), a field and operator per criterion, typed
// values collected into bracketed groups, and the three editable texts SELECT, FROM and
// WHERE that make the statement.

#include <QString>
#include <QStringList>
#include <array>

#include "database/engine.h"

namespace qx::sel {

class QueryBuilder {
  public:
    static constexpr int kLevels = 4;
    enum class Op { Equal, NotEqual, Greater, Less };

    explicit QueryBuilder(db::Database& db);

    // The tables a level lists (lower case): level 0 "XYZ", level 1 the plottable data
    // tables except xyz, a deeper level those of the level above not chosen yet.
    QStringList levelTables(int level) const { return lists_[size_t(level)]; }
    QString chosenTable(int level) const { return chosen_[size_t(level)]; }
    // Chooses a table (a level-0 or level-1 choice empties the deeper levels) and rewrites
    // the SELECT and FROM texts.
    void chooseTable(int level, const QString& table);
    // Every field of every chosen table as "table.field" (field in lower case).
    QStringList fields() const { return fields_; }

    // Chooses "table.field" for the next criterion: it ends the current term (as "AND")
    // or opens the conditions with "WHERE (".
    bool chooseField(const QString& tableDotField);
    QString fieldBox() const { return fieldBox_; }
    void chooseOperator(Op op) { op_ = op; }
    // Enter in the value box: checks and quotes the value by the field's type, then adds
    // it to the conditions. False with the message shown when refused (nothing added).
    bool enterValue(const QString& value);
    // "AND" / "OR": closes the current group and opens the next.
    void andOr(bool isAnd);
    bool andOrEnabled() const { return termStarted_; }

    // The statement: SELECT line, FROM line and, when there are conditions, WHERE line,
    // separated by CR LF.
    QString buildSql() const;

    void clearCriteria();
    void clearAll();

    // The three editable texts (the window writes back what the user edited).
    QString selectText, fromText, whereText;

  private:
    void rewriteFrom();
    QString conditionsText() const { return conditions_; }
    db::Database& db_;
    std::array<QStringList, kLevels> lists_;
    std::array<QString, kLevels> chosen_;
    QStringList fields_;
    QString fieldBox_, quote_;
    int fieldType_ = 0;
    Op op_ = Op::Equal;
    QString conditions_;
    bool termStarted_ = false;
    bool newTerm_ = false;
};

// The SQL text of an operator: " = ", " <> ", " > ", " < ".
QString opText(QueryBuilder::Op op);

}  // namespace qx::sel
