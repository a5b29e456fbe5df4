#pragma once
// Jet statements in SQLite's dialect: SELECT (with INTO, TOP, DISTINCTROW, UNION),
// TRANSFORM, INSERT, UPDATE through joins, DELETE through joins, and the DDL the catalogue
// carries out.

#include <QHash>
#include <QString>
#include <QStringList>

#include "database/jetexpr.h"
#include "database/jetsql.h"

namespace qx::db::jet {

struct SelectParts {
    QString quantifier;  // "", "DISTINCT"
    bool distinctRow = false;
    QString limit;
    bool percent = false;  // TOP n PERCENT
    QStringList items;
    QStringList itemValues, itemNames;  // each item's expression and " AS name" ("" for *)
    // The items with COLLATE NOCASE on text expressions, used where rows are compared
    // (DISTINCT, GROUP BY, ORDER BY, UNION): Jet ignores case there as it does for columns.
    QStringList itemsNocase;
    QVector<int> itemTypes;             // Ex::Type of each item
    QHash<QString, QString> aliasExpr;  // lower-case alias -> its expression
    QString orderByExprs;               // ORDER BY with aliases replaced by their expressions
    int clauseParams = 0;               // parameters in FROM ... HAVING
    bool inCompound = false;
    QString into, intoFile;
    QString from;
    int fromTables = 0;
    bool fromJoined = false;
    QString where, groupBy, having, orderBy, compound;
    int itemParams = 0, aggregates = 0;
    bool plainTable = false;
    QString tableAlias;
};

class StatementParser : public ExprParser {
  public:
    StatementParser(const QVector<Tok>& t, const QueryLookup& q, int depth)
        : ExprParser(t), queries_(q), depth_(depth) {}

    // Records "alias -> table" pairs for DELETE through joins (before statement()).
    void noteAliases();
    bool statement(Translation* out);
    QString selectText(bool withOrder = true);

  protected:
    QString subquery() override { return selectText(); }

  private:
    QString tableRef(SelectParts* sp);
    QString alias();
    QString joinChain(SelectParts* sp);
    QString fromList(SelectParts* sp);
    // A GROUP BY / ORDER BY list; *byExprs gets it with aliases replaced by expressions.
    QString exprList(const SelectParts* sp = nullptr, QString* byExprs = nullptr);
    bool selectParts(SelectParts* sp, bool allowInto);
    static QString compose(const SelectParts& sp, bool withOrder = true);
    static QString withRowid(QString s, const SelectParts& sp);
    static QString topLimit(const SelectParts& sp);
    bool finish();
    bool selectStatement(Translation* out);
    bool transform(Translation* out);
    bool insert(Translation* out);
    struct Ref {
        QString table, alias, text;
    };
    bool simpleRef(Ref* r);
    void closeParens();
    bool update(Translation* out);
    bool del(Translation* out);
    // DELETE through a join names its table by alias or name; aliases map back to tables.
    QString firstTableName(const QString& t) const { return aliasTables_.value(t.toLower(), t); }
    bool drop(Translation* out);
    bool fieldType(FieldDef* f);
    bool create(Translation* out);
    bool alter(Translation* out);

    QueryLookup queries_;
    int depth_ = 0;
    int parens_ = 0;
    bool plainFrom_ = false;
    QString plainAlias_;
    QString firstTable_;
    QString lastAlias_;
    QHash<QString, QString> aliasTables_;
};

}  // namespace qx::db::jet
