/*
 * Turns Jet-dialect SQL text into a flat token list and gives parsers a cursor over it. tokenize
 * scans the string once, classifying each lexeme by its first character, and always ends a
 * successful list with an End token. Cursor then reads that list by index: peek clamps to the
 * final End, so looking past the end is harmless. The accept/expect helpers advance only on a
 * match, and the fail helpers keep only the first error. reserved() decides which bare words can
 * never be names.
 */
#include "database/jetlexer.h"

namespace qx::db::jet {

namespace {

bool isWordStart(QChar c) {
    return c.isLetter() || c == u'_' || c == u'$';
}
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_' || c == u'$';
}

}  // namespace

// The caller must pass a non-null err, because fail writes through it. On failure, out keeps the
// tokens read so far and gets no End token.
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
            // The exponent is taken only if a digit follows the optional sign. For "1e+" the
            // number stays "1", and "e" and "+" become their own tokens.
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
            // A doubled closing character stands for itself ("[a]]b]" is the name "a]b").
            const QChar close = c == u'[' ? u']' : u'`';
            QString name;
            int j = i + 1;
            bool closed = false;
            while (j < n) {
                if (s[j] == close) {
                    if (j + 1 < n && s[j + 1] == close) {
                        name += close;
                        j += 2;
                        continue;
                    }
                    closed = true;
                    break;
                }
                name += s[j++];
            }
            // The error quotes everything from the opening bracket to the end of the statement.
            if (!closed)
                return fail(QStringLiteral("Invalid bracketing of name '%1'.").arg(s.mid(i)));
            t.k = Tok::QIdent;
            t.t = name;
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
            // A date token is whatever lies between the two # signs, trimmed, with no check of its
            // form.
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
            // Two-character operators are tested before single ones, so "<=" is not split into "<"
            // and "=". "!=" is stored as "<>", so parsers only ever need to check for "<>".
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
    // A default Tok has kind End; pos n puts it just past the last character.
    Tok e;
    e.pos = n;
    out->push_back(e);
    return true;
}

const QSet<QString>& reserved() {
    // Built once on first call. The entries are lower-case, so callers must lower-case before
    // looking a word up.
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

bool Cursor::isKw(const char* w, int k) const {
    const Tok& x = peek(k);
    // Keywords match case-insensitively. isOp compares exactly, which works because operators are
    // stored in one normalized form.
    return x.k == Tok::Word && x.t.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
}

bool Cursor::isOp(const char* o, int k) const {
    const Tok& x = peek(k);
    return x.k == Tok::Op && x.t == QLatin1String(o);
}

bool Cursor::acceptKw(const char* w) {
    if (!isKw(w)) return false;
    ++p_;
    return true;
}

bool Cursor::acceptOp(const char* o) {
    if (!isOp(o)) return false;
    ++p_;
    return true;
}

void Cursor::fail(const QString& msg, int number) {
    // Once an error is recorded, later calls change nothing, so the message reflects the earliest
    // problem found.
    if (err) return;
    err.number = number;
    err.description = msg;
}

void Cursor::failHere(const QString& what) {
    const Tok& x = cur();
    // The near text is the token's stored text, so a bracketed name or a string appears without
    // its brackets or quotes.
    const QString near = x.k == Tok::End ? QStringLiteral("end of statement") : x.t;
    fail(QStringLiteral("Syntax error in %1 near '%2'.").arg(what, near));
}

bool Cursor::expectKw(const char* w, const QString& what) {
    if (acceptKw(w)) return true;
    failHere(what);
    return false;
}

bool Cursor::expectOp(const char* o, const QString& what) {
    if (acceptOp(o)) return true;
    failHere(what);
    return false;
}

bool Cursor::atEnd() {
    // Only one trailing ";" is consumed, so "x;;" is not at end.
    if (isOp(";")) ++p_;
    return cur().k == Tok::End;
}

bool Cursor::isReservedWord(int k) const {
    const Tok& x = peek(k);
    return x.k == Tok::Word && reserved().contains(x.t.toLower());
}

// A name: bare word or bracketed.
bool Cursor::name(QString* n) {
    const Tok& x = cur();
    // A bracketed name is accepted even if it spells a reserved word; a bare word is accepted only
    // when it is not reserved.
    if (x.k == Tok::QIdent || (x.k == Tok::Word && !isReservedWord())) {
        *n = x.t;
        ++p_;
        return true;
    }
    failHere(QStringLiteral("name"));
    return false;
}

QString Cursor::ident(const QString& n) {
    // Any casing of rowid is returned unchanged; every other name goes through quoteIdent.
    if (n.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0) return n;
    return quoteIdent(n);
}

}  // namespace qx::db::jet
