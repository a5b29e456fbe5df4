// squid: the squid lookup database of every object (and with --dos the fixed-record pair)
// for the laboratory data-entry programs, with the choices the site's settings file keeps.

#include <QDir>
#include <QFileInfo>

#include "app/cli/cli.h"
#include "database/coretables.h"
#include "database/site.h"
#include "export/squid.h"

namespace {

using namespace qx;

// Used both in the usage line and as the registered synopsis.
const char* const kUsage = "squid SITE.mdb --out DIR [--dos]";

int run(const QStringList& args) {
    const QString usage = QStringLiteral("usage: quarrix-cli ") + QLatin1String(kUsage);
    QStringList positional;
    QString dir;
    bool dos = false;
    // Every argument is scanned from index 0. --dos may appear anywhere, and anything not starting
    // with "--" is positional.
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == u"--dos") {
            dos = true;
        } else if (args[i] == u"--out" && i + 1 < args.size() && !args[i + 1].isEmpty()) {
            dir = args[++i];
        } else if (args[i].startsWith(u"--")) {
            cli::err(QStringLiteral("quarrix-cli squid: bad argument \"%1\"\n").arg(args[i]) +
                     usage);
            return 2;
        } else {
            positional << args[i];
        }
    }
    // Exactly one positional argument, the site, is required, together with --out.
    if (positional.size() != 1 || dir.isEmpty()) {
        cli::err(usage);
        return 2;
    }
    // DIR must already exist, because it is not created here.
    if (!QFileInfo(dir).isDir()) {
        cli::err(QStringLiteral("quarrix-cli squid: no folder ") + dir);
        return 1;
    }
    db::SitePaths paths;
    // All the site's file paths are derived from the given name.
    if (!db::derivePaths(positional[0], &paths)) {
        cli::err(QStringLiteral("Improper Database name."));
        return 1;
    }
    db::Database db;
    if (!db.open(paths.MainFileName)) {
        cli::err(db.lastError().description);
        return 1;
    }
    // The lists the window keeps; the file goes into DIR under the kept name.
    xport::SquidChoice c = xport::readSquidSettings(paths.DatabaseINIFile);
    // Only the file name of the kept output path is used, and it is placed in DIR. For example, a
    // kept "old/Lookup.mdb" with "--out out" gives "out/Lookup.mdb". With no kept name,
    // SquidsDat.mdb is used.
    QString file = QFileInfo(c.outputDatabase).fileName();
    if (file.isEmpty()) file = QStringLiteral("SquidsDat.mdb");
    c.outputDatabase = QDir(dir).filePath(file);
    c.dos = dos;
    xport::SquidBuilder b(db, db::readKeyWidths(db));
    const xport::SquidResult r = b.run(c);
    if (!r.ok) {
        cli::err(r.error);
        return 1;
    }
    for (const QString& f : r.files) cli::out(QStringLiteral("file\t") + f);
    cli::out(QStringLiteral("objects\t%1").arg(r.objects));
    cli::out(QStringLiteral("duplicates\t%1").arg(r.duplicates));
    // The skipped count is printed only for the --dos pair.
    if (dos) cli::out(QStringLiteral("skipped\t%1").arg(r.skipped));
    return 0;
}

}  // namespace

QX_CLI_COMMAND("squid", kUsage,
               "Write the squid lookup database of every object of Context into DIR (with the "
               "display fields, check table and warnings the site's settings keep), with --dos "
               "also its .dat and .tbl fixed-record pair; print one file line per file",
               run);
