#pragma once
// Jet expressions in SQLite's dialect: operators, functions, literals and LIKE patterns.

#include <QHash>
#include <QString>

#include "database/jetlexer.h"

namespace qx::db::jet {

struct Ex {
    enum Kind { Column, Number, String, Param, Other };
    QString s;
    Kind kind = Other;
};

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
    QString like(const Ex& value, const Ex& pattern, bool neg);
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

    // A SELECT at the cursor, translated; the cursor moves past it.
    virtual QString subquery() = 0;

    int params_ = 0, aggregates_ = 0;
    QHash<QString, QString> patternLiteral_;  // quoted literal -> its raw text
};

}  // namespace qx::db::jet
