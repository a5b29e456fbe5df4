/*
 * Translates Jet query expressions into SQLite SQL text by recursive descent, one ExprParser
 * method per precedence level, from Or/Xor down through And, Not, comparisons, &, + and -, Mod, \,
 * * and /, signs and ^, to primary terms. Each level returns an Ex holding the SQL text, the
 * term's kind and a result type. The levels above use these to choose collation, date handling and
 * the jet_ helper functions. Conditions keep SQLite's own truth value in their text and become
 * Jet's -1/0 only through value(). While parsing, the parser counts parameters and aggregates and
 * records each string literal for like(); jetLike() matches the patterns that cannot become a
 * native LIKE.
 */
#include "database/jetexpr.h"

#include "database/jetsql.h"

namespace qx::db::jet {

// Maps lowercased Jet function names to the SQL functions that implement them; the $ forms share
// their plain form's function, and abs, max, min, count, sum and avg keep their SQLite names.
const QHash<QString, QString>& functionMap() {
    static const QHash<QString, QString> m = {
        {QStringLiteral("left"), QStringLiteral("jet_left")},
        {QStringLiteral("right"), QStringLiteral("jet_right")},
        {QStringLiteral("mid"), QStringLiteral("jet_mid")},
        {QStringLiteral("space"), QStringLiteral("jet_space")},
        {QStringLiteral("len"), QStringLiteral("jet_len")},
        {QStringLiteral("instr"), QStringLiteral("jet_instr")},
        {QStringLiteral("val"), QStringLiteral("jet_val")},
        {QStringLiteral("str"), QStringLiteral("jet_str")},
        {QStringLiteral("trim"), QStringLiteral("jet_trim")},
        {QStringLiteral("ltrim"), QStringLiteral("jet_ltrim")},
        {QStringLiteral("rtrim"), QStringLiteral("jet_rtrim")},
        {QStringLiteral("ucase"), QStringLiteral("jet_ucase")},
        {QStringLiteral("lcase"), QStringLiteral("jet_lcase")},
        {QStringLiteral("isnumeric"), QStringLiteral("jet_isnumeric")},
        {QStringLiteral("isnull"), QStringLiteral("jet_isnull")},
        {QStringLiteral("nz"), QStringLiteral("jet_nz")},
        {QStringLiteral("int"), QStringLiteral("jet_int")},
        {QStringLiteral("fix"), QStringLiteral("jet_fix")},
        {QStringLiteral("sgn"), QStringLiteral("jet_sgn")},
        {QStringLiteral("sqr"), QStringLiteral("jet_sqr")},
        {QStringLiteral("round"), QStringLiteral("jet_round")},
        {QStringLiteral("cstr"), QStringLiteral("jet_cstr")},
        {QStringLiteral("cint"), QStringLiteral("jet_cint")},
        {QStringLiteral("clng"), QStringLiteral("jet_clng")},
        {QStringLiteral("csng"), QStringLiteral("jet_csng")},
        {QStringLiteral("cdbl"), QStringLiteral("jet_cdbl")},
        {QStringLiteral("cdate"), QStringLiteral("jet_cdate")},
        {QStringLiteral("date"), QStringLiteral("jet_date")},
        {QStringLiteral("now"), QStringLiteral("jet_now")},
        {QStringLiteral("time"), QStringLiteral("jet_time")},
        {QStringLiteral("year"), QStringLiteral("jet_year")},
        {QStringLiteral("month"), QStringLiteral("jet_month")},
        {QStringLiteral("day"), QStringLiteral("jet_day")},
        {QStringLiteral("hour"), QStringLiteral("jet_hour")},
        {QStringLiteral("minute"), QStringLiteral("jet_minute")},
        {QStringLiteral("second"), QStringLiteral("jet_second")},
        {QStringLiteral("ucase$"), QStringLiteral("jet_ucase")},
        {QStringLiteral("chr"), QStringLiteral("jet_chr")},
        {QStringLiteral("asc"), QStringLiteral("jet_asc")},
        {QStringLiteral("first"), QStringLiteral("jet_first")},
        {QStringLiteral("last"), QStringLiteral("jet_last")},
        {QStringLiteral("stdev"), QStringLiteral("jet_stdev")},
        {QStringLiteral("stdevp"), QStringLiteral("jet_stdevp")},
        {QStringLiteral("var"), QStringLiteral("jet_var")},
        {QStringLiteral("varp"), QStringLiteral("jet_varp")},
        {QStringLiteral("left$"), QStringLiteral("jet_left")},
        {QStringLiteral("right$"), QStringLiteral("jet_right")},
        {QStringLiteral("mid$"), QStringLiteral("jet_mid")},
        {QStringLiteral("space$"), QStringLiteral("jet_space")},
        {QStringLiteral("str$"), QStringLiteral("jet_str")},
        {QStringLiteral("trim$"), QStringLiteral("jet_trim")},
        {QStringLiteral("ltrim$"), QStringLiteral("jet_ltrim")},
        {QStringLiteral("rtrim$"), QStringLiteral("jet_rtrim")},
        {QStringLiteral("lcase$"), QStringLiteral("jet_lcase")},
        {QStringLiteral("chr$"), QStringLiteral("jet_chr")},
        {QStringLiteral("format"), QStringLiteral("jet_format")},
        {QStringLiteral("format$"), QStringLiteral("jet_format")},
        {QStringLiteral("string"), QStringLiteral("jet_string")},
        {QStringLiteral("string$"), QStringLiteral("jet_string")},
        {QStringLiteral("replace"), QStringLiteral("jet_replace")},
        {QStringLiteral("instrrev"), QStringLiteral("jet_instrrev")},
        {QStringLiteral("strcomp"), QStringLiteral("jet_strcomp")},
        {QStringLiteral("strconv"), QStringLiteral("jet_strconv")},
        {QStringLiteral("ccur"), QStringLiteral("jet_ccur")},
        {QStringLiteral("cbool"), QStringLiteral("jet_cbool")},
        {QStringLiteral("datevalue"), QStringLiteral("jet_datevalue")},
        {QStringLiteral("timevalue"), QStringLiteral("jet_timevalue")},
        {QStringLiteral("dateserial"), QStringLiteral("jet_dateserial")},
        {QStringLiteral("timeserial"), QStringLiteral("jet_timeserial")},
        {QStringLiteral("dateadd"), QStringLiteral("jet_dateadd")},
        {QStringLiteral("datediff"), QStringLiteral("jet_datediff")},
        {QStringLiteral("datepart"), QStringLiteral("jet_datepart")},
        {QStringLiteral("weekday"), QStringLiteral("jet_weekday")},
        {QStringLiteral("monthname"), QStringLiteral("jet_monthname")},
        {QStringLiteral("weekdayname"), QStringLiteral("jet_weekdayname")},
        {QStringLiteral("isdate"), QStringLiteral("jet_isdate")},
        {QStringLiteral("exp"), QStringLiteral("jet_exp")},
        {QStringLiteral("log"), QStringLiteral("jet_log")},
        {QStringLiteral("abs"), QStringLiteral("abs")},
        {QStringLiteral("max"), QStringLiteral("max")},
        {QStringLiteral("min"), QStringLiteral("min")},
        {QStringLiteral("count"), QStringLiteral("count")},
        {QStringLiteral("sum"), QStringLiteral("sum")},
        {QStringLiteral("avg"), QStringLiteral("avg")}};
    return m;
}

// Turns a condition into a Jet value: SQLite yields 1 for true while Jet's True is -1 (see the
// True literal in primary()), so (a = b) used as a value becomes (-((a = b))); other terms pass
// through unchanged.
QString value(const Ex& e) {
    return e.cond ? QStringLiteral("(-(%1))").arg(e.s) : e.s;
}

// Gives the result type of a Jet function by lowercased name, which feeds the date and
// concatenation rules; it is Unknown for anything not listed, including max, min, first, last and
// nz, whose type call() takes from their first argument.
Ex::Type functionType(const QString& n) {
    static const QHash<QString, Ex::Type> types = {
        {"len", Ex::Long},         {"instr", Ex::Long},      {"instrrev", Ex::Long},
        {"strcomp", Ex::Long},     {"asc", Ex::Long},        {"cint", Ex::Long},
        {"clng", Ex::Long},        {"count", Ex::Long},      {"year", Ex::Long},
        {"month", Ex::Long},       {"day", Ex::Long},        {"hour", Ex::Long},
        {"minute", Ex::Long},      {"second", Ex::Long},     {"weekday", Ex::Long},
        {"datediff", Ex::Long},    {"datepart", Ex::Long},   {"sgn", Ex::Long},
        {"val", Ex::Double},       {"csng", Ex::Double},     {"cdbl", Ex::Double},
        {"sqr", Ex::Double},       {"exp", Ex::Double},      {"log", Ex::Double},
        {"avg", Ex::Double},       {"stdev", Ex::Double},    {"stdevp", Ex::Double},
        {"var", Ex::Double},       {"varp", Ex::Double},     {"ccur", Ex::Currency},
        {"left", Ex::Text},        {"right", Ex::Text},      {"mid", Ex::Text},
        {"left$", Ex::Text},       {"right$", Ex::Text},     {"mid$", Ex::Text},
        {"space", Ex::Text},       {"space$", Ex::Text},     {"str", Ex::Text},
        {"str$", Ex::Text},        {"trim", Ex::Text},       {"ltrim", Ex::Text},
        {"rtrim", Ex::Text},       {"trim$", Ex::Text},      {"ltrim$", Ex::Text},
        {"rtrim$", Ex::Text},      {"ucase", Ex::Text},      {"lcase", Ex::Text},
        {"ucase$", Ex::Text},      {"lcase$", Ex::Text},     {"cstr", Ex::Text},
        {"chr", Ex::Text},         {"chr$", Ex::Text},       {"format", Ex::Text},
        {"format$", Ex::Text},     {"string", Ex::Text},     {"string$", Ex::Text},
        {"replace", Ex::Text},     {"strconv", Ex::Text},    {"monthname", Ex::Text},
        {"weekdayname", Ex::Text}, {"date", Ex::Date},       {"now", Ex::Date},
        {"time", Ex::Date},        {"cdate", Ex::Date},      {"datevalue", Ex::Date},
        {"timevalue", Ex::Date},   {"dateserial", Ex::Date}, {"timeserial", Ex::Date},
        {"dateadd", Ex::Date},     {"isnull", Ex::Bool},     {"isnumeric", Ex::Bool},
        {"isdate", Ex::Bool},      {"cbool", Ex::Bool}};
    return types.value(n, Ex::Unknown);
}

namespace {
// Wraps SQL text that SQLite evaluates as true or false: cond is set so value() negates it when
// used as a number, while And, Or, Not, Iif and Switch use the bare text.
Ex condition(const QString& s) {
    Ex e{s, Ex::Other, Ex::Bool};
    e.cond = true;
    return e;
}
// A number literal compared with a date is the date of that serial number (days since
// 1899-12-30), so the comparison is between dates, not between text and a number.
QString dateOfSerial(const QString& number) {
    // Unparsable text is returned unchanged. Example: 2.5 gives 2 whole days after 1899-12-30 plus
    // 0.5 × 86,400,000 ms, that is 1900-01-01 12:00.
    bool ok = false;
    const double d = number.toDouble(&ok);
    if (!ok) return number;
    const double days = std::floor(d);
    const QDateTime dt = QDateTime(QDate(1899, 12, 30), QTime(0, 0))
                             .addDays(qint64(days))
                             .addMSecs(qint64(std::llround((d - days) * 86400000.0)));
    return quoteLiteral(canonicalDate(dt));
}
}  // namespace

// This is the lowest precedence: Or and Xor share one level and group left to right, so a Or b Xor
// c is (a Or b) Xor c. Xor has no SQLite operator, so each side is reduced to a nonzero test and
// the two tests are compared with <>.
Ex ExprParser::orExpr() {
    Ex l = andExpr();
    while (ok() && (isKw("or") || isKw("xor"))) {
        const bool x = isKw("xor");
        ++p_;
        Ex r = andExpr();
        l = condition(x ? QStringLiteral("((%1) <> 0) <> ((%2) <> 0)").arg(l.s, r.s)
                        : QStringLiteral("(%1 OR %2)").arg(l.s, r.s));
    }
    return l;
}

// And binds tighter than Or: a Or b And c reads a Or (b And c).
Ex ExprParser::andExpr() {
    Ex l = notExpr();
    while (ok() && acceptKw("and")) {
        Ex r = notExpr();
        l = condition(QStringLiteral("(%1 AND %2)").arg(l.s, r.s));
    }
    return l;
}

// Not recurses so that Not Not x works, and it sits above comparisons, so Not a = b is Not (a =
// b).
Ex ExprParser::notExpr() {
    if (acceptKw("not")) {
        Ex e = notExpr();
        return condition(QStringLiteral("(NOT %1)").arg(e.s));
    }
    return cmpExpr();
}

// Text comparisons ignore case. A plain column brings its own collation (text columns are
// declared NOCASE), and the other operand stays bare: an explicit COLLATE there would
// override the column's and keep SQLite from using the column's index (a numeric column's
// index is BINARY). Between two expressions neither has a collation, so the right one
// carries NOCASE (numbers are unaffected by it).
QString ExprParser::nocase(const Ex& e) {
    if (e.kind == Ex::Column || e.kind == Ex::Number) return value(e);
    return value(e) + QStringLiteral(" COLLATE NOCASE");
}

// Comparisons, Is Null, Like, Between and In share one level, and the loop applies them left to
// right, each result becoming the left side of the next; so a = b = c compares the -1/0 value of
// (a = b) with c.
Ex ExprParser::cmpExpr() {
    Ex l = catExpr();
    while (ok()) {
        const Tok& x = cur();
        if (x.k == Tok::Op && (x.t == u"=" || x.t == u"<>" || x.t == u"<" || x.t == u">" ||
                               x.t == u"<=" || x.t == u">=")) {
            const QString op = x.t;
            ++p_;
            Ex r = catExpr();
            QString ls = value(l), rs = value(r);
            // A date-typed side against a number literal turns the literal into a quoted date
            // first, so Now() > 40000 compares with the canonical date of serial 40000.
            if (l.type == Ex::Date && r.kind == Ex::Number) rs = dateOfSerial(r.s);
            if (r.type == Ex::Date && l.kind == Ex::Number) ls = dateOfSerial(l.s);
            // NOCASE is added only when neither side is a column or number literal: 'abc' =
            // UCase(x) gets it, Name = 'abc' does not.
            if (l.kind == Ex::Column || r.kind == Ex::Column || l.kind == Ex::Number ||
                r.kind == Ex::Number)
                l = condition(QStringLiteral("(%1 %2 %3)").arg(ls, op, rs));
            else
                l = condition(QStringLiteral("(%1 %2 %3 COLLATE NOCASE)").arg(ls, op, rs));
            continue;
        }
        if (isKw("is")) {
            ++p_;
            const bool neg = acceptKw("not");
            // Anything other than Null after Is ends the loop with l unchanged.
            if (!expectKw("null", QStringLiteral("IS NULL"))) break;
            l = condition(
                QStringLiteral("(%1 IS %2NULL)").arg(value(l), neg ? QStringLiteral("NOT ") : ""));
            continue;
        }
        bool neg = false;
        // Looks one token ahead, so a Not is taken here only before Like, Between or In; any other
        // Not ends the comparison loop.
        if (isKw("not") && (isKw("like", 1) || isKw("between", 1) || isKw("in", 1))) {
            neg = true;
            ++p_;
        }
        if (acceptKw("like")) {
            l = condition(like(l, catExpr(), neg));
            continue;
        }
        if (acceptKw("between")) {
            Ex lo = catExpr();
            expectKw("and", QStringLiteral("BETWEEN"));
            Ex hi = catExpr();
            // A bare column on the left keeps its own collation and index, so the bounds stay
            // bare; otherwise nocase() decides for each bound, as in UCase(x) Between 'a' And 'm'.
            const bool bare = l.kind == Ex::Column;
            l = condition(QStringLiteral("(%1 %2BETWEEN %3 AND %4)")
                              .arg(value(l), neg ? QStringLiteral("NOT ") : "",
                                   bare ? value(lo) : nocase(lo), bare ? value(hi) : nocase(hi)));
            continue;
        }
        if (acceptKw("in")) {
            if (!expectOp("(", QStringLiteral("IN list"))) break;
            QString inner;
            // In takes either a subquery or a comma-separated list of expressions, each rendered
            // through value() so conditions in it become -1/0.
            if (isKw("select")) {
                inner = subquery();
            } else {
                QStringList vals;
                do {
                    vals << value(expr());
                } while (ok() && acceptOp(","));
                inner = vals.join(QStringLiteral(", "));
            }
            expectOp(")", QStringLiteral("IN list"));
            // This follows the same collation rule as comparisons: a column or number literal goes
            // in bare, and any other left side gets COLLATE NOCASE.
            const QString lhs = l.kind == Ex::Column || l.kind == Ex::Number
                                    ? l.s
                                    : QStringLiteral("%1 COLLATE NOCASE").arg(value(l));
            l = condition(QStringLiteral("(%1 %2IN (%3))")
                              .arg(lhs, neg ? QStringLiteral("NOT ") : "", inner));
            continue;
        }
        break;
    }
    return l;
}

// A string-literal pattern that simpleLikePattern() can rewrite becomes SQLite's own LIKE, with
// ESCAPE only when the rewrite escaped something; patternLiteral_ gives back the unquoted text
// recorded in primary(). Other patterns, such as parameters, columns, # or character classes, go
// to jet_like with the value first. Example: Name Like 'Sm*' becomes a LIKE with pattern Sm%.
QString ExprParser::like(const Ex& v, const Ex& pattern, bool neg) {
    const QString notText = neg ? QStringLiteral("NOT ") : QString();
    if (pattern.kind == Ex::String && patternLiteral_.contains(pattern.s)) {
        QString conv;
        bool esc = false;
        if (simpleLikePattern(patternLiteral_.value(pattern.s), &conv, &esc)) {
            return QStringLiteral("(%1 %2LIKE %3%4)")
                .arg(value(v), notText, quoteLiteral(conv),
                     esc ? QStringLiteral(" ESCAPE '\\'") : QString());
        }
    }
    return QStringLiteral("(%1jet_like(%2, %3))").arg(notText, value(v), value(pattern));
}

// & binds looser than + and -, so a & b + c is a & (b + c); each & yields Text of kind Other, so a
// & 1 = 'x1' is compared with NOCASE.
Ex ExprParser::catExpr() {
    Ex l = addExpr();
    // A date joins as its general-date text ("1/2/2003 7:00:00 AM"), not the stored ISO text.
    auto text = [this](const Ex& e) {
        return e.type == Ex::Date ? QStringLiteral("jet_cstr(%1)").arg(value(e)) : value(e);
    };
    while (ok() && acceptOp("&")) {
        Ex r = addExpr();
        l = {QStringLiteral("jet_cat(%1, %2)").arg(text(l), text(r)), Ex::Other, Ex::Text};
    }
    return l;
}

// "+" and "-" go through jet_add / jet_sub unless both sides are number literals: text +
// text concatenates, a date +/- a number of days is a date, a date - a date is days.
Ex ExprParser::addExpr() {
    Ex l = modExpr();
    while (ok() && (isOp("+") || isOp("-"))) {
        const bool plus = isOp("+");
        ++p_;
        Ex r = modExpr();
        // Two number literals are combined by SQLite directly, so 1 + 2 gives (1 + 2); the result
        // is no longer a literal, so 1 + 2 + x goes on to jet_add((1 + 2), x).
        if (l.kind == Ex::Number && r.kind == Ex::Number) {
            l = {QStringLiteral("(%1 %2 %3)").arg(l.s, plus ? "+" : "-", r.s), Ex::Other};
            continue;
        }
        // Only the type is decided here: a Long or Double result counts as days just as a literal
        // does, and every other mix, text + text included, is Unknown to the callers.
        Ex::Type t = Ex::Unknown;
        if (l.type == Ex::Date &&
            (r.kind == Ex::Number || r.type == Ex::Long || r.type == Ex::Double))
            t = Ex::Date;
        else if (!plus && l.type == Ex::Date && r.type == Ex::Date)
            t = Ex::Double;
        l = {QStringLiteral("%1(%2, %3)")
                 .arg(plus ? QStringLiteral("jet_add") : QStringLiteral("jet_sub"), value(l),
                      value(r)),
             Ex::Other, t};
    }
    return l;
}

// Mod binds looser than \, which binds looser than * and /: 7 Mod 4 * 2 becomes jet_mod(7, (4 *
// 2)), that is 7 Mod 8.
Ex ExprParser::modExpr() {
    Ex l = idivExpr();
    while (ok() && acceptKw("mod")) {
        Ex r = idivExpr();
        l = {QStringLiteral("jet_mod(%1, %2)").arg(value(l), value(r)), Ex::Other, Ex::Long};
    }
    return l;
}

Ex ExprParser::idivExpr() {
    Ex l = mulExpr();
    while (ok() && acceptOp("\\")) {
        Ex r = mulExpr();
        l = {QStringLiteral("jet_idiv(%1, %2)").arg(value(l), value(r)), Ex::Other, Ex::Long};
    }
    return l;
}

Ex ExprParser::mulExpr() {
    Ex l = unaryExpr();
    // So 7 / 2 gives 3.5 where SQLite's integer division would give 3.
    while (ok() && (isOp("*") || isOp("/"))) {
        const bool mul = isOp("*");
        ++p_;
        Ex r = unaryExpr();
        // Jet's "/" always divides in floating point.
        l = mul ? Ex{QStringLiteral("(%1 * %2)").arg(value(l), value(r)), Ex::Other}
                : Ex{QStringLiteral("(CAST(%1 AS REAL) / %2)").arg(value(l), value(r)), Ex::Other,
                     Ex::Double};
    }
    return l;
}

// Signs bind tighter than * and / but looser than ^, so -2 ^ 2 is (-pow(2, 2)), that is -4. A
// minus before a number literal folds into the literal, so -5 stays kind Number and the literal
// rules in addExpr and cmpExpr still apply to it.
Ex ExprParser::unaryExpr() {
    if (acceptOp("-")) {
        Ex e = unaryExpr();
        if (e.kind == Ex::Number) return {QStringLiteral("-") + e.s, Ex::Number};
        return {QStringLiteral("(-%1)").arg(value(e)), Ex::Other};
    }
    if (acceptOp("+")) return unaryExpr();
    return powExpr();
}

// ^ groups left to right and takes primaries on both sides: 2 ^ 3 ^ 2 is pow(pow(2, 3), 2) = 64.
Ex ExprParser::powExpr() {
    Ex l = primary();
    while (ok() && acceptOp("^")) {
        Ex r = primary();
        l = {QStringLiteral("pow(%1, %2)").arg(value(l), value(r)), Ex::Other, Ex::Double};
    }
    return l;
}

Ex ExprParser::primary() {
    const Tok x = cur();
    switch (x.k) {
        // Number literals are Double when written with a point or exponent and Long otherwise.
        case Tok::Num:
            ++p_;
            return {x.t, Ex::Number,
                    x.t.contains(u'.') || x.t.contains(u'e', Qt::CaseInsensitive) ? Ex::Double
                                                                                  : Ex::Long};
        case Tok::Str: {
            ++p_;
            const QString lit = quoteLiteral(x.t);
            // The key is the quoted text, so like() can recover the raw pattern from the SQL it
            // receives; the same literal twice maps to the same text.
            patternLiteral_.insert(lit, x.t);
            return {lit, Ex::String, Ex::Text};
        }
        case Tok::Date: {
            ++p_;
            // Date literals become quoted canonical text typed Date; a literal dateLiteralText()
            // cannot read fails the whole parse with Jet's own message.
            const QString iso = dateLiteralText(x.t);
            if (iso.isEmpty()) {
                fail(QStringLiteral("Syntax error in date in query expression '#%1#'.").arg(x.t));
                return {};
            }
            return {quoteLiteral(iso), Ex::String, Ex::Date};
        }
        case Tok::Param:
            ++p_;
            ++params_;
            return {QStringLiteral("?"), Ex::Param};
        case Tok::Op:
            if (x.t == u"(") {
                ++p_;
                if (isKw("select")) {
                    const QString s = subquery();
                    expectOp(")", QStringLiteral("subquery"));
                    return {QStringLiteral("(%1)").arg(s), Ex::Other};
                }
                Ex e = expr();
                expectOp(")", QStringLiteral("expression"));
                // Parentheses keep the inner kind, type and cond, so (Name) is still a bare column
                // for the collation rules.
                e.s = QStringLiteral("(%1)").arg(e.s);
                return e;
            }
            if (x.t == u"*") {
                ++p_;
                return {QStringLiteral("*"), Ex::Other};
            }
            failHere(QStringLiteral("query expression"));
            return {};
        case Tok::Word: {
            const QString lw = x.t.toLower();
            // A word before ( is a function call unless it is reserved; Left and Right are
            // reserved yet also functions, and Exists is handled below as a subquery.
            if (peek().k == Tok::Op && peek().t == u"(" && lw != u"exists" &&
                (!reserved().contains(lw) || lw == u"left" || lw == u"right"))
                return call();
            // Boolean words become Jet's -1 and 0 as Bool-typed number literals.
            if (lw == u"true" || lw == u"yes" || lw == u"on") {
                ++p_;
                return {QStringLiteral("-1"), Ex::Number, Ex::Bool};
            }
            if (lw == u"false" || lw == u"no" || lw == u"off") {
                ++p_;
                return {QStringLiteral("0"), Ex::Number, Ex::Bool};
            }
            if (lw == u"null") {
                ++p_;
                return {QStringLiteral("NULL"), Ex::Other};
            }
            if (lw == u"exists") {
                ++p_;
                expectOp("(", QStringLiteral("EXISTS"));
                const QString s = subquery();
                expectOp(")", QStringLiteral("EXISTS"));
                return condition(QStringLiteral("EXISTS (%1)").arg(s));
            }
            if (reserved().contains(lw)) {
                failHere(QStringLiteral("query expression"));
                return {};
            }
            return column();
        }
        case Tok::QIdent:
            return column();
        case Tok::End:
            failHere(QStringLiteral("query expression"));
            return {};
    }
    return {};
}

// Joins dotted parts through ident(), as in t.Name; a trailing .* as in t.* ends the name, and the
// result is no longer a column.
Ex ExprParser::column() {
    QString s = ident(cur().t);
    ++p_;
    while (isOp(".")) {
        ++p_;
        if (acceptOp("*")) return {s + QStringLiteral(".*"), Ex::Other};
        const Tok& y = cur();
        if (y.k != Tok::Word && y.k != Tok::QIdent) {
            failHere(QStringLiteral("qualified name"));
            return {};
        }
        s += u'.' + ident(y.t);
        ++p_;
    }
    return {s, Ex::Column};
}

Ex ExprParser::call() {
    const QString nameTyped = cur().t;
    const QString lw = nameTyped.toLower();
    // Skips the name and the ( that primary() already saw.
    p_ += 2;  // name (
    QVector<Ex> argEx;
    QStringList args;
    QString distinct;
    if (acceptKw("distinct")) distinct = QStringLiteral("DISTINCT ");
    if (!isOp(")")) {
        do {
            // A bare * argument, as in Count(*), is kept as written.
            if (isOp("*")) {
                ++p_;
                argEx << Ex{QStringLiteral("*"), Ex::Other};
            } else {
                argEx << expr();
            }
            args << value(argEx.last());
        } while (ok() && acceptOp(","));
    }
    expectOp(")", QStringLiteral("function call"));
    if (!ok()) return {};
    const auto wrongCount = [&] {
        fail(QStringLiteral("Wrong number of arguments used with function in query "
                            "expression '%1'.")
                 .arg(nameTyped));
        return Ex{};
    };
    // Iif's condition goes in as bare SQL text and the two values go through value(); the result
    // has a type only when both branches agree.
    if (lw == u"iif") {
        if (args.size() != 3) return wrongCount();
        const Ex::Type t = argEx[1].type == argEx[2].type ? argEx[1].type : Ex::Unknown;
        return {
            QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)").arg(argEx[0].s, args[1], args[2]),
            Ex::Other, t};
    }
    // Switch(cond1, value1, ...): the first true condition's value, else Null.
    if (lw == u"switch") {
        // Switch needs condition/value pairs, so an odd or empty list is refused; the result
        // carries no type.
        if (args.isEmpty() || args.size() % 2 != 0) return wrongCount();
        QString s = QStringLiteral("(CASE");
        for (int i = 0; i < args.size(); i += 2)
            s += QStringLiteral(" WHEN %1 THEN %2").arg(argEx[i].s, args[i + 1]);
        return {s + QStringLiteral(" END)"), Ex::Other};
    }
    // Choose(index, v1, v2, ...): index rounded to a whole number; Null when out of range.
    if (lw == u"choose") {
        if (args.size() < 2) return wrongCount();
        // Example: Choose(2, 'a', 'b') becomes (CASE jet_cint(2) WHEN 1 THEN 'a' WHEN 2 THEN 'b'
        // END), giving 'b'.
        QString s = QStringLiteral("(CASE jet_cint(%1)").arg(args[0]);
        for (int i = 1; i < args.size(); ++i)
            s += QStringLiteral(" WHEN %1 THEN %2").arg(i).arg(args[i]);
        return {s + QStringLiteral(" END)"), Ex::Other};
    }
    static const QSet<QString> aggregates = {
        QStringLiteral("count"),  QStringLiteral("sum"),  QStringLiteral("avg"),
        QStringLiteral("first"),  QStringLiteral("last"), QStringLiteral("stdev"),
        QStringLiteral("stdevp"), QStringLiteral("var"),  QStringLiteral("varp")};
    // aggregates_ counts aggregate calls; Max and Min count only with one argument, since SQLite's
    // two-argument max and min are scalar.
    if (aggregates.contains(lw) || ((lw == u"max" || lw == u"min") && args.size() == 1))
        ++aggregates_;
    // First/Last follow the order the rows were stored in, whichever index SQLite scans:
    // the aggregate also gets the row's rowid (filled in once FROM is known).
    if ((lw == u"first" || lw == u"last") && args.size() == 1) args << rowidMarker();
    const auto it = functionMap().constFind(lw);
    // Names not in functionMap() go out as they were typed.
    const QString fn = it == functionMap().cend() ? nameTyped : it.value();
    Ex::Type t = functionType(lw);
    // Max, Min, First, Last and Nz return one of their inputs, so they take the first argument's
    // type.
    if (t == Ex::Unknown && !argEx.isEmpty() &&
        (lw == u"max" || lw == u"min" || lw == u"first" || lw == u"last" || lw == u"nz"))
        t = argEx[0].type;
    return {QStringLiteral("%1(%2%3)").arg(fn, distinct, args.join(QStringLiteral(", "))),
            Ex::Other, t};
}

// Rewrites a Jet Like pattern as a SQLite LIKE pattern, or returns false when it cannot: * becomes
// %, ? becomes _, a literal %, _ or backslash is escaped with a backslash and sets needsEscape,
// and # or any real character class refuses. out and needsEscape are written only on success.
// Example: 50%* gives 50\%% with needsEscape true.
bool simpleLikePattern(const QString& p, QString* out, bool* needsEscape) {
    QString r;
    bool esc = false;
    for (int i = 0; i < p.size(); ++i) {
        const QChar c = p[i];
        if (c == u'*') {
            r += u'%';
        } else if (c == u'?') {
            r += u'_';
        } else if (c == u'#') {
            return false;
        } else if (c == u'[') {
            // [x] with one ordinary character is that character; real classes need jet_like.
            if (i + 2 < p.size() && p[i + 2] == u']' && p[i + 1] != u'!') {
                const QChar x = p[i + 1];
                if (x == u'%' || x == u'_' || x == u'\\') {
                    r += u'\\';
                    esc = true;
                }
                r += x;
                i += 2;
            } else {
                return false;
            }
        } else if (c == u'%' || c == u'_' || c == u'\\') {
            r += u'\\';
            r += c;
            esc = true;
        } else {
            r += c;
        }
    }
    *out = r;
    *needsEscape = esc;
    return true;
}

namespace {
// Matches v from vi against p from pi, ignoring case: ? takes any one character, # one digit, [..]
// one character from a class with a-z ranges and a leading ! to negate, and * any run including
// none. A run of * counts as one, a trailing * matches the rest, and otherwise every split point
// is tried by recursion. The value must be used up when the pattern ends.
bool likeAt(const QString& v, int vi, const QString& p, int pi) {
    while (pi < p.size()) {
        const QChar c = p[pi];
        if (c == u'*') {
            while (pi < p.size() && p[pi] == u'*') ++pi;
            if (pi == p.size()) return true;
            // Example: abc against a*c tries bc against c, which fails, then c against c, which
            // matches.
            for (int k = vi; k <= v.size(); ++k)
                if (likeAt(v, k, p, pi)) return true;
            return false;
        }
        if (vi >= v.size()) return false;
        const QChar x = v[vi];
        if (c == u'?') {
        } else if (c == u'#') {
            if (!x.isDigit()) return false;
        } else if (c == u'[') {
            const int close = int(p.indexOf(u']', pi + 1));
            if (close < 0) return false;
            QString cls = p.mid(pi + 1, close - pi - 1);
            bool neg = false;
            // ! negates only when more follows, so [!] matches the character ! itself.
            if (cls.startsWith(u'!') && cls.size() > 1) {
                neg = true;
                cls.remove(0, 1);
            }
            bool hit = false;
            const QChar lx = x.toLower();
            for (int k = 0; k < cls.size(); ++k) {
                // A range needs a character on each side of the -, so [-a] holds - and a.
                if (k + 2 < cls.size() && cls[k + 1] == u'-') {
                    const QChar a = cls[k].toLower(), b = cls[k + 2].toLower();
                    if (lx >= a && lx <= b) hit = true;
                    k += 2;
                } else if (cls[k].toLower() == lx) {
                    hit = true;
                }
            }
            if (hit == neg) return false;
            // Moves to the ], and the shared ++pi below steps past it.
            pi = close;
        } else if (c.toLower() != x.toLower()) {
            return false;
        }
        ++vi;
        ++pi;
    }
    return vi == v.size();
}
}  // namespace

// True only when the whole value matches the whole pattern, starting from the first character of
// each.
bool jetLike(const QString& value, const QString& pattern) {
    return likeAt(value, 0, pattern, 0);
}

}  // namespace qx::db::jet
