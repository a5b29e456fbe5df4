// quarrix-cli check SITE.mdb [--repair [--prepare]]: the file's integrity first, then the
// changes the database check would queue, one per line; with --repair they are made and each
// is reported. Exit 0 when nothing is left to repair, 1 when something is, or on a fatal
// finding (damaged, left by a crash, not a site, in use by another program), whose first
// line on standard error says which.

#include "app/cli/cli.h"
#include "database/dbcheck.h"
#include "database/engine.h"
#include "shell/progress.h"

namespace {

QString line(const qx::db::CheckItem& item) {
    QString s = item.caption;
    if (!item.refused.isEmpty())
        s += QStringLiteral(" (not applied: ") + item.refused.join(QStringLiteral("; ")) + u')';
    return s;
}

int runCheck(const QStringList& args) {
    using namespace qx;
    const bool repair = args.contains(QStringLiteral("--repair"));
    const bool prepare = args.contains(QStringLiteral("--prepare"));
    QStringList rest = args;
    rest.removeAll(QStringLiteral("--repair"));
    rest.removeAll(QStringLiteral("--prepare"));
    if (rest.size() != 1 || rest[0].startsWith(u'-') || (prepare && !repair)) {
        cli::err(QStringLiteral("usage: quarrix-cli check SITE.mdb [--repair [--prepare]]"));
        return 2;
    }
    db::Database d;
    if (!d.open(rest[0], !repair)) {
        cli::err(d.lastError().description);
        return 1;
    }
    // Damage first: the layout of a damaged file means nothing.
    if (const db::Error e = db::checkIntegrity(d)) {
        cli::err(e.description);
        return 1;
    }
    // Repairing adds every table of a site: only to a file the user says should be one.
    if (repair && !prepare && !db::looksLikeSite(d)) {
        cli::err(QStringLiteral("'%1' is not a site: it has neither XYZ nor Context "
                                "(--prepare makes it one).")
                     .arg(rest[0]));
        return 1;
    }
    db::DatabaseCheck check(d);
    const db::CheckOutcome o = check.examine(silentProgress(), repair);
    if (o == db::CheckOutcome::Duplicate || o == db::CheckOutcome::NotPrepared ||
        o == db::CheckOutcome::Stopped)
        return 1;
    if (!repair) {
        for (const db::CheckItem& item : check.items()) cli::out(line(item));
        return check.items().isEmpty() ? 0 : 1;
    }
    for (const QString& a : check.automaticChanges()) cli::out(QStringLiteral("Done: ") + a);
    if (!check.repair(silentProgress()) && check.failure()) {
        cli::err(QStringLiteral("Nothing repaired: ") + check.failure().description);
        return 1;
    }
    for (const db::CheckItem& item : check.items())
        cli::out((item.done ? QStringLiteral("Repaired: ") : QStringLiteral("Not repaired: ")) +
                 line(item));
    db::DatabaseCheck again(d);
    return again.examine(silentProgress()) == db::CheckOutcome::Clean ? 0 : 1;
}

QX_CLI_COMMAND("check", "check SITE.mdb [--repair [--prepare]]",
               "check the file's integrity, then list the changes the database check would make, "
               "one per line; --repair makes them (--prepare: also to a file that is not yet a "
               "site); exit 0 when nothing is left to repair",
               runCheck);

}  // namespace
