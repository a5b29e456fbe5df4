// quarrix-cli tables SITE.mdb: the catalogue, one tab-separated line per item:
//   table NAME / field TABLE NAME TYPECODE SIZE AUTOINC / index TABLE NAME FIELDS PRIMARY
//   UNIQUE REQUIRED / query NAME SQL

#include "app/cli/cli.h"
#include "database/engine.h"

namespace {

// Takes exactly one argument, the site database.
int runTables(const QStringList& args) {
    using namespace qx;
    if (args.size() != 1) {
        cli::err(QStringLiteral("usage: quarrix-cli tables SITE.mdb"));
        return 2;
    }
    db::Database d;
    if (!d.open(args[0], true)) {
        cli::err(d.lastError().description);
        return 1;
    }
    // Booleans print as 1 or 0.
    auto flag = [](bool b) { return b ? QStringLiteral("1") : QStringLiteral("0"); };
    db::Catalogue& c = d.catalogue();
    // Each table's line is followed by its field lines and then its index lines.
    for (const QString& t : c.tables()) {
        cli::out(QStringLiteral("table\t") + t);
        for (const db::FieldDef& f : c.fields(t))
            cli::out(QStringLiteral("field\t%1\t%2\t%3\t%4\t%5")
                         .arg(t, f.name)
                         .arg(f.type)
                         .arg(f.size)
                         .arg(flag(f.autoIncrement)));
        for (const db::IndexDef& i : c.indexes(t))
            cli::out(
                QStringLiteral("index\t%1\t%2\t%3\t%4\t%5\t%6")
                    .arg(t, i.name, i.fields, flag(i.primary), flag(i.unique), flag(i.required)));
    }
    // Queries come after all tables. Line breaks and tabs in their SQL become spaces, so each
    // query fits one tab-separated line. "\r\n" is replaced first so it becomes one space rather
    // than two.
    for (const db::QueryDef& q : c.queries()) {
        QString sql = q.sql;
        sql.replace(QStringLiteral("\r\n"), QStringLiteral(" "))
            .replace(u'\n', u' ')
            .replace(u'\t', u' ');
        cli::out(QStringLiteral("query\t%1\t%2").arg(q.name, sql));
    }
    return 0;
}

// Registers "tables" with its synopsis and help text.
QX_CLI_COMMAND("tables", "tables SITE.mdb",
               "list the catalogue: table, field (TYPECODE SIZE AUTOINC), index (FIELDS PRIMARY "
               "UNIQUE REQUIRED) and query lines, tab-separated",
               runTables);

}  // namespace
