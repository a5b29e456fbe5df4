#pragma once
// Tokens of Jet-dialect SQL and the cursor the translator's parsers move over them.

#include <QSet>
#include <QString>
#include <QVector>
#include <algorithm>

#include "database/dbtypes.h"

namespace qx::db::jet {

struct Tok {
    enum Kind { Word, QIdent, Str, Num, Date, Param, Op, End };
    Kind k = End;
    QString t;
    int pos = 0;
};

// Splits a statement into tokens (the last one End); false with *err on a lexical error:
// an unclosed [name], 'string' or #date#, or a character Jet does not use.
bool tokenize(const QString& s, QVector<Tok>* out, Error* err);

// Words that end an expression or a name list; never taken as a bare alias or column.
const QSet<QString>& reserved();

// Reading position over a token list, with the first error met (later ones are ignored).
class Cursor {
  public:
    explicit Cursor(const QVector<Tok>& t) : t_(t) {}

    Error err;
    bool ok() const { return !err; }
    const Tok& cur() const { return t_[p_]; }
    const Tok& peek(int k = 1) const { return t_[std::min(p_ + k, int(t_.size()) - 1)]; }
    bool isKw(const char* w, int k = 0) const;
    bool isOp(const char* o, int k = 0) const;
    bool acceptKw(const char* w);
    bool acceptOp(const char* o);
    void fail(const QString& msg, int number = ErrSyntax);
    void failHere(const QString& what);
    bool expectKw(const char* w, const QString& what);
    bool expectOp(const char* o, const QString& what);
    bool atEnd();
    bool isReservedWord(int k = 0) const;
    bool name(QString* n);
    bool atEndNoConsume() const { return cur().k == Tok::End || isOp(";"); }
    // A quoted identifier for SQLite ("rowid" stays bare).
    static QString ident(const QString& n);

  protected:
    const QVector<Tok>& t_;
    int p_ = 0;
};

}  // namespace qx::db::jet
