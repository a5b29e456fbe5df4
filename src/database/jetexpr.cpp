#include "database/jetexpr.h"

#include "database/jetsql.h"

namespace qx::db::jet {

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
        {QStringLiteral("abs"), QStringLiteral("abs")},
        {QStringLiteral("max"), QStringLiteral("max")},
        {QStringLiteral("min"), QStringLiteral("min")},
        {QStringLiteral("count"), QStringLiteral("count")},
        {QStringLiteral("sum"), QStringLiteral("sum")},
        {QStringLiteral("avg"), QStringLiteral("avg")}};
    return m;
}

Ex ExprParser::orExpr() {
    Ex l = andExpr();
    while (ok() && (isKw("or") || isKw("xor"))) {
        const bool x = isKw("xor");
        ++p_;
        Ex r = andExpr();
        l.s = x ? QStringLiteral("((%1) <> 0) <> ((%2) <> 0)").arg(l.s, r.s)
                : QStringLiteral("(%1 OR %2)").arg(l.s, r.s);
        l.kind = Ex::Other;
    }
    return l;
}

Ex ExprParser::andExpr() {
    Ex l = notExpr();
    while (ok() && acceptKw("and")) {
        Ex r = notExpr();
        l.s = QStringLiteral("(%1 AND %2)").arg(l.s, r.s);
        l.kind = Ex::Other;
    }
    return l;
}

Ex ExprParser::notExpr() {
    if (acceptKw("not")) {
        Ex e = notExpr();
        return {QStringLiteral("(NOT %1)").arg(e.s), Ex::Other};
    }
    return cmpExpr();
}

// The right operand of a text comparison carries NOCASE unless it is a plain column
// (whose own collation applies) or a number: Jet compares text without regard to case,
// and an expression such as trim(a) would otherwise compare as BINARY.
QString ExprParser::nocase(const Ex& e) {
    if (e.kind == Ex::Column || e.kind == Ex::Number) return e.s;
    return e.s + QStringLiteral(" COLLATE NOCASE");
}

Ex ExprParser::cmpExpr() {
    Ex l = catExpr();
    while (ok()) {
        const Tok& x = cur();
        if (x.k == Tok::Op && (x.t == u"=" || x.t == u"<>" || x.t == u"<" || x.t == u">" ||
                               x.t == u"<=" || x.t == u">=")) {
            const QString op = x.t;
            ++p_;
            Ex r = catExpr();
            if (l.kind == Ex::Column || r.kind == Ex::Column || l.kind == Ex::Number ||
                r.kind == Ex::Number)
                l.s = QStringLiteral("(%1 %2 %3)").arg(l.s, op, nocase(r));
            else
                l.s = QStringLiteral("(%1 %2 %3)").arg(l.s, op, nocase(r));
            l.kind = Ex::Other;
            continue;
        }
        if (isKw("is")) {
            ++p_;
            const bool neg = acceptKw("not");
            if (!expectKw("null", QStringLiteral("IS NULL"))) break;
            l.s = QStringLiteral("(%1 IS %2NULL)").arg(l.s, neg ? QStringLiteral("NOT ") : "");
            l.kind = Ex::Other;
            continue;
        }
        bool neg = false;
        if (isKw("not") && (isKw("like", 1) || isKw("between", 1) || isKw("in", 1))) {
            neg = true;
            ++p_;
        }
        if (acceptKw("like")) {
            l.s = like(l, catExpr(), neg);
            l.kind = Ex::Other;
            continue;
        }
        if (acceptKw("between")) {
            Ex lo = catExpr();
            expectKw("and", QStringLiteral("BETWEEN"));
            Ex hi = catExpr();
            l.s = QStringLiteral("(%1 %2BETWEEN %3 AND %4)")
                      .arg(l.s, neg ? QStringLiteral("NOT ") : "", nocase(lo), nocase(hi));
            l.kind = Ex::Other;
            continue;
        }
        if (acceptKw("in")) {
            if (!expectOp("(", QStringLiteral("IN list"))) break;
            QString inner;
            if (isKw("select")) {
                inner = subquery();
            } else {
                QStringList vals;
                do {
                    vals << expr().s;
                } while (ok() && acceptOp(","));
                inner = vals.join(QStringLiteral(", "));
            }
            expectOp(")", QStringLiteral("IN list"));
            const QString lhs = l.kind == Ex::Column || l.kind == Ex::Number
                                    ? l.s
                                    : QStringLiteral("%1 COLLATE NOCASE").arg(l.s);
            l.s =
                QStringLiteral("(%1 %2IN (%3))").arg(lhs, neg ? QStringLiteral("NOT ") : "", inner);
            l.kind = Ex::Other;
            continue;
        }
        break;
    }
    return l;
}

QString ExprParser::like(const Ex& value, const Ex& pattern, bool neg) {
    const QString notText = neg ? QStringLiteral("NOT ") : QString();
    if (pattern.kind == Ex::String && patternLiteral_.contains(pattern.s)) {
        QString conv;
        bool esc = false;
        if (simpleLikePattern(patternLiteral_.value(pattern.s), &conv, &esc)) {
            return QStringLiteral("(%1 %2LIKE %3%4)")
                .arg(value.s, notText, quoteLiteral(conv),
                     esc ? QStringLiteral(" ESCAPE '\\'") : QString());
        }
    }
    return QStringLiteral("(%1jet_like(%2, %3))").arg(notText, value.s, pattern.s);
}

Ex ExprParser::catExpr() {
    Ex l = addExpr();
    while (ok() && acceptOp("&")) {
        Ex r = addExpr();
        l = {QStringLiteral("jet_cat(%1, %2)").arg(l.s, r.s), Ex::Other};
    }
    return l;
}

Ex ExprParser::addExpr() {
    Ex l = modExpr();
    while (ok() && (isOp("+") || isOp("-"))) {
        const bool plus = isOp("+");
        ++p_;
        Ex r = modExpr();
        if (plus && !(l.kind == Ex::Number && r.kind == Ex::Number))
            l = {QStringLiteral("jet_add(%1, %2)").arg(l.s, r.s), Ex::Other};
        else
            l = {QStringLiteral("(%1 %2 %3)").arg(l.s, plus ? "+" : "-", r.s), Ex::Other};
    }
    return l;
}

Ex ExprParser::modExpr() {
    Ex l = idivExpr();
    while (ok() && acceptKw("mod")) {
        Ex r = idivExpr();
        l = {QStringLiteral("jet_mod(%1, %2)").arg(l.s, r.s), Ex::Other};
    }
    return l;
}

Ex ExprParser::idivExpr() {
    Ex l = mulExpr();
    while (ok() && acceptOp("\\")) {
        Ex r = mulExpr();
        l = {QStringLiteral("jet_idiv(%1, %2)").arg(l.s, r.s), Ex::Other};
    }
    return l;
}

Ex ExprParser::mulExpr() {
    Ex l = unaryExpr();
    while (ok() && (isOp("*") || isOp("/"))) {
        const bool mul = isOp("*");
        ++p_;
        Ex r = unaryExpr();
        // Jet's "/" always divides in floating point.
        l = mul ? Ex{QStringLiteral("(%1 * %2)").arg(l.s, r.s), Ex::Other}
                : Ex{QStringLiteral("(CAST(%1 AS REAL) / %2)").arg(l.s, r.s), Ex::Other};
    }
    return l;
}

Ex ExprParser::unaryExpr() {
    if (acceptOp("-")) {
        Ex e = unaryExpr();
        if (e.kind == Ex::Number) return {QStringLiteral("-") + e.s, Ex::Number};
        return {QStringLiteral("(-%1)").arg(e.s), Ex::Other};
    }
    if (acceptOp("+")) return unaryExpr();
    return powExpr();
}

Ex ExprParser::powExpr() {
    Ex l = primary();
    while (ok() && acceptOp("^")) {
        Ex r = primary();
        l = {QStringLiteral("pow(%1, %2)").arg(l.s, r.s), Ex::Other};
    }
    return l;
}

Ex ExprParser::primary() {
    const Tok x = cur();
    switch (x.k) {
        case Tok::Num:
            ++p_;
            return {x.t, Ex::Number};
        case Tok::Str: {
            ++p_;
            const QString lit = quoteLiteral(x.t);
            patternLiteral_.insert(lit, x.t);
            return {lit, Ex::String};
        }
        case Tok::Date: {
            ++p_;
            const QString iso = dateLiteralText(x.t);
            if (iso.isEmpty()) {
                fail(QStringLiteral("Syntax error in date in query expression '#%1#'.").arg(x.t));
                return {};
            }
            return {quoteLiteral(iso), Ex::String};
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
                return {QStringLiteral("(%1)").arg(e.s), e.kind};
            }
            if (x.t == u"*") {
                ++p_;
                return {QStringLiteral("*"), Ex::Other};
            }
            failHere(QStringLiteral("query expression"));
            return {};
        case Tok::Word: {
            const QString lw = x.t.toLower();
            if (peek().k == Tok::Op && peek().t == u"(" && lw != u"exists" &&
                (!reserved().contains(lw) || lw == u"left" || lw == u"right"))
                return call();
            if (lw == u"true" || lw == u"yes" || lw == u"on") {
                ++p_;
                return {QStringLiteral("-1"), Ex::Number};
            }
            if (lw == u"false" || lw == u"no" || lw == u"off") {
                ++p_;
                return {QStringLiteral("0"), Ex::Number};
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
                return {QStringLiteral("EXISTS (%1)").arg(s), Ex::Other};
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
    p_ += 2;  // name (
    QStringList args;
    QString distinct;
    if (acceptKw("distinct")) distinct = QStringLiteral("DISTINCT ");
    if (!isOp(")")) {
        do {
            if (isOp("*")) {
                ++p_;
                args << QStringLiteral("*");
            } else {
                args << expr().s;
            }
        } while (ok() && acceptOp(","));
    }
    expectOp(")", QStringLiteral("function call"));
    if (!ok()) return {};
    if (lw == u"iif") {
        if (args.size() != 3) {
            fail(
                QStringLiteral("Wrong number of arguments used with function in query "
                               "expression 'IIf'."));
            return {};
        }
        return {QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)").arg(args[0], args[1], args[2]),
                Ex::Other};
    }
    static const QSet<QString> aggregates = {
        QStringLiteral("count"),  QStringLiteral("sum"),  QStringLiteral("avg"),
        QStringLiteral("first"),  QStringLiteral("last"), QStringLiteral("stdev"),
        QStringLiteral("stdevp"), QStringLiteral("var"),  QStringLiteral("varp")};
    if (aggregates.contains(lw) || ((lw == u"max" || lw == u"min") && args.size() == 1))
        ++aggregates_;
    const auto it = functionMap().constFind(lw);
    const QString fn = it == functionMap().cend() ? nameTyped : it.value();
    return {QStringLiteral("%1(%2%3)").arg(fn, distinct, args.join(QStringLiteral(", "))),
            Ex::Other};
}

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
bool likeAt(const QString& v, int vi, const QString& p, int pi) {
    while (pi < p.size()) {
        const QChar c = p[pi];
        if (c == u'*') {
            while (pi < p.size() && p[pi] == u'*') ++pi;
            if (pi == p.size()) return true;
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
            if (cls.startsWith(u'!') && cls.size() > 1) {
                neg = true;
                cls.remove(0, 1);
            }
            bool hit = false;
            const QChar lx = x.toLower();
            for (int k = 0; k < cls.size(); ++k) {
                if (k + 2 < cls.size() && cls[k + 1] == u'-') {
                    const QChar a = cls[k].toLower(), b = cls[k + 2].toLower();
                    if (lx >= a && lx <= b) hit = true;
                    k += 2;
                } else if (cls[k].toLower() == lx) {
                    hit = true;
                }
            }
            if (hit == neg) return false;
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

bool jetLike(const QString& value, const QString& pattern) {
    return likeAt(value, 0, pattern, 0);
}

}  // namespace qx::db::jet
