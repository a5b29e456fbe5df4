// quarrix-cli sql SITE.mdb "STATEMENT": one Jet-dialect statement. Rows print as a header
// line and tab-separated lines (Null as \N, numbers with "."); an action prints
// "N rows affected". A saved query's name runs its text; "CREATE VIEW [NAME] AS SELECT ..."
// saves the SELECT as the query NAME. Failures print the engine's description on stderr,
// exit code 1.

#include "app/cli/cli.h"
#include "database/engine.h"
#include "selection/savedqueries.h"

namespace {

QString cell(const qx::db::Statement& s, int i) {
    const QVariant v = s.value(i);
    if (v.isNull()) return QStringLiteral("\\N");
    switch (v.metaType().id()) {
        case QMetaType::Double:
            return qx::db::jetNumberText(v.toDouble());
        case QMetaType::QByteArray:
            return QString::fromLatin1(v.toByteArray().toHex());
        default:
            return v.toString();
    }
}

int runSql(const QStringList& args) {
    using namespace qx;
    if (args.size() != 2) {
        cli::err(QStringLiteral("usage: quarrix-cli sql SITE.mdb \"STATEMENT\""));
        return 2;
    }
    db::Database d;
    if (!d.open(args[0])) {
        cli::err(d.lastError().description);
        return 1;
    }
    QString sql = args[1];
    // "CREATE VIEW [NAME] AS SELECT ...": saved as the query NAME, as the builder saves one.
    bool view = false;
    QString error;
    const bool saved = sel::createViewStatement(d, sql, &view, &error);
    if (view) {
        if (!saved) {
            cli::err(error);
            return 1;
        }
        cli::out(QStringLiteral("query saved"));
        return 0;
    }
    // A saved query's name alone runs its text, as executing a saved query does.
    if (const auto q = d.catalogue().query(sql.trimmed())) sql = q->sql;
    const bool rowsBack = d.returnsRows(sql);
    if (rowsBack) {
        bool first = true;
        const bool ok = d.forEachRow(sql, {}, [&](const db::Statement& s) {
            if (first) {
                QStringList names;
                for (int i = 0; i < s.columnCount(); ++i) names << s.columnName(i);
                cli::out(names.join(u'\t'));
                first = false;
            }
            QStringList cells;
            for (int i = 0; i < s.columnCount(); ++i) cells << cell(s, i);
            cli::out(cells.join(u'\t'));
            return true;
        });
        if (!ok) {
            cli::err(d.lastError().description);
            return 1;
        }
        if (first) {
            // No rows: still the header, from the prepared statement.
            db::Statement st = d.prepareJet(sql);
            if (st.isValid()) {
                QStringList names;
                for (int i = 0; i < st.columnCount(); ++i) names << st.columnName(i);
                cli::out(names.join(u'\t'));
            }
        }
        return 0;
    }
    if (!d.execute(sql)) {
        cli::err(d.lastError().description);
        return 1;
    }
    cli::out(QStringLiteral("%1 rows affected").arg(d.rowsAffected()));
    return 0;
}

QX_CLI_COMMAND("sql", "sql SITE.mdb \"STATEMENT\"",
               "run one Jet-dialect statement; rows print tab-separated with a header line "
               "(Null as \\N), actions print \"N rows affected\"; a saved query's name runs it, "
               "CREATE VIEW [NAME] AS SELECT ... saves a query",
               runSql);

}  // namespace
