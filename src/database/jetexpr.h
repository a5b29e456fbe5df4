#pragma once
// Jet expressions in SQLite's dialect: operators, functions, literals and LIKE patterns.

#include <QHash>
#include <QString>

#include "database/jetlexer.h"

namespace qx::db::jet {

struct Ex {
    enum Kind { Column, Number, String, Param, Other };
    // What the expression yields, where the translator can tell (Unknown for columns and
    // for functions whose result follows their arguments).
    enum Type { Unknown, Long, Double, Currency, Text, Date, Bool };
    QString s;
    Kind kind = Other;
    Type type = Unknown;
    // A condition in SQLite's form (1/0): a comparison, And/Or/Not, Like, In, Is Null,
    // Exists. Conditions stay so where a condition is read (WHERE, ON, HAVING, IIf) so that
    // indexes still serve them; value() gives Jet's -1/0 wherever a value is read.
    bool cond = false;
};

// The SQLite text of an expression read as a value: a condition becomes -1/0.
QString value(const Ex& e);

// Result type of a Jet function (by its lower-case name), Unknown when it follows the
// arguments.
Ex::Type functionType(const QString& lowerName);

// Jet function name -> SQLite function (custom ones registered by the engine).
const QHash<QString, QString>& functionMap();

// Expression parser. Subqueries (IN, EXISTS, scalar) are parsed by the statement parser
// through subquery().
class ExprParser : public Cursor {
  public:
    using Cursor::Cursor;
    virtual ~ExprParser() = default;

    Ex expr() { return orExpr(); }

  protected:
    // One method per precedence level, loosest first: Or/Xor, And, Not, comparisons
    // (LIKE, BETWEEN, IN, IS NULL), &, + -, Mod, \, * /, unary -, ^.
    Ex orExpr();
    Ex andExpr();
    Ex notExpr();
    static QString nocase(const Ex& e);
    Ex cmpExpr();
    QString like(const Ex& v, const Ex& pattern, bool neg);
    Ex catExpr();
    Ex addExpr();
    Ex modExpr();
    Ex idivExpr();
    Ex mulExpr();
    Ex unaryExpr();
    Ex powExpr();
    Ex primary();
    Ex column();
    Ex call();

    // Stands for the rowid of the query's one table in First/Last; the statement parser
    // replaces it once the FROM clause is read (Null over joins: the scan order then).
    static QString rowidMarker() { return QStringLiteral("\x01rowid\x01"); }

    // A SELECT at the cursor, translated; the cursor moves past it.
    virtual QString subquery() = 0;

    int params_ = 0, aggregates_ = 0;
    QHash<QString, QString> patternLiteral_;  // quoted literal -> its raw text
};

}  // namespace qx::db::jet
