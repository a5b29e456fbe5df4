// import-tabulo: imports a laboratory data file described by a CFG into a receiving table,
// as the Tabulo import window does with its options ticked (or as the receiving table's
// saved settings tick them), answering OK at every bad line: the line is skipped and
// counted. The data file is archived first and kept afterwards (unless it is empty).

#include <QFile>
#include <QFileInfo>

#include "app/cli/cli.h"
#include "database/engine.h"
#include "database/site.h"
#include "fieldexchange/archive.h"
#include "fieldexchange/fieldconfig.h"
#include "fieldexchange/tabulo.h"
#include "shell/ini.h"

namespace {

const char* kUsage =
    "usage: quarrix-cli import-tabulo SITE.mdb --cfg CFG --data FILE --table TABLE "
    "[--no-check-dups] [--archive DIR]";

int run(const QStringList& args) {
    using namespace qx;
    QString sitePath, cfg, data, table, archiveDir;
    bool noDups = false;
    // Options may come in any order; a second argument not starting with "-" is a usage error.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == u"--cfg" && i + 1 < args.size())
            cfg = args[++i];
        else if (a == u"--data" && i + 1 < args.size())
            data = args[++i];
        else if (a == u"--table" && i + 1 < args.size())
            table = args[++i];
        else if (a == u"--archive" && i + 1 < args.size())
            archiveDir = args[++i];
        else if (a == u"--no-check-dups")
            noDups = true;
        else if (!a.startsWith(u'-') && sitePath.isEmpty())
            sitePath = a;
        else {
            cli::err(QString::fromLatin1(kUsage));
            return 2;
        }
    }
    db::SitePaths paths;
    if (sitePath.isEmpty() || cfg.isEmpty() || data.isEmpty() || table.isEmpty() ||
        !db::derivePaths(sitePath, &paths)) {
        cli::err(QString::fromLatin1(kUsage));
        return 2;
    }
    // The CFG is checked for existence and then parsed, and a nonzero error code is reported with
    // its text.
    if (!QFileInfo::exists(cfg)) {
        cli::err(QStringLiteral("CFG file not found"));
        return 1;
    }
    const field::FieldConfig config = field::ReadFieldConfig(cfg);
    if (config.errorCode != 0) {
        cli::err(
            QStringLiteral("CFG file error %1: %2").arg(config.errorCode).arg(config.errorText));
        return 1;
    }
    QStringList names;
    // The field names are passed to the importer in the CFG's order.
    for (const field::FieldDef& f : config.fields) names << f.name;
    if (!QFileInfo::exists(data)) {
        cli::err(QStringLiteral("Datafile not found"));
        return 1;
    }

    db::Database site;
    if (!site.open(paths.MainFileName)) {
        cli::err(site.lastError().description);
        return 1;
    }
    // The options of the CFG's saved settings when they name this receiving table.
    field::TabuloSettings saved;
    field::TabuloOptions options;
    // The saved options are used only when they are read and name this receiving table, compared
    // without case. Otherwise the defaults stand, and --no-check-dups overrides either.
    if (saved.read(paths.DatabaseINIFile, cfg) &&
        saved.table.compare(table, Qt::CaseInsensitive) == 0)
        options = saved.options;
    if (noDups) options.checkDups = false;

    field::TabuloImporter importer(site);
    QString error;
    if (!importer.prepareReceiving(table, &error)) {
        cli::err(error);
        return 1;
    }
    // With duplicate checking on, the duplicate index is created if the table lacks one, before
    // anything is archived or imported.
    if (options.checkDups && !importer.hasDupIndex(table) && !importer.createDupIndex(table)) {
        cli::err(site.lastError().description);
        return 1;
    }

    // Archive first: the copy exists before anything is imported.
    QFile in(data);
    // A data file holding only whitespace counts as blank and is not archived. A file that cannot
    // be opened does not count as blank, so it goes on to archiving.
    const bool blank = in.open(QIODevice::ReadOnly) && in.readAll().trimmed().isEmpty();
    in.close();
    QString archived;
    if (!blank) {
        // The archive directory is --archive, then the saved settings' path, then Arcpath in
        // [Field Transfer], then the site's data path.
        if (archiveDir.isEmpty()) archiveDir = saved.arcPath;
        if (archiveDir.isEmpty() && QFileInfo::exists(paths.DatabaseINIFile))
            archiveDir = iniValue(paths.DatabaseINIFile, QStringLiteral("[Field Transfer]"),
                                  QStringLiteral("Arcpath"));
        if (archiveDir.trimmed().isEmpty()) archiveDir = paths.DataPath;
        const field::ArchiveName name =
            field::MakeArchiveName(archiveDir, QFileInfo(data).completeBaseName());
        if (name.fellBack) cli::err(QStringLiteral("Path for archives not found"));
        // QFile::copy does not replace an existing file, so an archive name already in use stops
        // the import here, with nothing imported.
        if (!QFile::copy(data, name.path)) {
            cli::err(QStringLiteral("Archive not written (%1): nothing imported.").arg(name.path));
            return 1;
        }
        archived = name.path;
    }

    const field::TabuloResult r =
        importer.importFiles(names, {data}, table, options, [](const QString& q) {
            cli::err(q);
            return true;
        });
    for (const QString& f : r.emptyFiles) cli::err(field::kEmptyDataFile + u' ' + f);
    if (!r.ok) {
        cli::err(QStringLiteral("Nothing imported: %1").arg(r.error));
        return 1;
    }
    cli::out(QStringLiteral("added\t%1").arg(r.added));
    cli::out(QStringLiteral("duplicate\t%1").arg(r.duplicate));
    cli::out(QStringLiteral("invalid\t%1").arg(r.invalid));
    cli::out(QStringLiteral("bad squid\t%1").arg(r.badSquid));
    cli::out(QStringLiteral("skipped\t%1").arg(r.skipped));
    if (r.invalidSquid) cli::out(QStringLiteral("invalid squid\t%1").arg(r.invalidSquid));
    if (r.refused) cli::out(QStringLiteral("refused\t%1").arg(r.refused));
    if (r.notImported) cli::out(QStringLiteral("not imported\t%1").arg(r.notImported));
    // The receiving table and its errors table are reported with their row counts after the
    // import.
    cli::out(QStringLiteral("%1\t%2 rows").arg(site.catalogue().tableName(table)).arg(r.inFile));
    cli::out(QStringLiteral("%1\t%2 rows").arg(importer.errorsTable(table)).arg(r.bad));
    cli::out(archived.isEmpty() ? QStringLiteral("archive\tnone (empty data file)")
                                : QStringLiteral("archive\t%1").arg(archived));
    // Exit code 3 signals a finished import that left records out. For example, 10 added and 1
    // skipped give 3, while 10 added and nothing diverted, skipped or refused give 0.
    return r.diverted() + r.skipped + r.notImported > 0 ? 3 : 0;
}

}  // namespace

QX_CLI_COMMAND("import-tabulo",
               "import-tabulo SITE.mdb --cfg CFG --data FILE --table TABLE [--no-check-dups] "
               "[--archive DIR]",
               "Archive a Tabulo data file and import its records into a receiving table "
               "(duplicates and objects missing from XYZ to \"<TABLE> Errors\"; bad lines skipped "
               "and counted)",
               run);
