// export-table: fields of the site's tables joined by Unit and ID to a source, written as a
// new table of the site, a tab-separated text file, a CSV file or a GeoPackage, as "Make
// Table" does.

#include "app/cli/cli.h"
#include "database/engine.h"
#include "export/tableexport.h"
#include "shell/prompter.h"

namespace {

using namespace qx;

const char* const kUsage =
    "export-table SITE.mdb table:NAME|workbook:NAME|plotfile:NAME|query:NAME --fields "
    "T.F1,T.F2,... [--first-shots] [--numbered] [--definition FILE.tbl] --out "
    "FILE.txt|FILE.csv|FILE.gpkg|table:NAME";

int run(const QStringList& args) {
    const QString usage = QStringLiteral("usage: quarrix-cli ") + QLatin1String(kUsage);
    // Each refusal prints its reason followed by the usage line and returns exit code 2.
    auto wrong = [&](const QString& why) {
        cli::err(QStringLiteral("quarrix-cli export-table: ") + why + u'\n' + usage);
        return 2;
    };
    QStringList positional, fields;
    QString out, definition;
    bool firstShots = false, numbered = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An empty next argument does not count as a value. "--out ''" then reaches the "--" check
        // and is a bad argument.
        const bool hasValue = i + 1 < args.size() && !args[i + 1].isEmpty();
        if (a == u"--first-shots") {
            firstShots = true;
        } else if (a == u"--numbered") {
            numbered = true;
        } else if (a == u"--fields" && hasValue) {
            // Repeated --fields lists add up, and empty items are dropped: "XYZ.Z,,Finds.Kind"
            // gives two fields.
            fields << args[++i].split(u',', Qt::SkipEmptyParts);
        } else if (a == u"--out" && hasValue) {
            out = args[++i];
        } else if (a == u"--definition" && hasValue) {
            definition = args[++i];
        } else if (a.startsWith(u"--")) {
            return wrong(QStringLiteral("bad argument \"%1\"").arg(a));
        } else {
            positional << a;
        }
    }
    // Fields may come from a definition file alone, but exactly a site and a source must be given.
    if (positional.size() != 2 || out.isEmpty() || (fields.isEmpty() && definition.isEmpty()))
        return wrong(QStringLiteral("a site, a source, fields and --out are needed"));
    const QString source = positional[1];
    // The kind is the text before the first colon, lowercased, and the name is all the rest.
    // "Query:My:Q" gives the kind "query" and the name "My:Q".
    const QString kind = source.section(u':', 0, 0).toLower();
    const QString name = source.section(u':', 1);
    xport::ExportSource k = xport::ExportSource::None;
    if (kind == u"table") k = xport::ExportSource::Table;
    if (kind == u"workbook") k = xport::ExportSource::WorkBook;
    if (kind == u"plotfile") k = xport::ExportSource::PlotFile;
    if (kind == u"query") k = xport::ExportSource::Query;
    if (k == xport::ExportSource::None || name.isEmpty())
        return wrong(QStringLiteral("bad source \"%1\"").arg(source));

    // Read-write: a query's rows and the copy for missing values live in the connection's
    // scratch database; the site changes only for --out table:NAME.
    db::Database db;
    if (!db.open(positional[0])) {
        cli::err(db.lastError().description);
        return 1;
    }
    xport::TableExport te(db);
    te.setSource(k, name);
    if (!definition.isEmpty()) {
        QStringList dropped;
        // The definition is loaded before the --fields entries, so fields named on the command
        // line are added to it. Entries it leaves out are reported but do not stop the export.
        if (!te.openDefinition(definition, &dropped)) {
            cli::err(QStringLiteral("quarrix-cli export-table: cannot read ") + definition);
            return 1;
        }
        for (const QString& d : dropped)
            cli::err(QStringLiteral("quarrix-cli export-table: left out of the definition: ") + d);
    }
    for (const QString& f : fields) {
        // The split is at the first dot: "XYZ.Z" gives table XYZ and field Z. ".Z" or "Z" has no
        // table part and fails with exit code 1.
        const qsizetype dot = f.indexOf(u'.');
        if (dot <= 0 || !te.addField(f.left(dot), f.mid(dot + 1))) {
            cli::err(QStringLiteral("quarrix-cli export-table: no field %1").arg(f));
            return 1;
        }
    }
    // Every shot unless --first-shots (or a definition file asks for first shots).
    if (firstShots)
        te.setMultiSuffix(false);
    else if (definition.isEmpty())
        te.setMultiSuffix(true);
    if (numbered) te.choice().numberedOnly = true;
    xport::TableExportChoice& c = te.choice();
    c.assignMissing = false;
    // The prefix test ignores case. "table:Finds" gives the table name "Finds", since mid(6) drops
    // the six characters of "table:".
    c.tableOut = out.startsWith(QLatin1String("table:"), Qt::CaseInsensitive);
    c.tableName = c.tableOut ? out.mid(6) : QString();
    c.fileOut = !c.tableOut;
    c.fileName = c.fileOut ? out : QString();

    // An existing table is never replaced in batch: the question is answered No.
    ScriptedPrompter answers;
    // Three No answers are queued for any questions te.run asks. The guard is scoped to the block,
    // so the scripted answers apply only to the run.
    for (int i = 0; i < 3; ++i) answers.pushAnswer(Answer::No);
    xport::TableExportResult r;
    {
        PrompterGuard guard(&answers);
        r = te.run();
    }
    if (!r.ok) {
        // A failure is explained by the run's own error first. Failing that, by the overwrite
        // question if it was asked, and otherwise by the texts of every question that was
        // answered.
        if (!r.error.isEmpty())
            cli::err(r.error);
        else if (answers.texts().contains(QStringLiteral("Table already exists.  Overwrite?")))
            cli::err(QStringLiteral("quarrix-cli export-table: the table %1 exists and is not "
                                    "replaced")
                         .arg(c.tableName));
        else
            cli::err(QStringLiteral("quarrix-cli export-table: ") +
                     answers.texts().join(QStringLiteral("; ")));
        return 1;
    }
    cli::out(QStringLiteral("rows\t%1").arg(r.rows));
    return 0;
}

}  // namespace

QX_CLI_COMMAND("export-table", kUsage,
               "Write fields of the site's tables (TABLE.FIELD, joined to the source by Unit and "
               "ID) as Make Table does: a new table, a tab-separated text file (numbers with a "
               "blank before and after), a CSV file or GeoPackage points with Z; every shot "
               "unless --first-shots; print the rows written",
               run);
