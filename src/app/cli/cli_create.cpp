// quarrix-cli create SITE.mdb: a new, prepared site database (core and auxiliary tables).

#include <QFile>

#include "app/cli/cli.h"
#include "database/auxtables.h"
#include "database/coretables.h"

namespace {

// Exit codes: 2 on wrong usage, 1 when creating the file or its tables fails, 0 on success.
int runCreate(const QStringList& args) {
    using namespace qx;
    if (args.size() != 1) {
        cli::err(QStringLiteral("usage: quarrix-cli create SITE.mdb"));
        return 2;
    }
    db::Database d;
    if (!d.create(args[0])) {
        cli::err(d.lastError().description);
        return 1;
    }
    // The tables are built with default key widths.
    if (!db::CreateSiteTables(d, db::KeyWidths{})) {
        // The error text is read before closing, and the half-built file is then removed, so a
        // failed create leaves no file behind.
        const QString msg = d.lastError().description;
        d.close();
        QFile::remove(args[0]);
        cli::err(msg);
        return 1;
    }
    return 0;
}

QX_CLI_COMMAND("create", "create SITE.mdb",
               "create a new site database holding the core and auxiliary tables", runCreate);

}  // namespace
