// demo: writes a demonstration site.

#include "app/cli/cli.h"
#include "app/demosite.h"

namespace {

int run(const QStringList& args) {
    using namespace qx;
    app::DemoOptions opt;
    QString dir;
    // Arguments are read in any order. The first one not starting with "-" becomes DIR, and any
    // later one like it is rejected as a bad argument.
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        bool ok = true;
        // --shots needs a following value that parses as an integer above zero, so "--shots 0" or
        // "--shots abc" ends with exit code 2. A flag given last, with no value after it, falls to
        // the bad-argument branch.
        if (a == u"--shots" && i + 1 < args.size()) {
            opt.shots = args[++i].toInt(&ok);
            ok = ok && opt.shots > 0;
        } else if (a == u"--seed" && i + 1 < args.size()) {
            // --seed takes any value that toULongLong accepts; an unparsable seed sets ok to
            // false.
            opt.seed = args[++i].toULongLong(&ok);
        } else if (!a.startsWith(u'-') && dir.isEmpty()) {
            dir = a;
        } else {
            ok = false;
        }
        if (!ok) {
            cli::err(QStringLiteral("quarrix-cli demo: bad argument \"%1\"").arg(a));
            // Exit code 2 marks a usage error, and 1 is kept for a failure of makeDemoSite.
            return 2;
        }
    }
    if (dir.isEmpty()) {
        cli::err(QStringLiteral("usage: quarrix-cli demo DIR [--shots N] [--seed S]"));
        return 2;
    }
    app::DemoSummary s;
    QString error;
    if (!app::makeDemoSite(dir, opt, &s, &error)) {
        cli::err(error);
        return 1;
    }
    cli::out(QStringLiteral("%1\t%2 shots\t%3 objects\t%4 units")
                 .arg(s.databasePath)
                 .arg(s.shots)
                 .arg(s.objects)
                 .arg(s.units));
    return 0;
}

}  // namespace

QX_CLI_COMMAND("demo", "demo DIR [--shots N] [--seed S]",
               "Write DIR/demo.mdb and DIR/demo.ini, a demonstration site made from a fixed seed "
               "(default 50000 shots)",
               run);
