// global-change: chosen values of a text field (not Unit or ID) replaced by a new value in
// a whole table, or only for the objects listed in a plotfile; one transaction.

#include "app/cli/cli.h"
#include "database/engine.h"
#include "records/maintenance.h"

namespace {

const char* kUsage =
    "usage: quarrix-cli global-change SITE.mdb TABLE FIELD --from V1[,V2...] --to NEW "
    "[--plotted PLOTFILE] [--dry-run]";

int usage() {
    qx::cli::err(QString::fromLatin1(kUsage));
    return 2;
}

int run(const QStringList& args) {
    using namespace qx;
    QStringList positional;
    rec::GlobalChange c;
    bool hasFrom = false, hasTo = false, dryRun = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool valued = a == u"--from" || a == u"--to" || a == u"--plotted";
        // --from, --to or --plotted given last, with no value, is a usage error rather than being
        // ignored.
        if (valued && i + 1 >= args.size()) return usage();
        if (a == u"--from") {
            // Empty items are kept: "--from A,,B" gives three values, one of them empty.
            c.values = args[++i].split(u',');
            hasFrom = true;
        } else if (a == u"--to") {
            c.newValue = args[++i];
            hasTo = true;
        } else if (a == u"--plotted") {
            c.plotTable = args[++i];
        } else if (a == u"--dry-run") {
            dryRun = true;
        } else if (a.startsWith(u"--")) {
            return usage();
        } else {
            positional << a;
        }
    }
    // Both --from and --to are required, even with --dry-run.
    if (positional.size() != 3 || !hasFrom || !hasTo) return usage();
    db::Database site;
    // The dry-run flag is passed as the second argument of open, so a preview and a real change
    // open the site differently.
    if (!site.open(positional[0], dryRun)) {
        cli::err(site.lastError().description);
        return 1;
    }
    c.table = positional[1];
    c.field = positional[2];
    // A non-empty text is the reason the change is refused; the check runs before any preview or
    // change.
    const QString refused = rec::checkGlobalChange(site, c);
    if (!refused.isEmpty()) {
        cli::err(refused);
        return 1;
    }
    // A dry run lists the rows the change would touch and their count, and never calls
    // applyGlobalChange.
    if (dryRun) {
        QVector<QStringList> rows;
        if (!rec::previewGlobalChange(site, c, &rows)) {
            cli::err(site.lastError().description);
            return 1;
        }
        for (const QStringList& r : rows) cli::out(r.join(u'\t'));
        cli::out(QStringLiteral("rows\t%1").arg(rows.size()));
        return 0;
    }
    // The change reports the changed row count or an error, which is printed with exit code 1.
    const rec::ChangeResult r = rec::applyGlobalChange(site, c, nullptr);
    if (!r.ok) {
        cli::err(r.error);
        return 1;
    }
    cli::out(QStringLiteral("changed\t%1").arg(r.rows));
    return 0;
}

QX_CLI_COMMAND("global-change",
               "global-change SITE.mdb TABLE FIELD --from V1[,V2...] --to NEW "
               "[--plotted PLOTFILE] [--dry-run]",
               "replace chosen values of a text field (not Unit or ID), in the whole table or "
               "for the objects of a plotfile; prints changed<TAB>N, or with --dry-run the "
               "rows that would change (Unit, ID, value) and rows<TAB>N",
               run);

}  // namespace
