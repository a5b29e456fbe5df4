// import-field: appends the shots of a field database to a site database, as the import
// window does, with no questions: the field data are archived first and kept afterwards.

#include <QFileInfo>

#include "app/cli/cli.h"
#include "database/engine.h"
#include "database/site.h"
#include "fieldexchange/archive.h"
#include "fieldexchange/exchange.h"
#include "fieldexchange/fieldconfig.h"
#include "fieldexchange/fieldimport.h"
#include "shell/ini.h"

namespace {

const char* kUsage =
    "usage: quarrix-cli import-field SITE.mdb --cfg CFG --data FIELDDB [--no-check-dups] "
    "[--no-justify] [--archive DIR] [--keep-last-import]";

int run(const QStringList& args) {
    using namespace qx;
    QString sitePath, cfg, data, archiveDir;
    field::FieldImportOptions opt;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--cfg" && i + 1 < args.size())
            cfg = args[++i];
        else if (a == u"--data" && i + 1 < args.size())
            data = args[++i];
        else if (a == u"--archive" && i + 1 < args.size())
            archiveDir = args[++i];
        else if (a == u"--no-check-dups")
            opt.checkDups = false;
        else if (a == u"--no-justify")
            opt.justify = false;
        else if (a == u"--keep-last-import")
            opt.overwriteLastImport = false;
        else if (!a.startsWith(u'-') && sitePath.isEmpty())
            sitePath = a;
        else {
            cli::err(QString::fromLatin1(kUsage));
            return 2;
        }
    }
    db::SitePaths paths;
    if (sitePath.isEmpty() || cfg.isEmpty() || data.isEmpty() ||
        !db::derivePaths(sitePath, &paths)) {
        cli::err(QString::fromLatin1(kUsage));
        return 2;
    }

    field::SighterFieldList list;
    // A CFG that cannot be found leaves list.found false and ends with exit code 1.
    field::ReadSighterFieldList(cfg, list);
    if (!list.found) {
        cli::err(QStringLiteral("CFG file not found"));
        return 1;
    }
    // The key names come from the site's settings file when it has one (never created here).
    const field::FieldKeys keys = QFileInfo::exists(paths.DatabaseINIFile)
                                      ? field::FieldKeys::read(paths.DatabaseINIFile)
                                      : field::FieldKeys{};
    db::Database site, fieldDb;
    if (!site.open(paths.MainFileName)) {
        cli::err(site.lastError().description);
        return 1;
    }
    if (!fieldDb.open(data)) {
        cli::err(fieldDb.lastError().description);
        return 1;
    }
    QString why;
    // The checked point table's name is returned, or an empty name with the reason in why.
    const QString table =
        field::FieldImporter::checkPointTable(fieldDb, list.pointTable, keys, &why);
    if (table.isEmpty()) {
        cli::err(why);
        return 1;
    }

    // Archive first: the text copy exists before anything is appended.
    if (archiveDir.isEmpty() && QFileInfo::exists(paths.DatabaseINIFile))
        archiveDir = iniValue(paths.DatabaseINIFile, QStringLiteral("[Field Transfer]"),
                              QStringLiteral("Arcpath"));
    if (archiveDir.trimmed().isEmpty()) archiveDir = paths.DataPath;
    const field::ArchiveName name = field::MakeArchiveName(archiveDir, paths.DatabaseName);
    // Falling back from the archive path is only a warning; the archive is still written at
    // name.path.
    if (name.fellBack) cli::err(QStringLiteral("Path for archives not found"));
    const field::ArchiveResult arc = field::WriteArchiveText(fieldDb, table, name.path);
    // A failed archive stops the command before anything is appended to the site.
    if (!arc.ok) {
        cli::err(QStringLiteral("Archive not written (%1): nothing appended.").arg(arc.error));
        return 1;
    }

    const field::FieldImportResult r = field::FieldImporter(site).append(fieldDb, table, keys, opt);
    if (!r.ok) {
        cli::err(QStringLiteral("Nothing appended: %1").arg(r.error));
        return 1;
    }
    cli::out(QStringLiteral("XYZ\t+%1\t%2 rows").arg(r.addedXYZ).arg(r.totalXYZ));
    cli::out(QStringLiteral("Context\t+%1\t%2 rows").arg(r.addedContext).arg(r.totalContext));
    cli::out(QStringLiteral("Field Errors\t+%1\t%2 rows").arg(r.addedBad).arg(r.totalBad));
    // The Last Import total is counted from the table after the append, not taken from the import
    // result.
    const qint64 last =
        site.scalar(QStringLiteral("SELECT COUNT(*) FROM [Last Import]")).toLongLong();
    cli::out(QStringLiteral("Last Import\t+%1\t%2 rows").arg(r.addedLastImport).arg(last));
    cli::out(QStringLiteral("Not imported\t%1").arg(r.notImported));
    if (r.altered) cli::out(QStringLiteral("Cut to fit Field Errors\t%1").arg(r.altered));
    if (!r.unmatchedFields.isEmpty())
        cli::out(QStringLiteral("Fields without a place in the site\t%1")
                     .arg(r.unmatchedFields.join(QStringLiteral(", "))));
    // An archive with no rows is reported as none.
    cli::out(arc.rows ? QStringLiteral("Archive\t%1").arg(name.path)
                      : QStringLiteral("Archive\tnone (no rows)"));

    // Units, datums and poles are exchanged after the append. A failure here gives exit code 1
    // even though the shots are already in the site.
    const field::ExchangeResult ex = field::ExchangeReferenceTables(site, fieldDb);
    for (const QString& n : ex.notes) cli::err(n);
    return ex.ok ? 0 : 1;
}

}  // namespace

QX_CLI_COMMAND("import-field",
               "import-field SITE.mdb --cfg CFG --data FIELDDB [--no-check-dups] [--no-justify] "
               "[--archive DIR] [--keep-last-import]",
               "Archive a field database's point table as dated text, append its shots to the "
               "site (duplicates to \"Field Errors\", new objects to \"Last Import\") and exchange "
               "units, datums and poles",
               run);
