/*
 * Translates a stream of Jet SQL tokens into SQLite SQL text and descriptors, filling one
 * Translation per statement. statement() dispatches on the leading keyword to a parser for each
 * statement kind, and each of those ends with finish() so trailing tokens are rejected. SELECT
 * text is handled in two steps: selectParts collects the pieces into a SelectParts, then compose
 * assembles them, adding COLLATE NOCASE, a LIMIT built by topLimit, and rowid substitution. FROM
 * clauses descend through fromList, joinChain and tableRef, and a name that queries_ resolves to
 * query text is parsed by a nested parser and inlined as a subquery. The token position p_, err
 * and the fields plainFrom_, plainAlias_, firstTable_ and lastAlias_ are shared across these
 * calls, and callers read them right after the parsing that sets them, so call order matters.
 */
#include "database/jetstatements.h"

namespace qx::db::jet {

// One table reference: name [alias], (subquery) alias, or a parenthesised join.
QString StatementParser::tableRef(SelectParts* sp) {
    // A parenthesised source is a subquery or a bracketed join, and it has no single table whose
    // rowid could stand for a row, so plainFrom_ is cleared.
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
    // Cleared before each table reference; only the final plain-table branch sets it again, so
    // plainFrom_ describes the last reference parsed.
    plainFrom_ = false;
    QString n;
    if (!name(&n)) return {};
    // The count spans the whole FROM of this SelectParts. Only its first named table becomes
    // firstTable_, though a subquery parsed later with its own SelectParts resets the count and
    // can overwrite firstTable_.
    ++sp->fromTables;
    if (sp->fromTables == 1) firstTable_ = n;
    // A name that queries_ resolves to query text is parsed by a nested parser. depth_ stops at
    // eight levels, so deeper names fall through and are emitted as plain tables.
    if (queries_ && depth_ < 8) {
        if (const auto q = queries_(n)) {
            QVector<Tok> qt;
            Error e;
            if (!tokenize(*q, &qt, &e)) {
                err = e;
                return {};
            }
            StatementParser sub(qt, queries_, depth_ + 1);
            const QString s = sub.selectText();
            if (sub.err) {
                err = sub.err;
                return {};
            }
            QString a = alias();
            // A saved query with no alias is aliased by its own name, so outer references such as
            // Name.col still resolve against the inlined subquery.
            if (a.isEmpty()) a = QStringLiteral(" AS ") + quoteIdent(n);
            return QStringLiteral("(%1)%2").arg(s, a);
        }
    }
    // Cleared so that plainAlias_ falls back to the table name when alias() finds no alias.
    lastAlias_.clear();
    const QString a = alias();
    plainFrom_ = true;
    plainAlias_ = lastAlias_.isEmpty() ? n : lastAlias_;
    return ident(n) + a;
}

QString StatementParser::alias() {
    if (acceptKw("as")) {
        QString a;
        name(&a);
        lastAlias_ = a;
        return QStringLiteral(" AS ") + quoteIdent(a);
    }
    const Tok& x = cur();
    // A bare word counts as an alias only when it is not reserved, so in "t WHERE x" or "t INNER
    // JOIN u" the keyword is left for the caller.
    if (x.k == Tok::QIdent || (x.k == Tok::Word && !isReservedWord())) {
        lastAlias_ = x.t;
        ++p_;
        return QStringLiteral(" AS ") + quoteIdent(x.t);
    }
    return {};
}

// Builds a left-nested chain: "a INNER JOIN b ON x LEFT JOIN c ON y" becomes "(a INNER JOIN b ON
// x) LEFT JOIN c ON y" in evaluation order. Each step wraps the text built so far.
QString StatementParser::joinChain(SelectParts* sp) {
    QString s = tableRef(sp);
    while (ok()) {
        QString kind;
        if (acceptKw("inner")) {
            kind = QStringLiteral("INNER JOIN");
        } else if (isKw("left") || isKw("right") || isKw("full")) {
            // LEFT, RIGHT and FULL are upper-cased from the token itself, and an optional OUTER
            // after them is dropped.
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
        // Every kind, a bare JOIN included, still has its JOIN keyword pending at this point.
        if (!expectKw("join", QStringLiteral("JOIN operation"))) return {};
        sp->fromJoined = true;
        const QString r = tableRef(sp);
        // CROSS JOIN takes no ON clause, so the loop continues without calling expr().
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

QString StatementParser::fromList(SelectParts* sp) {
    QStringList parts;
    do {
        parts << joinChain(sp);
    } while (ok() && acceptOp(","));
    // Comma-separated sources are joins too. This keeps DISTINCTROW, plainTable and DELETE from
    // treating the FROM as a single table.
    if (parts.size() > 1) sp->fromJoined = true;
    return parts.join(QStringLiteral(", "));
}

// ------------------------------------------------------------------ SELECT
namespace {
// An expression counts as textual when it is not a bare column, number or parameter and its type
// is unknown or text. Such items get COLLATE NOCASE so they compare case-insensitively.
bool textual(const Ex& x) {
    return x.kind != Ex::Column && x.kind != Ex::Number && x.kind != Ex::Param &&
           (x.type == Ex::Unknown || x.type == Ex::Text);
}
}  // namespace

// Parses a comma list of sort or group expressions with optional ASC/DESC. byExprs receives a
// second form in which each column naming a SELECT alias is replaced by that alias's expression.
QString StatementParser::exprList(const SelectParts* sp, QString* byExprs) {
    QStringList l, le;
    do {
        const Ex x = expr();
        QString e = value(x);
        QString ee = e;
        if (sp && x.kind == Ex::Column) {
            // Quotes are stripped before the lookup, so a column rendered "Total" is looked up as
            // total in aliasExpr. Columns with no matching alias keep their own text.
            const QString bare = e.startsWith(u'"') ? e.mid(1, e.size() - 2) : e;
            ee = sp->aliasExpr.value(bare.toLower(), e);
        }
        if (textual(x)) {
            e += QStringLiteral(" COLLATE NOCASE");
            ee += QStringLiteral(" COLLATE NOCASE");
        }
        QString dir;
        if (acceptKw("desc"))
            dir = QStringLiteral(" DESC");
        else if (acceptKw("asc"))
            dir = QStringLiteral(" ASC");
        l << e + dir;
        le << ee + dir;
    } while (ok() && acceptOp(","));
    if (byExprs) *byExprs = le.join(QStringLiteral(", "));
    return l.join(QStringLiteral(", "));
}

// SELECT ... up to (not including) PIVOT / ")" / end.
bool StatementParser::selectParts(SelectParts* sp, bool allowInto) {
    // Fills sp from the SELECT keyword through GROUP BY, HAVING, any UNION chain and ORDER BY. The
    // quantifier loop accepts DISTINCT, DISTINCTROW, ALL and TOP n [PERCENT] in any order and
    // repeated.
    if (!expectKw("select", QStringLiteral("SELECT statement"))) return false;
    for (;;) {
        if (acceptKw("distinct")) {
            sp->quantifier = QStringLiteral("DISTINCT");
        } else if (acceptKw("distinctrow")) {
            sp->distinctRow = true;
        } else if (acceptKw("all")) {
        } else if (isKw("top")) {
            ++p_;
            // TOP needs a numeric literal; its text is stored unchanged as sp->limit.
            if (cur().k != Tok::Num) {
                failHere(QStringLiteral("TOP clause"));
                return false;
            }
            sp->limit = cur().t;
            ++p_;
            if (acceptKw("percent")) sp->percent = true;
        } else {
            break;
        }
    }
    // The counters belong to the whole parser, so these snapshots let the differences below count
    // only what this SELECT's items and clauses added.
    const int params0 = params_, aggregates0 = aggregates_;
    do {
        // A star still appends to every parallel list so indexes stay aligned. Its empty
        // itemValues entry is how insert() recognises a star.
        if (isOp("*")) {
            ++p_;
            sp->items << QStringLiteral("*");
            sp->itemValues << QString();
            sp->itemNames << QString();
            sp->itemsNocase << QStringLiteral("*");
            sp->itemTypes << Ex::Unknown;
            continue;
        }
        const Ex x = expr();
        const QString v = value(x);
        QString named;
        // An alias may be a string literal or a name, and it is recorded lower-cased in aliasExpr
        // for exprList's ORDER BY substitution.
        if (acceptKw("as")) {
            QString a;
            if (cur().k == Tok::Str) {
                a = cur().t;
                ++p_;
            } else {
                name(&a);
            }
            named = QStringLiteral(" AS ") + quoteIdent(a);
            sp->aliasExpr.insert(a.toLower(), v);
        } else if (x.kind != Ex::Column && !v.endsWith(QLatin1String(".*"))) {
            // Jet names an unnamed expression after its position: Expr1000, Expr1001, ...
            named = QStringLiteral(" AS \"Expr%1\"").arg(1000 + sp->items.size());
            // The number comes from the item's position counting stars, so in "SELECT *, a+1" the
            // second item is named Expr1001.
            sp->aliasExpr.insert(QStringLiteral("expr%1").arg(1000 + sp->items.size()), v);
        }
        sp->itemValues << v;
        sp->itemNames << named;
        sp->items << v + named;
        // A table's "t.*" stands for its columns, which keep their own collation.
        const bool collate = textual(x) && !v.endsWith(QLatin1String(".*"));
        sp->itemsNocase << (collate ? v + QStringLiteral(" COLLATE NOCASE") : v) + named;
        sp->itemTypes << x.type;
    } while (ok() && acceptOp(","));
    // itemParams counts only parameters in the select list; selectStatement needs it to be zero
    // before it offers keyset SQL.
    sp->itemParams = params_ - params0;
    if (!ok()) return false;
    // INTO is accepted only where the caller allows it, which means the top-level statement.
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
    // clauseParams counts parameters in FROM, WHERE, GROUP BY and HAVING only, since the snapshot
    // is taken after the select list and INTO.
    const int clause0 = params_;
    if (acceptKw("from")) sp->from = fromList(sp);
    if (acceptKw("where")) sp->where = expr().s;
    if (isKw("group") && isKw("by", 1)) {
        p_ += 2;
        sp->groupBy = exprList();
    }
    if (acceptKw("having")) sp->having = expr().s;
    sp->clauseParams = params_ - clause0;
    sp->aggregates = aggregates_ - aggregates0;
    // A plain table needs a single named table, no joins or commas, and a last reference that was
    // not a subquery.
    sp->plainTable = plainFrom_ && sp->fromTables == 1 && !sp->fromJoined;
    sp->tableAlias = plainAlias_;
    if (isKw("union")) {
        ++p_;
        const bool all = acceptKw("all");
        // An ORDER BY after the last SELECT sorts the whole union.
        SelectParts next;
        next.inCompound = true;
        // The next SELECT is parsed recursively, so a chain of UNIONs nests one SelectParts inside
        // another. It is composed without ORDER BY, and its trailing ORDER BY is hoisted to this
        // one.
        if (!selectParts(&next, false)) return false;
        sp->inCompound = true;
        sp->compound = (all ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION ")) +
                       compose(next, false);
        if (!next.orderBy.isEmpty()) sp->orderBy = next.orderBy;
    }
    if (isKw("order") && isKw("by", 1)) {
        p_ += 2;
        sp->orderBy = exprList(sp, &sp->orderByExprs);
    }
    // Checked only after ORDER BY is parsed, so the error is reported even though the clause text
    // has already been collected.
    if (sp->percent && sp->clauseParams > 0) {
        fail(QStringLiteral("TOP n PERCENT cannot be used with parameters in the FROM, WHERE or "
                            "HAVING clause."),
             ErrUnsupported);
        return false;
    }
    return ok();
}

// TOP n keeps the rows tied with the last one in the ORDER BY (as Jet does): the LIMIT is
// the number of rows ranked n or better. TOP n PERCENT takes n% of the rows, rounded up.
QString StatementParser::topLimit(const SelectParts& sp) {
    // src repeats the row source so the LIMIT can count rows in its own subquery. For example, TOP
    // 2 ordered by scores 90, 80, 80, 70 ranks them 1, 2, 2, 4, and three rows have rank 2 or
    // better, so the result is LIMIT 3.
    QString src;
    if (!sp.from.isEmpty()) src += QStringLiteral(" FROM ") + sp.from;
    if (!sp.where.isEmpty()) src += QStringLiteral(" WHERE ") + sp.where;
    if (!sp.groupBy.isEmpty()) src += QStringLiteral(" GROUP BY ") + sp.groupBy;
    if (!sp.having.isEmpty()) src += QStringLiteral(" HAVING ") + sp.having;
    // Ties are counted only for a plain ordered SELECT. DISTINCT, DISTINCTROW, UNION or clause
    // parameters fall through to the plain count or literal limit.
    const bool ties = !sp.orderBy.isEmpty() && sp.quantifier.isEmpty() && !sp.distinctRow &&
                      sp.compound.isEmpty() && sp.clauseParams == 0;
    if (ties) {
        // With PERCENT, the rank cutoff is ceil(total * n / 100). For 10 rows and TOP 25 PERCENT
        // that is ceil(2.5) = 3, so rows ranked 3 or better are kept.
        const QString cut =
            sp.percent ? QStringLiteral("ceil(qx_n * %1 / 100.0)").arg(sp.limit) : sp.limit;
        return QStringLiteral(
                   "(SELECT count(*) FROM (SELECT rank() OVER (ORDER BY %1) AS qx_rank%2"
                   "%3) WHERE qx_rank <= %4)")
            .arg(sp.orderByExprs.isEmpty() ? sp.orderBy : sp.orderByExprs,
                 sp.percent ? QStringLiteral(", count(*) OVER () AS qx_n") : QString(), src, cut);
    }
    if (sp.percent) {
        if (!sp.compound.isEmpty() || !sp.quantifier.isEmpty() || sp.distinctRow) {
            // The copy's limit is cleared so that compose does not call topLimit again on the same
            // parts.
            SelectParts all = sp;
            all.limit.clear();
            return QStringLiteral("(SELECT CAST(ceil(count(*) * %1 / 100.0) AS INTEGER) FROM (%2))")
                .arg(sp.limit, compose(all, false));
        }
        // Without ties, the percentage is taken over a count of the source rows: 7 rows at TOP 50
        // PERCENT gives CAST(ceil(3.5)) = 4.
        return QStringLiteral(
                   "(SELECT CAST(ceil(count(*) * %1 / 100.0) AS INTEGER) FROM (SELECT 1%2))")
            .arg(sp.limit, src);
    }
    // Plain TOP n without ties passes the number through as the LIMIT.
    return sp.limit;
}

QString StatementParser::compose(const SelectParts& sp, bool withOrder) {
    QString s = QStringLiteral("SELECT ");
    QString q = sp.quantifier;
    // DISTINCTROW over one table is plain SELECT; over a join it keeps distinct rows.
    if (sp.distinctRow && sp.fromJoined) q = QStringLiteral("DISTINCT");
    if (!q.isEmpty()) s += q + u' ';
    // Whenever rows are compared (DISTINCT, GROUP BY, ORDER BY, or a UNION member), the NOCASE
    // forms of the items are used so text compares case-insensitively. Otherwise the items are
    // left without a collation.
    const bool compares =
        !q.isEmpty() || !sp.groupBy.isEmpty() || !sp.orderBy.isEmpty() || sp.inCompound;
    s += (compares ? sp.itemsNocase : sp.items).join(QStringLiteral(", "));
    if (!sp.from.isEmpty()) s += QStringLiteral(" FROM ") + sp.from;
    if (!sp.where.isEmpty()) s += QStringLiteral(" WHERE ") + sp.where;
    if (!sp.groupBy.isEmpty()) s += QStringLiteral(" GROUP BY ") + sp.groupBy;
    if (!sp.having.isEmpty()) s += QStringLiteral(" HAVING ") + sp.having;
    s += sp.compound;
    if (withOrder && !sp.orderBy.isEmpty()) s += QStringLiteral(" ORDER BY ") + sp.orderBy;
    // LIMIT is emitted even when withOrder is false, and topLimit still reads sp.orderBy to decide
    // whether ties apply.
    if (!sp.limit.isEmpty()) s += QStringLiteral(" LIMIT ") + topLimit(sp);
    return withRowid(s, sp);
}

QString StatementParser::withRowid(QString s, const SelectParts& sp) {
    // The rowid marker becomes alias.rowid only when the SELECT reads one plain table; for joins
    // and subqueries it becomes NULL.
    if (!s.contains(rowidMarker())) return s;
    return s.replace(rowidMarker(), sp.plainTable
                                        ? quoteIdent(sp.tableAlias) + QStringLiteral(".rowid")
                                        : QStringLiteral("NULL"));
}

// Parses and composes one nested SELECT, such as a subquery in FROM or a saved query, and returns
// an empty string on failure with err set.
QString StatementParser::selectText(bool withOrder) {
    SelectParts sp;
    if (!selectParts(&sp, false)) return {};
    return compose(sp, withOrder);
}

// ------------------------------------------------------------------ statements
bool StatementParser::statement(Translation* out) {
    // Each branch leaves its keyword as the current token; the handlers step past it themselves.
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

bool StatementParser::finish() {
    if (!ok()) return false;
    // Any token left over after a complete statement is an error rather than being ignored.
    if (!atEnd()) {
        fail(QStringLiteral("Characters found after end of SQL statement."));
        return false;
    }
    return true;
}

bool StatementParser::selectStatement(Translation* out) {
    SelectParts sp;
    if (!selectParts(&sp, true) || !finish()) return false;
    // SELECT INTO keeps the composed SELECT apart from the target table and file, along with the
    // item types for creating that table.
    if (!sp.into.isEmpty()) {
        out->kind = Translation::SelectInto;
        out->itemTypes = sp.itemTypes;
        out->intoTable = sp.into;
        out->intoFile = sp.intoFile;
        out->selectSql = compose(sp);
    } else {
        out->kind = Translation::Select;
        out->sql = compose(sp);
        // Keyset SQL is offered only for a plain single-table SELECT with no grouping,
        // distinctness, union or aggregates, and with no parameters in the select list.
        if (sp.plainTable && sp.quantifier.isEmpty() && !sp.distinctRow && sp.groupBy.isEmpty() &&
            sp.having.isEmpty() && sp.compound.isEmpty() && sp.aggregates == 0 &&
            sp.itemParams == 0) {
            const QString q = quoteIdent(sp.tableAlias);
            out->baseTable = firstTable_;
            SelectParts k = sp;
            // The keyset query keeps this SELECT's FROM, WHERE, ORDER BY and LIMIT and returns
            // only rowids. rowSql then fetches one row's items by a single rowid parameter.
            k.items = k.itemsNocase = QStringList{q + QStringLiteral(".rowid")};
            out->keysetSql = compose(k);
            out->rowSql = QStringLiteral("SELECT %1 FROM %2 WHERE %3.rowid = ?")
                              .arg(sp.items.join(QStringLiteral(", ")), sp.from, q);
        }
    }
    return true;
}

bool StatementParser::transform(Translation* out) {
    ++p_;
    // The aggregate must be a function call: a word followed directly by "(".
    if (cur().k != Tok::Word || peek().k != Tok::Op || peek().t != u"(") {
        failHere(QStringLiteral("TRANSFORM statement"));
        return false;
    }
    const QString fnTyped = cur().t;
    // Jet function names are looked up lower-cased; a name with no mapping is emitted as typed.
    const auto it = functionMap().constFind(fnTyped.toLower());
    const QString fn = it == functionMap().cend() ? fnTyped : it.value();
    // Skips the function name and its opening parenthesis.
    p_ += 2;
    QString value;
    // Count(*) and similar calls aggregate the constant 1.
    if (acceptOp("*"))
        value = QStringLiteral("1");
    else
        value = jet::value(expr());
    if (!expectOp(")", QStringLiteral("TRANSFORM statement"))) return false;
    // The aggregate may be named (TRANSFORM Count(x) AS c); the name is not shown.
    if (acceptKw("as")) {
        QString a;
        if (cur().k == Tok::Str)
            ++p_;
        else if (!name(&a))
            return false;
    }
    // A cell no row falls into is Null, Count's included (SQLite's count gives 0).
    out->transformAgg =
        fn == u"count" ? QStringLiteral("nullif(count(%1), 0)") : fn + QStringLiteral("(%1)");
    // transformAgg keeps %1 in its text, and the aggregated expression is stored separately in
    // transformValue.
    out->transformValue = value;
    SelectParts sp;
    if (!selectParts(&sp, false)) return false;
    if (!expectKw("pivot", QStringLiteral("TRANSFORM statement"))) return false;
    // Below the comparisons: "PIVOT c IN (...)" lists the columns, it is no IN test.
    out->pivotExpr = catExpr().s;
    if (acceptKw("in")) {
        // The IN list gives the pivot values as parsed expression text, in the order written.
        expectOp("(", QStringLiteral("PIVOT IN list"));
        do {
            out->pivotValues << expr().s;
        } while (ok() && acceptOp(","));
        expectOp(")", QStringLiteral("PIVOT IN list"));
    }
    if (!finish()) return false;
    out->kind = Translation::Transform;
    // The head, aggregate, row source and trailing clauses are stored as separate pieces, each
    // with the rowid marker resolved against the same SELECT.
    out->transformHead =
        withRowid(QStringLiteral("SELECT ") + sp.itemsNocase.join(QStringLiteral(", ")), sp);
    out->transformAgg = withRowid(out->transformAgg, sp);
    QString rest = QStringLiteral("FROM ") + sp.from;
    if (!sp.where.isEmpty()) rest += QStringLiteral(" WHERE ") + sp.where;
    out->transformRest = withRowid(rest, sp);
    if (!sp.groupBy.isEmpty()) out->transformOrder = QStringLiteral(" GROUP BY ") + sp.groupBy;
    if (!sp.having.isEmpty()) out->transformOrder += QStringLiteral(" HAVING ") + sp.having;
    if (!sp.orderBy.isEmpty())
        out->transformOrder += QStringLiteral(" ORDER BY ") + sp.orderBy;
    else if (!sp.groupBy.isEmpty())
        out->transformOrder += QStringLiteral(" ORDER BY ") + sp.groupBy;
    out->transformOrder = withRowid(out->transformOrder, sp);
    return true;
}

bool StatementParser::insert(Translation* out) {
    ++p_;
    if (!expectKw("into", QStringLiteral("INSERT INTO statement"))) return false;
    QString table;
    if (!name(&table)) return false;
    QStringList cols;
    // "(" followed by SELECT opens a parenthesised SELECT, not a column list.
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
        cols.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(quoted.join(QStringLiteral(", ")));
    // In the VALUES form, sql holds the values as written and checkedSql passes each one through
    // fitted() with its position.
    if (acceptKw("values")) {
        if (!expectOp("(", QStringLiteral("VALUES clause"))) return false;
        QStringList vals;
        do {
            vals << value(expr());
        } while (ok() && acceptOp(","));
        expectOp(")", QStringLiteral("VALUES clause"));
        if (!finish()) return false;
        out->kind = Translation::Action;
        out->intoTable = table;
        out->columns = cols;
        out->values = vals;
        QStringList checked;
        for (int i = 0; i < vals.size(); ++i) checked << fitted(vals[i], i);
        out->checkedSql = QStringLiteral("INSERT INTO %1%2 VALUES (%3)")
                              .arg(quoteIdent(table), colText, checked.join(QStringLiteral(", ")));
        out->sql = QStringLiteral("INSERT INTO %1%2 VALUES (%3)")
                       .arg(quoteIdent(table), colText, vals.join(QStringLiteral(", ")));
        return true;
    }
    // The SELECT may be wrapped in parentheses. Errors from selectParts or the closing ")" show up
    // in finish().
    const bool paren = acceptOp("(");
    SelectParts sp;
    selectParts(&sp, false);
    const QString sel = compose(sp);
    if (paren) expectOp(")", QStringLiteral("INSERT INTO statement"));
    if (!finish()) return false;
    out->intoTable = table;
    // The checked form wraps each item in jet_fit; items the translator cannot see one by
    // one (*, t.*, a UNION) leave it to the engine's wrapping of the whole SELECT.
    if (sp.compound.isEmpty() && !sp.itemValues.contains(QString()) &&
        std::none_of(sp.itemValues.cbegin(), sp.itemValues.cend(),
                     [](const QString& v) { return v.endsWith(QLatin1String(".*")); })) {
        SelectParts w = sp;
        for (int i = 0; i < w.items.size(); ++i) {
            // A plain column keeps its name (INSERT without a column list maps by name).
            QString named = w.itemNames[i];
            if (named.isEmpty()) {
                const QString& v = w.itemValues[i];
                // An unnamed item is a column here, and it is given its last quoted part as its
                // name: "t"."c" has ." at index 3, so mid(4) gives "c" and the item ends in AS
                // "c".
                const qsizetype dot = v.lastIndexOf(QLatin1String(".\""));
                named = QStringLiteral(" AS ") + (dot < 0 ? v : v.mid(dot + 1));
            }
            w.items[i] = fitted(w.itemValues[i], i) + named;
            w.itemsNocase[i] = w.items[i];
        }
        out->checkedSql = compose(w);
    }
    // With no column list, the target columns are not known here, so the SELECT alone is handed on
    // as InsertSelect. With a list, the full INSERT text is built.
    if (cols.isEmpty()) {
        out->kind = Translation::InsertSelect;
        out->selectSql = sel;
    } else {
        out->kind = Translation::Action;
        out->columns = cols;
        out->selectSql = sel;
        out->sql = QStringLiteral("INSERT INTO %1%2 %3").arg(quoteIdent(table), colText, sel);
        if (!out->checkedSql.isEmpty())
            out->checkedSql = QStringLiteral("INSERT INTO %1%2 %3")
                                  .arg(quoteIdent(table), colText, out->checkedSql);
    }
    return true;
}

bool StatementParser::simpleRef(Ref* r) {
    while (acceptOp("(")) ++parens_;
    if (!name(&r->table)) return false;
    lastAlias_.clear();
    const QString a = alias();
    r->alias = lastAlias_;
    r->text = ident(r->table) + a;
    return true;
}

// Closes at most parens_ parentheses and stops at the first token that is not ")".
void StatementParser::closeParens() {
    while (parens_ > 0 && acceptOp(")")) --parens_;
}

// An UPDATE over inner joins is rewritten as UPDATE target SET ... FROM other tables, and every ON
// condition is ANDed into the WHERE clause.
bool StatementParser::update(Translation* out) {
    ++p_;
    QVector<Ref> refs(1);
    QStringList ons;
    if (!simpleRef(&refs[0])) return false;
    closeParens();
    while (ok() && (isKw("inner") || isKw("left") || isKw("right") || isKw("join"))) {
        // LEFT and RIGHT reach this check and are rejected; INNER and bare JOIN continue.
        if (!isKw("inner") && !isKw("join")) {
            fail(QStringLiteral("Updates through outer joins are not supported."), ErrUnsupported);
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
    QStringList sets, setCols, setVals;
    QString targetQualifier;
    do {
        QString c;
        if (!name(&c)) return false;
        // Only the first qualifier seen is kept, and it picks the table to update. The SET column
        // itself is the last name part.
        while (acceptOp(".")) {
            if (targetQualifier.isEmpty()) targetQualifier = c;
            if (!name(&c)) return false;
        }
        if (!expectOp("=", QStringLiteral("UPDATE statement"))) return false;
        const QString v = value(expr());
        sets << QStringLiteral("%1 = %2").arg(quoteIdent(c), v);
        setCols << c;
        setVals << v;
    } while (ok() && acceptOp(","));
    QString where;
    if (acceptKw("where")) where = expr().s;
    if (!finish()) return false;
    int target = 0;
    // The qualifier matches a ref's alias, or its table name when it has no alias. For example,
    // "UPDATE a INNER JOIN b ON ... SET b.x = 1" targets ref 1. With no match, ref 0 is updated.
    for (int i = 0; i < refs.size(); ++i) {
        if (targetQualifier.compare(refs[i].alias, Qt::CaseInsensitive) == 0 ||
            (refs[i].alias.isEmpty() &&
             targetQualifier.compare(refs[i].table, Qt::CaseInsensitive) == 0)) {
            target = i;
            break;
        }
    }
    const QString head = QStringLiteral("UPDATE %1 SET ").arg(refs[target].text);
    QString tail;
    QStringList conds = ons;
    if (!where.isEmpty()) conds << where;
    if (refs.size() > 1) {
        QStringList others;
        for (int i = 0; i < refs.size(); ++i)
            if (i != target) others << refs[i].text;
        tail += QStringLiteral(" FROM ") + others.join(QStringLiteral(", "));
    }
    // ON conditions come first and the user's WHERE last, all joined by AND.
    if (!conds.isEmpty()) tail += QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
    out->kind = Translation::Action;
    out->sql = head + sets.join(QStringLiteral(", ")) + tail;
    QStringList checked;
    // checkedSql uses the same head and tail but passes each value through fitted() with its
    // position.
    for (int i = 0; i < setCols.size(); ++i)
        checked << QStringLiteral("%1 = %2").arg(quoteIdent(setCols[i]), fitted(setVals[i], i));
    out->checkedSql = head + checked.join(QStringLiteral(", ")) + tail;
    out->columns = setCols;
    out->values = setVals;
    out->intoTable = refs[target].table;
    return true;
}

// Parses DELETE [* | t.* | t, ...] FROM source [WHERE]. Only the first named target is kept.
bool StatementParser::del(Translation* out) {
    ++p_;
    QString target;
    // DELETE * FROM is the same as a DELETE with no target.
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
    // sp is local and used only for the FROM text, its table count and its join flag.
    sp.from = fromList(&sp);
    // Subqueries in WHERE read tables of their own: the target is the FROM's first.
    const QString first = firstTable_;
    QString where;
    if (acceptKw("where")) where = expr().s;
    if (!finish()) return false;
    // Restored because expr() above may have parsed WHERE subqueries whose own FROM overwrote
    // firstTable_.
    firstTable_ = first;
    out->kind = Translation::Action;
    // For a single-table source, a plain DELETE is emitted with the FROM text as written.
    if (!sp.fromJoined) {
        out->sql = QStringLiteral("DELETE FROM %1").arg(sp.from);
        if (!where.isEmpty()) out->sql += QStringLiteral(" WHERE ") + where;
        out->intoTable = firstTable_;
        return true;
    }
    // For a join, rows of the target are deleted by rowid. For example, "DELETE a.* FROM a INNER
    // JOIN b ON ..." selects a.rowid from the whole join and deletes those rows.
    if (target.isEmpty()) target = firstTable_;
    // The rows of one table of a join: by rowid through the joined SELECT.
    out->sql = QStringLiteral("DELETE FROM %1 WHERE rowid IN (SELECT %2.rowid FROM %3%4)")
                   .arg(quoteIdent(firstTableName(target)), quoteIdent(target), sp.from,
                        where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where);
    out->intoTable = firstTableName(target);
    return true;
}

bool StatementParser::drop(Translation* out) {
    ++p_;
    // DROP TABLE becomes SQL directly. DROP INDEX only records the index and table names, with no
    // sql text.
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
        if (!name(&i) || !expectKw("on", QStringLiteral("DROP INDEX")) || !name(&t) || !finish())
            return false;
        out->kind = Translation::DropIndex;
        out->index.name = i;
        out->intoTable = t;
        return true;
    }
    failHere(QStringLiteral("DROP statement"));
    return false;
}

// Parses a type name with an optional (size) or (precision, scale), plus NOT NULL. The token after
// the comma is skipped without being checked, and only the first number is kept.
bool StatementParser::fieldType(FieldDef* f) {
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
    // Names map to Jet types rather than to like-named SQL types: integer, long and int give
    // TypeLong, while short and smallint give TypeInteger.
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
    // Text sizes default to 255: VARCHAR gives 255 and TEXT(50) gives 50. Other types keep the
    // given number, or 0 when none is given.
    f->size = f->type == TypeText ? (size > 0 ? size : 255) : size;
    if (isKw("not") && isKw("null", 1)) {
        p_ += 2;
        f->required = true;
    }
    return true;
}

// UNIQUE is consumed before the INDEX/TABLE choice and is used only for an index.
bool StatementParser::create(Translation* out) {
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
            // A descending column is marked by a leading '-'; ASC is accepted and ignored.
            if (acceptKw("desc")) c.prepend(u'-');
            acceptKw("asc");
            f << c;
        } while (acceptOp(","));
        if (!expectOp(")", QStringLiteral("CREATE INDEX"))) return false;
        if (acceptKw("with")) {
            do {
                // WITH options follow one another without separators until the statement ends.
                // PRIMARY implies unique and required, and IGNORE NULL changes nothing.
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
        // Fields are stored ';'-separated, so "(a DESC, b)" becomes "-a;b".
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
        // Each field needs a name followed by a type, and fieldType supplies the size and NOT NULL
        // flag.
        if (!name(&f.name) || !fieldType(&f)) return false;
        out->fields << f;
    } while (acceptOp(","));
    if (!expectOp(")", QStringLiteral("CREATE TABLE")) || !finish()) return false;
    out->kind = Translation::CreateTable;
    out->intoTable = t;
    return true;
}

// Only ADD [COLUMN] with a field definition and DROP [COLUMN] by name are accepted after ALTER
// TABLE t.
bool StatementParser::alter(Translation* out) {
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

// Scans the whole token list, without moving p_, for "x AS y" and records y lower-cased to x in
// aliasTables_. For example, "Orders AS o" maps o to Orders, and column aliases are caught by the
// same pattern.
void StatementParser::noteAliases() {
    for (int i = 0; i + 1 < t_.size(); ++i) {
        const Tok& a = t_[i];
        if (a.k != Tok::Word && a.k != Tok::QIdent) continue;
        int j = i + 1;
        // The AS must directly follow the name; "t o" without AS is not recorded.
        if (t_[j].k == Tok::Word && t_[j].t.compare(QLatin1String("as"), Qt::CaseInsensitive) == 0)
            ++j;
        else
            continue;
        // The bounds check is needed because AS may be the last token.
        if (j < t_.size() && (t_[j].k == Tok::Word || t_[j].k == Tok::QIdent))
            aliasTables_.insert(t_[j].t.toLower(), a.t);
    }
}
}  // namespace qx::db::jet
