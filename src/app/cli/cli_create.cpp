// quarrix-cli create SITE.mdb: a new site database holding XYZ and Context.

#include <QFile>

#include "app/cli/cli.h"
#include "database/coretables.h"

namespace {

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
    const db::CoreState& s = db::coreState();
    db::Transaction tx(d);
    if (!db::CreateXYZTable(d, s.UnitWidth, s.IDWidth) ||
        !db::CreateContextTable(d, s.UnitWidth, s.IDWidth) || !tx.commit()) {
        const QString msg = d.lastError().description;
        d.close();
        QFile::remove(args[0]);
        cli::err(msg);
        return 1;
    }
    return 0;
}

QX_CLI_COMMAND("create", "create SITE.mdb",
               "create a new site database holding the XYZ and Context tables", runCreate);

}  // namespace
