/*
 * Turns saved query definitions into plot statements and stores new queries. ParseQuery splits
 * lower-cased SQL into its first statement line, FROM line and WHERE text. plotSqlForQuery keeps
 * only FROM and WHERE, joins xyz when FROM lacks it, and has the engine check both the input and
 * the result. CheckQueryName, storeQuery and createViewStatement decide whether a name may be
 * written, and save the text with CR LF breaks.
 */
#include "selection/savedqueries.h"

#include <QRegularExpression>

#include "database/site.h"
#include "shell/prompter.h"

namespace qx::sel {

namespace {

// Only one semicolon is dropped; the second trim removes blanks that stood before it.
QString withoutTrailingSemicolon(QString s) {
    s = s.trimmed();
    if (s.endsWith(u';')) s.chop(1);
    return s.trimmed();
}

QStringList textLines(const QString& sql) {
    // CR LF is tried first so it counts as one break, not two.
    static const QRegularExpression breaks(QStringLiteral("\r\n|\r|\n"));
    return sql.split(breaks);
}

// Whether `from` names `table` as a table: a bare or bracketed name of its own, not part of
// a longer name (xyzold) and not a field after a "." (t.xyz).
bool namesTable(const QString& from, const QString& table) {
    // Only from is lower-cased, so table must already be lower case.
    const QString low = from.toLower();
    auto wordChar = [](QChar c) {
        return c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'#';
    };
    // Example: in "t.xyz", before holds "." when xyz is read, so there is no match; "[xyz]" does
    // match.
    QChar before;  // last non-blank character before the token
    for (int i = 0; i < low.size();) {
        const QChar c = low[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        QString token;
        // Quoted text is skipped whole so that names inside string literals are not matched; an
        // unclosed quote ends the scan.
        if (c == u'\'' || c == u'"') {
            const int end = low.indexOf(c, i + 1);
            i = end < 0 ? low.size() : end + 1;
            before = c;
            continue;
        }
        if (c == u'[') {
            const int end = low.indexOf(u']', i + 1);
            token = low.mid(i + 1, (end < 0 ? low.size() : end) - i - 1);
            i = end < 0 ? low.size() : end + 1;
        } else if (wordChar(c)) {
            const int start = i;
            while (i < low.size() && wordChar(low[i])) ++i;
            token = low.mid(start, i - start);
        } else {
            before = c;
            ++i;
            continue;
        }
        if (token == table && before != u'.') return true;
        // Any letter here means a name that follows is not taken for a field after a dot.
        before = u'a';
    }
    return false;
}

// The line of `sql` holding the name the engine's message quotes; 0 when none does.
int failingLine(const QString& sql, const QString& message) {
    // Group 1 takes the name after the no-such or unknown-field text, and group 2 takes the quoted
    // text after "near".
    static const QRegularExpression named(
        QStringLiteral("(?:no such (?:column|table|function): |unknown field name: )([^\\s]+)|near "
                       "[\"']([^\"']+)[\"']"));
    const QRegularExpressionMatch m = named.match(message);
    if (!m.hasMatch()) return 0;
    const QString token = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    // The whole token is searched first, then its part after the last dot. Example: "no such
    // column: t.grade" looks for "t.grade", then "grade", and gives the first line holding it,
    // counted from 1.
    const QStringList candidates{token, token.section(u'.', -1)};
    const QStringList lines = textLines(sql);
    for (const QString& t : candidates)
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(t, Qt::CaseInsensitive)) return i + 1;
    return 0;
}

QString crlf(const QString& text) {
    return textLines(text).join(QStringLiteral("\r\n"));
}

}  // namespace

ParsedQuery ParseQuery(const QString& sql) {
    ParsedQuery q;
    // The text is lower-cased once, so every field of the result is lower case.
    QStringList lines = textLines(sql.toLower());
    for (QString& l : lines) l = l.trimmed();
    while (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();
    if (lines.isEmpty()) return q;
    // Only the last line loses its semicolon here; the parts are stripped again later.
    if (lines.back().endsWith(u';')) lines.back().chop(1);
    auto invalid = [&q] {
        q.kind = ParsedQuery::Unusable;
        q.error = QStringLiteral("Invalid Query statement");
        return q;
    };
    const QString first = lines[0];
    if (first.startsWith(QLatin1String("select"))) {
        q.kind = ParsedQuery::Select;
        q.select = withoutTrailingSemicolon(first);
    } else if (first.startsWith(QLatin1String("update"))) {
        q.kind = ParsedQuery::Update;
        // An UPDATE must fit on its first line: the table is the word after UPDATE, with
        // DISTINCTROW dropped, and set is the text after " set ". Example: "update t set a=1"
        // gives t and "a=1".
        QString rest = first.mid(6);
        rest.replace(QLatin1String(" distinctrow "), QLatin1String(" "));
        rest = rest.trimmed();
        const int space = rest.indexOf(u' ');
        const int set = rest.indexOf(QLatin1String(" set "));
        if (space < 0 || set < 0) return invalid();
        q.firstTable = rest.left(space);
        q.set = withoutTrailingSemicolon(rest.mid(set + 5));
    } else if (first.startsWith(QLatin1String("delete"))) {
        q.kind = ParsedQuery::Delete;
    } else {
        // Any other statement returns q as default-constructed.
        return q;
    }
    int next = 1;
    // FROM is read only from the second line; an UPDATE names its table itself.
    if (q.kind != ParsedQuery::Update && next < lines.size() &&
        lines[next].startsWith(QLatin1String("from "))) {
        q.from = withoutTrailingSemicolon(lines[next].mid(5));
        // Leading brackets of a join are skipped, so "((a inner join b ..." gives a.
        QString t = q.from;
        while (t.startsWith(u'(')) t = t.mid(1).trimmed();
        if (t.startsWith(u'[')) {
            const int close = t.indexOf(u']');
            t = close < 0 ? t.mid(1) : t.mid(1, close - 1);
        } else {
            // A FROM of one table has no blank after it once the line is trimmed.
            const int space = t.indexOf(u' ');
            if (space >= 0) t = t.left(space);
        }
        q.firstTable = t;
        ++next;
    }
    // WHERE is read only from the line after FROM, or from the second line when there is no FROM
    // line.
    if (next < lines.size() && lines[next].startsWith(QLatin1String("where "))) {
        // A WHERE clause typed over several lines is read whole.
        q.where = withoutTrailingSemicolon(lines.mid(next).join(u' '));
    }
    return q;
}

QStringList queryList(db::Database& db) {
    // Statements beginning with TRANSFORM are left out of the list.
    QStringList names;
    for (const db::QueryDef& d : db.catalogue().queries())
        if (!d.sql.trimmed().toLower().startsWith(QLatin1String("transform"))) names << d.name;
    return names;
}

QueryCheck checkQuery(db::Database& db, const QString& sql) {
    QueryCheck r;
    if (db.check(sql)) {
        r.ok = true;
        return r;
    }
    r.message = db.lastError().description;
    // The line number is appended only when the quoted name is found in the SQL.
    if (const int line = failingLine(sql, r.message))
        r.message += QStringLiteral(" (line %1)").arg(line);
    return r;
}

bool plotSqlForQuery(db::Database& db, const QString& sqlIn, QString* plotSql, QString* message) {
    const QString tail =
        QStringLiteral(".  This query may contain SQL errors or be invalid for producing a plot.");
    const QString sql = sqlIn.toLower();
    // The saved text is checked first, so a broken query is reported before it is rewritten.
    QueryCheck c = checkQuery(db, sql);
    if (!c.ok) {
        *message = c.message + tail;
        return false;
    }
    const ParsedQuery q = ParseQuery(sql);
    if (q.kind == ParsedQuery::Unusable) {
        *message = QStringLiteral("Unable to produce plot from this type of query.");
        return false;
    }
    QString from = q.from;
    // Joining xyz on the first table's Unit and id supplies the coordinate columns the plot select
    // reads.
    if (!namesTable(from, QStringLiteral("xyz"))) {
        const QString t = db::jetIdent(q.firstTable);
        from = QStringLiteral("(") + from + QStringLiteral(") inner join xyz on (") + t +
               QStringLiteral(".Unit=xyz.Unit) and (") + t + QStringLiteral(".id =xyz.id) ");
    }
    // The query's own SELECT list is dropped; only its FROM and WHERE are kept.
    const QString out =
        QStringLiteral("Select xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix from ") + from +
        QStringLiteral(" ") + q.where;
    // Checked again, since the rewritten join can fail where the original did not.
    c = checkQuery(db, out);
    if (!c.ok) {
        *message = c.message + tail;
        return false;
    }
    *plotSql = out;
    return true;
}

PlotOutcome PlotSavedQuery(db::Database& db, CurrentPlotState& state, const QString& name,
                           LoadColours colours) {
    const auto def = db.catalogue().query(name);
    if (!def) {
        prompter().message(QStringLiteral("Query '") + name + QStringLiteral("' not found."));
        return {};
    }
    PlotRequest req;
    QString message;
    if (!plotSqlForQuery(db, def->sql, &req.sql, &message)) {
        prompter().message(message);
        return {};
    }
    req.title = def->name;
    // The saved query's name becomes the plot title.
    return PlotValuesPlot(db, state, req, colours);
}

QueryNameCheck CheckQueryName(db::Database& db, const QString& nameIn) {
    const QString name = nameIn.trimmed().toLower();
    if (name.isEmpty()) {
        prompter().message(QStringLiteral("No name given."));
        return QueryNameCheck::Stop;
    }
    // Code 0 means the name is free, 2 means a table has it and 3 means a query has it; code 1 and
    // any other code stop with no further message here.
    switch (db::CheckTableName(db, name)) {
        case 0:
            return QueryNameCheck::Usable;
        case 2:
            // Overwriting would delete a table of the user's data.
            prompter().message(QStringLiteral("A table with this name already exists"));
            return QueryNameCheck::Stop;
        case 3:
            // Stop is returned whether or not the query is deleted.
            if (prompter().message(QStringLiteral("Query already exists.  Overwrite?"),
                                   Buttons::YesNo) == Answer::Yes)
                db.catalogue().deleteQuery(name);
            return QueryNameCheck::Stop;
        default:
            return QueryNameCheck::Stop;
    }
}

bool storeQuery(db::Database& db, const QString& name, const QString& sql) {
    db::Transaction tx(db);
    if (!tx.ok()) return false;
    auto& cat = db.catalogue();
    // An existing query of that name is deleted in the same transaction as the new one is created,
    // and any failing step returns before commit.
    if (cat.query(name) && !cat.deleteQuery(name)) return false;
    if (!cat.createQuery(name, crlf(sql))) return false;
    return tx.commit();
}

bool createViewStatement(db::Database& db, const QString& statement, bool* handled,
                         QString* error) {
    static const QRegularExpression view(
        QStringLiteral("^\\s*create\\s+view\\s+(?:\\[([^\\]]+)\\]|([^\\s\\[\\]]+))\\s+as\\s+("
                       "select\\b.*)$"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // handled tells the caller whether the statement was a CREATE VIEW at all; only then does
    // false with error mean a refused view.
    const QRegularExpressionMatch m = view.match(statement);
    *handled = m.hasMatch();
    if (!*handled) return false;
    const QString name = (m.captured(1).isEmpty() ? m.captured(2) : m.captured(1)).trimmed();
    const QString select = withoutTrailingSemicolon(m.captured(3));
    // CheckTableName runs with a scripted prompter in place, so its messages are captured rather
    // than shown; the last captured message becomes the error for an invalid name.
    ScriptedPrompter quiet;
    int check = 0;
    {
        PrompterGuard guard(&quiet);
        check = db::CheckTableName(db, name);
    }
    if (check == 1) {
        *error =
            quiet.calls().empty() ? QStringLiteral("Invalid name.") : quiet.calls().back().text;
        return false;
    }
    if (check != 0) {
        *error = QStringLiteral("'") + name + QStringLiteral("' already exists.");
        return false;
    }
    const QueryCheck c = checkQuery(db, select);
    if (!c.ok) {
        *error = c.message;
        return false;
    }
    // A saved query of this kind only reads: SELECT ... INTO would write a table.
    if (!db.returnsRows(select)) {
        *error = QStringLiteral("A view must be a SELECT that returns rows.");
        return false;
    }
    if (!storeQuery(db, name, select)) {
        *error = db.lastError().description;
        return false;
    }
    return true;
}

}  // namespace qx::sel
