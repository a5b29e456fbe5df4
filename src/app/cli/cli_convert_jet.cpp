// quarrix-cli convert-jet OLD.mdb NEW.mdb [--force]: converts a legacy Jet database into a
// new site database (the Jet file is only read). Standard output, tab-separated:
//   table NAME ROWS INDEXES     per table copied (NAME as in the new file)
//   query NAME kept|refused     per saved query (refused: the translator cannot run it)
//   not-copied REASON           per thing left out or changed on the way
//   note TEXT                   renamed names, the database check's changes
//   tables N / rows N / indexes N / queries N / result converted|converted; not a site
// Exit 0 when everything was copied, 3 when something was left out, 1 on failure (no new
// file is left), 2 on wrong usage. An existing NEW is refused unless --force.

#include <QFileInfo>

#include "app/cli/cli.h"
#include "database/jetconvert.h"
#include "shell/progress.h"

namespace {

int runConvertJet(const QStringList& args) {
    using namespace qx;
    const bool force = args.contains(QStringLiteral("--force"));
    QStringList rest = args;
    rest.removeAll(QStringLiteral("--force"));
    if (rest.size() != 2 || rest[0].startsWith(u'-') || rest[1].startsWith(u'-')) {
        cli::err(QStringLiteral("usage: quarrix-cli convert-jet OLD.mdb NEW.mdb [--force]"));
        return 2;
    }
    if (QFileInfo::exists(rest[1]) && !force) {
        cli::err(QStringLiteral("'%1' exists already (--force replaces it).").arg(rest[1]));
        return 1;
    }
    db::JetConvertOptions options;
    options.replace = force;
    const db::JetConversion c = db::convertJetFile(rest[0], rest[1], silentProgress(), options);
    if (!c.ok) {
        cli::err(c.error.isEmpty() ? QStringLiteral("The conversion was stopped.") : c.error);
        return 1;
    }
    for (const auto& t : c.tables)
        cli::out(QStringLiteral("table\t%1\t%2\t%3").arg(t.name).arg(t.rows).arg(t.indexes));
    int kept = 0;
    for (const auto& q : c.queries) {
        kept += q.kept ? 1 : 0;
        cli::out(QStringLiteral("query\t%1\t%2")
                     .arg(q.name,
                          q.kept && q.runs ? QStringLiteral("kept") : QStringLiteral("refused")));
    }
    for (const QString& s : c.leftOut) cli::out(QStringLiteral("not-copied\t") + s);
    for (const QString& s : c.notes) cli::out(QStringLiteral("note\t") + s);
    cli::out(QStringLiteral("tables\t%1").arg(c.tables.size()));
    cli::out(QStringLiteral("rows\t%1").arg(c.rowCount()));
    cli::out(QStringLiteral("indexes\t%1").arg(c.indexCount()));
    cli::out(QStringLiteral("queries\t%1").arg(kept));
    cli::out(QStringLiteral("result\t") +
             (c.site ? QStringLiteral("converted") : QStringLiteral("converted; not a site")));
    return c.leftOut.isEmpty() ? 0 : 3;
}

QX_CLI_COMMAND("convert-jet", "convert-jet OLD.mdb NEW.mdb [--force]",
               "convert a legacy Jet database into a new site database (tables, rows, indexes, "
               "saved queries; the database check when it holds XYZ or Context); exit 3 when "
               "something was left out",
               runConvertJet);

}  // namespace
