/*
 * Translates one Jet statement: tokenizes it, rejects an empty one, then lets StatementParser fill
 * a fresh Translation, turning any failure into an Error; *out is reset only after tokenizing
 * succeeds.
 */
#include "database/jetsql.h"

#include "database/jetstatements.h"

namespace qx::db::jet {

bool translate(const QString& jetSql, Translation* out, Error* err, const QueryLookup& queries) {
    QVector<Tok> toks;
    *err = Error{};
    if (!tokenize(jetSql, &toks, err)) return false;
    // A single token counts as an empty statement.
    if (toks.size() == 1) {
        err->number = ErrSyntax;
        err->description = QStringLiteral("Invalid SQL statement: empty.");
        return false;
    }
    StatementParser p(toks, queries, 0);
    p.noteAliases();
    *out = Translation{};
    if (!p.statement(out) || p.err) {
        *err = p.err;
        // When the parser fails without setting an error, a generic syntax error is filled in so
        // the caller still gets a number and description.
        if (!*err) {
            err->number = ErrSyntax;
            err->description = QStringLiteral("Syntax error in SQL statement.");
        }
        return false;
    }
    return true;
}

}  // namespace qx::db::jet
