#include "database/jetsql.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QTime>

namespace qx::db::jet {
namespace {

struct Tok {
    enum Kind { Word, QIdent, Str, Num, Date, Param, Op, End };
    Kind k = End;
    QString t;
    int pos = 0;
};

bool isWordStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'$';
}
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

bool tokenize(const QString& s, QVector<Tok>* out, Error* err) {
    const int n = int(s.size());
    int i = 0;
    auto fail = [&](const QString& msg) {
        err->number = ErrSyntax;
        err->description = msg;
        return false;
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        Tok t;
        t.pos = i;
        if (isWordStart(c)) {
            int j = i + 1;
            while (j < n && isWordChar(s[j])) ++j;
            t.k = Tok::Word;
            t.t = s.mid(i, j - i);
            i = j;
        } else if (c.isDigit() || (c == u'.' && i + 1 < n && s[i + 1].isDigit() &&
                                   (out->isEmpty() || out->back().k == Tok::Op))) {
            int j = i;
            while (j < n && s[j].isDigit()) ++j;
            if (j < n && s[j] == u'.') {
                ++j;
                while (j < n && s[j].isDigit()) ++j;
            }
            if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                int k = j + 1;
                if (k < n && (s[k] == u'+' || s[k] == u'-')) ++k;
                if (k < n && s[k].isDigit()) {
                    while (k < n && s[k].isDigit()) ++k;
                    j = k;
                }
            }
            t.k = Tok::Num;
            t.t = s.mid(i, j - i);
            i = j;
        } else if (c == u'[' || c == u'`') {
            const QChar close = c == u'[' ? u']' : u'`';
            const int j = int(s.indexOf(close, i + 1));
            if (j < 0)
                return fail(QStringLiteral("Invalid bracketing of name '%1'.").arg(s.mid(i)));
            t.k = Tok::QIdent;
            t.t = s.mid(i + 1, j - i - 1);
            i = j + 1;
        } else if (c == u'\'' || c == u'"') {
            QString v;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        v += c;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    ++j;
                    break;
                }
                v += s[j++];
            }
            if (!closed) return fail(QStringLiteral("Syntax error in string in query expression."));
            t.k = Tok::Str;
            t.t = v;
            i = j;
        } else if (c == u'#') {
            const int j = int(s.indexOf(u'#', i + 1));
            if (j < 0) return fail(QStringLiteral("Syntax error in date in query expression."));
            t.k = Tok::Date;
            t.t = s.mid(i + 1, j - i - 1).trimmed();
            i = j + 1;
        } else if (c == u'?') {
            t.k = Tok::Param;
            t.t = QStringLiteral("?");
            ++i;
        } else {
            t.k = Tok::Op;
            const QString two = s.mid(i, 2);
            if (two == u"<>" || two == u"<=" || two == u">=" || two == u"!=") {
                t.t = two == u"!=" ? QStringLiteral("<>") : two;
                i += 2;
            } else if (QStringLiteral("+-*/\\&=<>^(),.;").contains(c)) {
                t.t = c;
                ++i;
            } else {
                return fail(QStringLiteral("Syntax error: unexpected character '%1'.").arg(c));
            }
        }
        out->push_back(t);
    }
    Tok e;
    e.pos = n;
    out->push_back(e);
    return true;
}

// Words that end an expression or a name list; never taken as a bare alias or column.
const QSet<QString>& reserved() {
    static const QSet<QString> r = {
        QStringLiteral("select"),      QStringLiteral("from"),  QStringLiteral("where"),
        QStringLiteral("group"),       QStringLiteral("order"), QStringLiteral("by"),
        QStringLiteral("having"),      QStringLiteral("into"),  QStringLiteral("in"),
        QStringLiteral("as"),          QStringLiteral("on"),    QStringLiteral("join"),
        QStringLiteral("inner"),       QStringLiteral("left"),  QStringLiteral("right"),
        QStringLiteral("outer"),       QStringLiteral("and"),   QStringLiteral("or"),
        QStringLiteral("not"),         QStringLiteral("like"),  QStringLiteral("between"),
        QStringLiteral("is"),          QStringLiteral("union"), QStringLiteral("set"),
        QStringLiteral("values"),      QStringLiteral("pivot"), QStringLiteral("asc"),
        QStringLiteral("desc"),        QStringLiteral("mod"),   QStringLiteral("distinct"),
        QStringLiteral("distinctrow"), QStringLiteral("top"),   QStringLiteral("with"),
        QStringLiteral("cross"),       QStringLiteral("full")};
    return r;
}

// Jet function name -> SQLite function (custom ones registered by the engine).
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

struct Ex {
    enum Kind { Column, Number, String, Param, Other };
    QString s;
    Kind kind = Other;
};

struct SelectParts {
    QString quantifier;  // "", "DISTINCT"
    bool distinctRow = false;
    QString limit;
    QStringList items;
    QString into, intoFile;
    QString from;
    int fromTables = 0;
    bool fromJoined = false;
    QString where, groupBy, having, orderBy, compound;
    int itemParams = 0, aggregates = 0;
    bool plainTable = false;
    QString tableAlias;
};

class Parser {
  public:
    Parser(const QVector<Tok>& t, const QueryLookup& q, int depth)
        : t_(t), queries_(q), depth_(depth) {}

    Error err;

    bool ok() const { return !err; }
    const Tok& cur() const { return t_[p_]; }
    const Tok& peek(int k = 1) const { return t_[std::min(p_ + k, int(t_.size()) - 1)]; }
    bool isKw(const char* w, int k = 0) const {
        const Tok& x = peek(k);
        return x.k == Tok::Word && x.t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool isOp(const char* o, int k = 0) const {
        const Tok& x = peek(k);
        return x.k == Tok::Op && x.t == QLatin1String(o);
    }
    bool acceptKw(const char* w) {
        if (!isKw(w)) return false;
        ++p_;
        return true;
    }
    bool acceptOp(const char* o) {
        if (!isOp(o)) return false;
        ++p_;
        return true;
    }
    void fail(const QString& msg, int number = ErrSyntax) {
        if (err) return;
        err.number = number;
        err.description = msg;
    }
    void failHere(const QString& what) {
        const Tok& x = cur();
        const QString near = x.k == Tok::End ? QStringLiteral("end of statement") : x.t;
        fail(QStringLiteral("Syntax error in %1 near '%2'.").arg(what, near));
    }
    bool expectKw(const char* w, const QString& what) {
        if (acceptKw(w)) return true;
        failHere(what);
        return false;
    }
    bool expectOp(const char* o, const QString& what) {
        if (acceptOp(o)) return true;
        failHere(what);
        return false;
    }
    bool atEnd() {
        if (isOp(";")) ++p_;
        return cur().k == Tok::End;
    }
    bool isReservedWord(int k = 0) const {
        const Tok& x = peek(k);
        return x.k == Tok::Word && reserved().contains(x.t.toLower());
    }

    // A name: bare word or bracketed.
    bool name(QString* n) {
        const Tok& x = cur();
        if (x.k == Tok::QIdent || (x.k == Tok::Word && !isReservedWord())) {
            *n = x.t;
            ++p_;
            return true;
        }
        failHere(QStringLiteral("name"));
        return false;
    }

    static QString ident(const QString& n) {
        if (n.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0) return n;
        return quoteIdent(n);
    }

    // ------------------------------------------------------------------ expressions
    Ex expr() { return orExpr(); }

    Ex orExpr() {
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
    Ex andExpr() {
        Ex l = notExpr();
        while (ok() && acceptKw("and")) {
            Ex r = notExpr();
            l.s = QStringLiteral("(%1 AND %2)").arg(l.s, r.s);
            l.kind = Ex::Other;
        }
        return l;
    }
    Ex notExpr() {
        if (acceptKw("not")) {
            Ex e = notExpr();
            return {QStringLiteral("(NOT %1)").arg(e.s), Ex::Other};
        }
        return cmpExpr();
    }
    // The right operand of a text comparison carries NOCASE unless it is a plain column
    // (whose own collation applies) or a number: Jet compares text without regard to case,
    // and an expression such as trim(a) would otherwise compare as BINARY.
    static QString nocase(const Ex& e) {
        if (e.kind == Ex::Column || e.kind == Ex::Number) return e.s;
        return e.s + QStringLiteral(" COLLATE NOCASE");
    }
    Ex cmpExpr() {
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
                    inner = selectText();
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
                l.s = QStringLiteral("(%1 %2IN (%3))")
                          .arg(lhs, neg ? QStringLiteral("NOT ") : "", inner);
                l.kind = Ex::Other;
                continue;
            }
            break;
        }
        return l;
    }
    QString like(const Ex& value, const Ex& pattern, bool neg) {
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
    Ex catExpr() {
        Ex l = addExpr();
        while (ok() && acceptOp("&")) {
            Ex r = addExpr();
            l = {QStringLiteral("jet_cat(%1, %2)").arg(l.s, r.s), Ex::Other};
        }
        return l;
    }
    Ex addExpr() {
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
    Ex modExpr() {
        Ex l = idivExpr();
        while (ok() && acceptKw("mod")) {
            Ex r = idivExpr();
            l = {QStringLiteral("jet_mod(%1, %2)").arg(l.s, r.s), Ex::Other};
        }
        return l;
    }
    Ex idivExpr() {
        Ex l = mulExpr();
        while (ok() && acceptOp("\\")) {
            Ex r = mulExpr();
            l = {QStringLiteral("jet_idiv(%1, %2)").arg(l.s, r.s), Ex::Other};
        }
        return l;
    }
    Ex mulExpr() {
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
    Ex unaryExpr() {
        if (acceptOp("-")) {
            Ex e = unaryExpr();
            if (e.kind == Ex::Number) return {QStringLiteral("-") + e.s, Ex::Number};
            return {QStringLiteral("(-%1)").arg(e.s), Ex::Other};
        }
        if (acceptOp("+")) return unaryExpr();
        return powExpr();
    }
    Ex powExpr() {
        Ex l = primary();
        while (ok() && acceptOp("^")) {
            Ex r = primary();
            l = {QStringLiteral("pow(%1, %2)").arg(l.s, r.s), Ex::Other};
        }
        return l;
    }
    Ex primary() {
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
                    fail(QStringLiteral("Syntax error in date in query expression '#%1#'.")
                             .arg(x.t));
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
                        const QString s = selectText();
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
                    const QString s = selectText();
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
    Ex column() {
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
    Ex call() {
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
            return {
                QStringLiteral("(CASE WHEN %1 THEN %2 ELSE %3 END)").arg(args[0], args[1], args[2]),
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

    // ------------------------------------------------------------------ FROM clause
    // One table reference: name [alias], (subquery) alias, or a parenthesised join.
    QString tableRef(SelectParts* sp) {
        if (acceptOp("(")) {
            plainFrom_ = false;
            QString inner;
            if (isKw("select")) {
                inner = QStringLiteral("(%1)").arg(selectText());
            } else {
                inner = QStringLiteral("(%1)").arg(joinChain(sp));
            }
            expectOp(")", QStringLiteral("FROM clause"));
            return inner + alias();
        }
        plainFrom_ = false;
        QString n;
        if (!name(&n)) return {};
        ++sp->fromTables;
        if (sp->fromTables == 1) firstTable_ = n;
        if (queries_ && depth_ < 8) {
            if (const auto q = queries_(n)) {
                QVector<Tok> qt;
                Error e;
                if (!tokenize(*q, &qt, &e)) {
                    err = e;
                    return {};
                }
                Parser sub(qt, queries_, depth_ + 1);
                const QString s = sub.selectText();
                if (sub.err) {
                    err = sub.err;
                    return {};
                }
                QString a = alias();
                if (a.isEmpty()) a = QStringLiteral(" AS ") + quoteIdent(n);
                return QStringLiteral("(%1)%2").arg(s, a);
            }
        }
        lastAlias_.clear();
        const QString a = alias();
        plainFrom_ = true;
        plainAlias_ = lastAlias_.isEmpty() ? n : lastAlias_;
        return ident(n) + a;
    }
    QString alias() {
        if (acceptKw("as")) {
            QString a;
            name(&a);
            lastAlias_ = a;
            return QStringLiteral(" AS ") + quoteIdent(a);
        }
        const Tok& x = cur();
        if (x.k == Tok::QIdent || (x.k == Tok::Word && !isReservedWord())) {
            lastAlias_ = x.t;
            ++p_;
            return QStringLiteral(" AS ") + quoteIdent(x.t);
        }
        return {};
    }
    QString joinChain(SelectParts* sp) {
        QString s = tableRef(sp);
        while (ok()) {
            QString kind;
            if (acceptKw("inner")) {
                kind = QStringLiteral("INNER JOIN");
            } else if (isKw("left") || isKw("right") || isKw("full")) {
                kind = cur().t.toUpper() + QStringLiteral(" JOIN");
                ++p_;
                acceptKw("outer");
            } else if (acceptKw("cross")) {
                kind = QStringLiteral("CROSS JOIN");
            } else if (isKw("join")) {
                kind = QStringLiteral("JOIN");
                --p_;
                ++p_;
            } else {
                break;
            }
            if (!expectKw("join", QStringLiteral("JOIN operation"))) return {};
            sp->fromJoined = true;
            const QString r = tableRef(sp);
            if (kind == u"CROSS JOIN") {
                s = QStringLiteral("%1 CROSS JOIN %2").arg(s, r);
                continue;
            }
            if (!expectKw("on", QStringLiteral("JOIN operation"))) return {};
            const Ex on = expr();
            s = QStringLiteral("%1 %2 %3 ON %4").arg(s, kind, r, on.s);
        }
        return s;
    }
    QString fromList(SelectParts* sp) {
        QStringList parts;
        do {
            parts << joinChain(sp);
        } while (ok() && acceptOp(","));
        if (parts.size() > 1) sp->fromJoined = true;
        return parts.join(QStringLiteral(", "));
    }

    // ------------------------------------------------------------------ SELECT
    QString exprList() {
        QStringList l;
        do {
            QString e = expr().s;
            if (acceptKw("desc"))
                e += QStringLiteral(" DESC");
            else if (acceptKw("asc"))
                e += QStringLiteral(" ASC");
            l << e;
        } while (ok() && acceptOp(","));
        return l.join(QStringLiteral(", "));
    }
    // SELECT ... up to (not including) PIVOT / ")" / end.
    bool selectParts(SelectParts* sp, bool allowInto) {
        if (!expectKw("select", QStringLiteral("SELECT statement"))) return false;
        for (;;) {
            if (acceptKw("distinct")) {
                sp->quantifier = QStringLiteral("DISTINCT");
            } else if (acceptKw("distinctrow")) {
                sp->distinctRow = true;
            } else if (acceptKw("all")) {
            } else if (isKw("top")) {
                ++p_;
                if (cur().k != Tok::Num) {
                    failHere(QStringLiteral("TOP clause"));
                    return false;
                }
                sp->limit = cur().t;
                ++p_;
                if (isKw("percent")) {
                    fail(QStringLiteral("TOP n PERCENT is not supported."), ErrUnsupported);
                    return false;
                }
            } else {
                break;
            }
        }
        const int params0 = params_, aggregates0 = aggregates_;
        do {
            if (isOp("*")) {
                ++p_;
                sp->items << QStringLiteral("*");
                continue;
            }
            const Ex x = expr();
            QString e = x.s;
            if (acceptKw("as")) {
                QString a;
                if (cur().k == Tok::Str) {
                    a = cur().t;
                    ++p_;
                } else {
                    name(&a);
                }
                e += QStringLiteral(" AS ") + quoteIdent(a);
            } else if (x.kind != Ex::Column && !e.endsWith(QLatin1String(".*"))) {
                // Jet names an unnamed expression after its position: Expr1000, Expr1001, ...
                e += QStringLiteral(" AS \"Expr%1\"").arg(1000 + sp->items.size());
            }
            sp->items << e;
        } while (ok() && acceptOp(","));
        sp->itemParams = params_ - params0;
        if (!ok()) return false;
        if (isKw("into")) {
            if (!allowInto) {
                failHere(QStringLiteral("SELECT statement"));
                return false;
            }
            ++p_;
            if (!name(&sp->into)) return false;
            if (acceptKw("in")) {
                if (cur().k != Tok::Str) {
                    failHere(QStringLiteral("IN clause"));
                    return false;
                }
                sp->intoFile = cur().t;
                ++p_;
            }
        }
        if (acceptKw("from")) sp->from = fromList(sp);
        if (acceptKw("where")) sp->where = expr().s;
        if (isKw("group") && isKw("by", 1)) {
            p_ += 2;
            sp->groupBy = exprList();
        }
        if (acceptKw("having")) sp->having = expr().s;
        sp->aggregates = aggregates_ - aggregates0;
        sp->plainTable = plainFrom_ && sp->fromTables == 1 && !sp->fromJoined;
        sp->tableAlias = plainAlias_;
        if (isKw("union")) {
            ++p_;
            const bool all = acceptKw("all");
            sp->compound = (all ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION ")) +
                           selectText(false);
        }
        if (isKw("order") && isKw("by", 1)) {
            p_ += 2;
            sp->orderBy = exprList();
        }
        return ok();
    }
    static QString compose(const SelectParts& sp, bool withOrder = true) {
        QString s = QStringLiteral("SELECT ");
        QString q = sp.quantifier;
        // DISTINCTROW over one table is plain SELECT; over a join it keeps distinct rows.
        if (sp.distinctRow && sp.fromJoined) q = QStringLiteral("DISTINCT");
        if (!q.isEmpty()) s += q + u' ';
        s += sp.items.join(QStringLiteral(", "));
        if (!sp.from.isEmpty()) s += QStringLiteral(" FROM ") + sp.from;
        if (!sp.where.isEmpty()) s += QStringLiteral(" WHERE ") + sp.where;
        if (!sp.groupBy.isEmpty()) s += QStringLiteral(" GROUP BY ") + sp.groupBy;
        if (!sp.having.isEmpty()) s += QStringLiteral(" HAVING ") + sp.having;
        s += sp.compound;
        if (withOrder && !sp.orderBy.isEmpty()) s += QStringLiteral(" ORDER BY ") + sp.orderBy;
        if (!sp.limit.isEmpty()) s += QStringLiteral(" LIMIT ") + sp.limit;
        return s;
    }
    QString selectText(bool withOrder = true) {
        SelectParts sp;
        if (!selectParts(&sp, false)) return {};
        return compose(sp, withOrder);
    }

    // ------------------------------------------------------------------ statements
    bool statement(Translation* out) {
        if (isKw("select")) return selectStatement(out);
        if (isKw("transform")) return transform(out);
        if (isKw("insert")) return insert(out);
        if (isKw("update")) return update(out);
        if (isKw("delete")) return del(out);
        if (isKw("drop")) return drop(out);
        if (isKw("create")) return create(out);
        if (isKw("alter")) return alter(out);
        if (isKw("parameters")) {
            fail(QStringLiteral("PARAMETERS declarations are not supported."), ErrUnsupported);
            return false;
        }
        fail(
            QStringLiteral("Invalid SQL statement; expected 'DELETE', 'INSERT', 'PROCEDURE', "
                           "'SELECT', or 'UPDATE'."));
        return false;
    }
    bool finish() {
        if (!ok()) return false;
        if (!atEnd()) {
            fail(QStringLiteral("Characters found after end of SQL statement."));
            return false;
        }
        return true;
    }
    bool selectStatement(Translation* out) {
        SelectParts sp;
        if (!selectParts(&sp, true) || !finish()) return false;
        if (!sp.into.isEmpty()) {
            out->kind = Translation::SelectInto;
            out->intoTable = sp.into;
            out->intoFile = sp.intoFile;
            out->selectSql = compose(sp);
        } else {
            out->kind = Translation::Select;
            out->sql = compose(sp);
            if (sp.plainTable && sp.quantifier.isEmpty() && !sp.distinctRow &&
                sp.groupBy.isEmpty() && sp.having.isEmpty() && sp.compound.isEmpty() &&
                sp.aggregates == 0 && sp.itemParams == 0) {
                const QString q = quoteIdent(sp.tableAlias);
                out->baseTable = firstTable_;
                SelectParts k = sp;
                k.items = QStringList{q + QStringLiteral(".rowid")};
                out->keysetSql = compose(k);
                out->rowSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3.rowid = ?")
                                  .arg(sp.items.join(QStringLiteral(", ")), sp.from, q);
            }
        }
        return true;
    }
    bool transform(Translation* out) {
        ++p_;
        if (cur().k != Tok::Word || peek().k != Tok::Op || peek().t != u"(") {
            failHere(QStringLiteral("TRANSFORM statement"));
            return false;
        }
        const QString fnTyped = cur().t;
        const auto it = functionMap().constFind(fnTyped.toLower());
        const QString fn = it == functionMap().cend() ? fnTyped : it.value();
        p_ += 2;
        QString value;
        if (acceptOp("*"))
            value = QStringLiteral("1");
        else
            value = expr().s;
        if (!expectOp(")", QStringLiteral("TRANSFORM statement"))) return false;
        out->transformAgg = fn + QStringLiteral("(%1)");
        out->transformValue = value;
        SelectParts sp;
        if (!selectParts(&sp, false)) return false;
        if (!expectKw("pivot", QStringLiteral("TRANSFORM statement"))) return false;
        out->pivotExpr = expr().s;
        if (acceptKw("in")) {
            expectOp("(", QStringLiteral("PIVOT IN list"));
            do {
                out->pivotValues << expr().s;
            } while (ok() && acceptOp(","));
            expectOp(")", QStringLiteral("PIVOT IN list"));
        }
        if (!finish()) return false;
        out->kind = Translation::Transform;
        out->transformHead = QStringLiteral("SELECT ") + sp.items.join(QStringLiteral(", "));
        QString rest = QStringLiteral("FROM ") + sp.from;
        if (!sp.where.isEmpty()) rest += QStringLiteral(" WHERE ") + sp.where;
        out->transformRest = rest;
        if (!sp.groupBy.isEmpty()) out->transformOrder = QStringLiteral(" GROUP BY ") + sp.groupBy;
        if (!sp.having.isEmpty()) out->transformOrder += QStringLiteral(" HAVING ") + sp.having;
        if (!sp.orderBy.isEmpty())
            out->transformOrder += QStringLiteral(" ORDER BY ") + sp.orderBy;
        else if (!sp.groupBy.isEmpty())
            out->transformOrder += QStringLiteral(" ORDER BY ") + sp.groupBy;
        return true;
    }
    bool insert(Translation* out) {
        ++p_;
        if (!expectKw("into", QStringLiteral("INSERT INTO statement"))) return false;
        QString table;
        if (!name(&table)) return false;
        QStringList cols;
        if (isOp("(") && !isKw("select", 1)) {
            ++p_;
            do {
                QString c;
                if (!name(&c)) return false;
                // Jet accepts qualified targets ([t].[c]); the column is what counts.
                while (acceptOp(".")) name(&c);
                cols << c;
            } while (acceptOp(","));
            if (!expectOp(")", QStringLiteral("INSERT INTO statement"))) return false;
        }
        QStringList quoted;
        for (const QString& c : cols) quoted << quoteIdent(c);
        const QString colText =
            cols.isEmpty() ? QString()
                           : QStringLiteral(" (%1)").arg(quoted.join(QStringLiteral(", ")));
        if (acceptKw("values")) {
            if (!expectOp("(", QStringLiteral("VALUES clause"))) return false;
            QStringList vals;
            do {
                vals << expr().s;
            } while (ok() && acceptOp(","));
            expectOp(")", QStringLiteral("VALUES clause"));
            if (!finish()) return false;
            out->kind = Translation::Action;
            out->sql = QStringLiteral("INSERT INTO %1%2 VALUES (%3)")
                           .arg(quoteIdent(table), colText, vals.join(QStringLiteral(", ")));
            return true;
        }
        const bool paren = acceptOp("(");
        const QString sel = selectText();
        if (paren) expectOp(")", QStringLiteral("INSERT INTO statement"));
        if (!finish()) return false;
        out->intoTable = table;
        if (cols.isEmpty()) {
            out->kind = Translation::InsertSelect;
            out->selectSql = sel;
        } else {
            out->kind = Translation::Action;
            out->columns = cols;
            out->sql = QStringLiteral("INSERT INTO %1%2 %3").arg(quoteIdent(table), colText, sel);
        }
        return true;
    }
    struct Ref {
        QString table, alias, text;
    };
    bool simpleRef(Ref* r) {
        while (acceptOp("(")) ++parens_;
        if (!name(&r->table)) return false;
        lastAlias_.clear();
        const QString a = alias();
        r->alias = lastAlias_;
        r->text = ident(r->table) + a;
        return true;
    }
    void closeParens() {
        while (parens_ > 0 && acceptOp(")")) --parens_;
    }
    bool update(Translation* out) {
        ++p_;
        QVector<Ref> refs(1);
        QStringList ons;
        if (!simpleRef(&refs[0])) return false;
        closeParens();
        while (ok() && (isKw("inner") || isKw("left") || isKw("right") || isKw("join"))) {
            if (!isKw("inner") && !isKw("join")) {
                fail(QStringLiteral("Updates through outer joins are not supported."),
                     ErrUnsupported);
                return false;
            }
            acceptKw("inner");
            if (!expectKw("join", QStringLiteral("UPDATE statement"))) return false;
            Ref r;
            if (!simpleRef(&r)) return false;
            if (!expectKw("on", QStringLiteral("JOIN operation"))) return false;
            ons << expr().s;
            closeParens();
            refs << r;
        }
        if (!expectKw("set", QStringLiteral("UPDATE statement"))) return false;
        QStringList sets;
        QString targetQualifier;
        do {
            QString c;
            if (!name(&c)) return false;
            while (acceptOp(".")) {
                if (targetQualifier.isEmpty()) targetQualifier = c;
                if (!name(&c)) return false;
            }
            if (!expectOp("=", QStringLiteral("UPDATE statement"))) return false;
            const Ex v = expr();
            sets << QStringLiteral("%1 = %2").arg(quoteIdent(c), v.s);
        } while (ok() && acceptOp(","));
        QString where;
        if (acceptKw("where")) where = expr().s;
        if (!finish()) return false;
        int target = 0;
        for (int i = 0; i < refs.size(); ++i) {
            if (targetQualifier.compare(refs[i].alias, Qt::CaseInsensitive) == 0 ||
                (refs[i].alias.isEmpty() &&
                 targetQualifier.compare(refs[i].table, Qt::CaseInsensitive) == 0)) {
                target = i;
                break;
            }
        }
        QString s = QStringLiteral("UPDATE %1 SET %2").arg(refs[target].text, sets.join(", "));
        QStringList conds = ons;
        if (!where.isEmpty()) conds << where;
        if (refs.size() > 1) {
            QStringList others;
            for (int i = 0; i < refs.size(); ++i)
                if (i != target) others << refs[i].text;
            s += QStringLiteral(" FROM ") + others.join(QStringLiteral(", "));
        }
        if (!conds.isEmpty()) s += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
        out->kind = Translation::Action;
        out->sql = s;
        out->intoTable = refs[target].table;
        return true;
    }
    bool del(Translation* out) {
        ++p_;
        QString target;
        if (acceptOp("*")) {
        } else if (!isKw("from")) {
            // DELETE t.* FROM ... / DELETE t FROM ...
            if (!name(&target)) return false;
            if (acceptOp(".")) expectOp("*", QStringLiteral("DELETE statement"));
            while (acceptOp(",")) {
                QString other;
                name(&other);
                if (acceptOp(".")) expectOp("*", QStringLiteral("DELETE statement"));
            }
        }
        if (!expectKw("from", QStringLiteral("DELETE statement"))) return false;
        SelectParts sp;
        sp.from = fromList(&sp);
        QString where;
        if (acceptKw("where")) where = expr().s;
        if (!finish()) return false;
        out->kind = Translation::Action;
        if (!sp.fromJoined) {
            out->sql = QStringLiteral("DELETE FROM %1").arg(sp.from);
            if (!where.isEmpty()) out->sql += QStringLiteral(" WHERE ") + where;
            out->intoTable = firstTable_;
            return true;
        }
        if (target.isEmpty()) target = firstTable_;
        // The rows of one table of a join: by rowid through the joined SELECT.
        out->sql = QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT %2.rowid FROM %3%4)")
                       .arg(quoteIdent(firstTableName(target)), quoteIdent(target), sp.from,
                            where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
        out->intoTable = firstTableName(target);
        return true;
    }
    // DELETE through a join names its table by alias or name; aliases map back to tables.
    QString firstTableName(const QString& t) const { return aliasTables_.value(t.toLower(), t); }

    bool drop(Translation* out) {
        ++p_;
        if (acceptKw("table")) {
            QString t;
            if (!name(&t) || !finish()) return false;
            out->kind = Translation::Action;
            out->intoTable = t;
            out->sql = QStringLiteral("DROP TABLE ") + quoteIdent(t);
            return true;
        }
        if (acceptKw("index")) {
            QString i, t;
            if (!name(&i) || !expectKw("on", QStringLiteral("DROP INDEX")) || !name(&t) ||
                !finish())
                return false;
            out->kind = Translation::DropIndex;
            out->index.name = i;
            out->intoTable = t;
            return true;
        }
        failHere(QStringLiteral("DROP statement"));
        return false;
    }
    bool fieldType(FieldDef* f) {
        QString tn;
        if (!name(&tn)) return false;
        const QString t = tn.toLower();
        int size = 0;
        if (acceptOp("(")) {
            if (cur().k != Tok::Num) {
                failHere(QStringLiteral("field definition"));
                return false;
            }
            size = cur().t.toInt();
            ++p_;
            if (acceptOp(",")) ++p_;
            if (!expectOp(")", QStringLiteral("field definition"))) return false;
        }
        static const QHash<QString, int> types = {
            {"text", TypeText},          {"varchar", TypeText},      {"char", TypeChar},
            {"memo", TypeMemo},          {"longtext", TypeMemo},     {"byte", TypeByte},
            {"short", TypeInteger},      {"smallint", TypeInteger},  {"integer", TypeLong},
            {"long", TypeLong},          {"int", TypeLong},          {"counter", TypeLong},
            {"autoincrement", TypeLong}, {"single", TypeSingle},     {"real", TypeSingle},
            {"double", TypeDouble},      {"float", TypeDouble},      {"datetime", TypeDate},
            {"date", TypeDate},          {"yesno", TypeBoolean},     {"bit", TypeBoolean},
            {"logical", TypeBoolean},    {"currency", TypeCurrency}, {"money", TypeCurrency},
            {"longbinary", TypeBinary},  {"binary", TypeBinary},     {"guid", TypeGuid},
            {"tinyint", TypeByte},       {"bigint", TypeBigInt},     {"decimal", TypeDecimal},
            {"numeric", TypeNumeric}};
        if (!types.contains(t)) {
            fail(QStringLiteral("Syntax error in field definition: unknown type '%1'.").arg(tn));
            return false;
        }
        f->type = types.value(t);
        f->autoIncrement = t == u"counter" || t == u"autoincrement";
        f->size = f->type == TypeText ? (size > 0 ? size : 255) : size;
        if (isKw("not") && isKw("null", 1)) {
            p_ += 2;
            f->required = true;
        }
        return true;
    }
    bool create(Translation* out) {
        ++p_;
        const bool unique = acceptKw("unique");
        if (acceptKw("index")) {
            IndexDef ix;
            ix.unique = unique;
            QString t;
            if (!name(&ix.name) || !expectKw("on", QStringLiteral("CREATE INDEX")) || !name(&t) ||
                !expectOp("(", QStringLiteral("CREATE INDEX")))
                return false;
            QStringList f;
            do {
                QString c;
                if (!name(&c)) return false;
                if (acceptKw("desc")) c.prepend(u'-');
                acceptKw("asc");
                f << c;
            } while (acceptOp(","));
            if (!expectOp(")", QStringLiteral("CREATE INDEX"))) return false;
            if (acceptKw("with")) {
                do {
                    if (acceptKw("primary")) {
                        ix.primary = ix.unique = ix.required = true;
                    } else if (acceptKw("disallow")) {
                        expectKw("null", QStringLiteral("CREATE INDEX"));
                        ix.required = true;
                    } else if (acceptKw("ignore")) {
                        expectKw("null", QStringLiteral("CREATE INDEX"));
                    } else {
                        failHere(QStringLiteral("CREATE INDEX"));
                        return false;
                    }
                } while (ok() && !atEndNoConsume());
            }
            if (!finish()) return false;
            ix.fields = f.join(u';');
            out->kind = Translation::CreateIndex;
            out->index = ix;
            out->intoTable = t;
            return true;
        }
        if (!expectKw("table", QStringLiteral("CREATE statement"))) return false;
        QString t;
        if (!name(&t) || !expectOp("(", QStringLiteral("CREATE TABLE"))) return false;
        do {
            FieldDef f;
            if (!name(&f.name) || !fieldType(&f)) return false;
            out->fields << f;
        } while (acceptOp(","));
        if (!expectOp(")", QStringLiteral("CREATE TABLE")) || !finish()) return false;
        out->kind = Translation::CreateTable;
        out->intoTable = t;
        return true;
    }
    bool atEndNoConsume() const { return cur().k == Tok::End || isOp(";"); }
    bool alter(Translation* out) {
        ++p_;
        QString t;
        if (!expectKw("table", QStringLiteral("ALTER TABLE")) || !name(&t)) return false;
        out->intoTable = t;
        if (acceptKw("add")) {
            acceptKw("column");
            FieldDef f;
            if (!name(&f.name) || !fieldType(&f) || !finish()) return false;
            out->kind = Translation::AlterAdd;
            out->fields << f;
            return true;
        }
        if (acceptKw("drop")) {
            acceptKw("column");
            if (!name(&out->fieldName) || !finish()) return false;
            out->kind = Translation::AlterDrop;
            return true;
        }
        failHere(QStringLiteral("ALTER TABLE"));
        return false;
    }

    void noteAliases() {
        // Record "alias -> table" pairs for DELETE through joins.
        for (int i = 0; i + 1 < t_.size(); ++i) {
            const Tok& a = t_[i];
            if (a.k != Tok::Word && a.k != Tok::QIdent) continue;
            int j = i + 1;
            if (t_[j].k == Tok::Word &&
                t_[j].t.compare(QLatin1String("as"), Qt::CaseInsensitive) == 0)
                ++j;
            else
                continue;
            if (j < t_.size() && (t_[j].k == Tok::Word || t_[j].k == Tok::QIdent))
                aliasTables_.insert(t_[j].t.toLower(), a.t);
        }
    }

  private:
    const QVector<Tok>& t_;
    QueryLookup queries_;
    int depth_ = 0;
    int p_ = 0;
    int parens_ = 0;
    int params_ = 0, aggregates_ = 0;
    bool plainFrom_ = false;
    QString plainAlias_;
    QString firstTable_;
    QString lastAlias_;
    QHash<QString, QString> aliasTables_;
    QHash<QString, QString> patternLiteral_;  // quoted literal -> its raw text
};

int monthOf(const QString& m) {
    static const QStringList names = {"jan", "feb", "mar", "apr", "may", "jun",
                                      "jul", "aug", "sep", "oct", "nov", "dec"};
    return int(names.indexOf(m.left(3).toLower())) + 1;
}

}  // namespace

QString dateLiteralText(const QString& bodyIn) {
    const QString body = bodyIn.simplified();
    static const QRegularExpression reIso(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](.*))?$"));
    static const QRegularExpression reUs(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2,4})(?: (.*))?$"));
    static const QRegularExpression reNamed(
        QStringLiteral("^(\\d{1,2})[- ]([A-Za-z]{3,9})[- ](\\d{2,4})(?: (.*))?$"));
    static const QRegularExpression reTime(
        QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?\\s*([AaPp][Mm])?$"));
    QDate d(1899, 12, 30);
    QString timePart;
    bool hasDate = true;
    QRegularExpressionMatch m;
    if ((m = reIso.match(body)).hasMatch()) {
        d = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        timePart = m.captured(4);
    } else if ((m = reUs.match(body)).hasMatch()) {
        int y = m.captured(3).toInt();
        if (m.captured(3).size() <= 2) y += y < 30 ? 2000 : 1900;
        d = QDate(y, m.captured(1).toInt(), m.captured(2).toInt());
        timePart = m.captured(4);
    } else if ((m = reNamed.match(body)).hasMatch()) {
        int y = m.captured(3).toInt();
        if (m.captured(3).size() <= 2) y += y < 30 ? 2000 : 1900;
        d = QDate(y, monthOf(m.captured(2)), m.captured(1).toInt());
        timePart = m.captured(4);
    } else {
        hasDate = false;
        timePart = body;
    }
    if (!d.isValid()) return {};
    QTime t(0, 0, 0);
    if (!timePart.isEmpty()) {
        const auto tm = reTime.match(timePart.trimmed());
        if (!tm.hasMatch()) return {};
        int h = tm.captured(1).toInt();
        const QString ap = tm.captured(4).toLower();
        if (ap == u"pm" && h < 12) h += 12;
        if (ap == u"am" && h == 12) h = 0;
        t = QTime(h, tm.captured(2).toInt(), tm.captured(3).toInt());
        if (!t.isValid()) return {};
    } else if (!hasDate) {
        return {};
    }
    return canonicalDate(QDateTime(d, t));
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

bool translate(const QString& jetSql, Translation* out, Error* err, const QueryLookup& queries) {
    QVector<Tok> toks;
    *err = Error{};
    if (!tokenize(jetSql, &toks, err)) return false;
    if (toks.size() == 1) {
        err->number = ErrSyntax;
        err->description = QStringLiteral("Invalid SQL statement: empty.");
        return false;
    }
    Parser p(toks, queries, 0);
    p.noteAliases();
    *out = Translation{};
    if (!p.statement(out) || p.err) {
        *err = p.err;
        if (!*err) {
            err->number = ErrSyntax;
            err->description = QStringLiteral("Syntax error in SQL statement.");
        }
        return false;
    }
    return true;
}

}  // namespace qx::db::jet
