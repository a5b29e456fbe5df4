// quarrix-cli sql SITE.mdb "STATEMENT": one Jet-dialect statement. Rows print as a header
// line and tab-separated lines (Null as \N, numbers with "."); an action prints
// "N rows affected". Failures print the engine's description on stderr, exit code 1.

#include "app/cli/cli.h"
#include "database/engine.h"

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
    const QString sql = args[1];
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
               "(Null as \\N), actions print \"N rows affected\"",
               runSql);

}  // namespace
