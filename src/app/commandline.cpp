/*
 * Parses the desktop program's arguments into a CommandLine in one pass, and supplies the
 * program's usage text. Options may appear in any order. The first problem stops the scan, sets
 * error and returns the fields read so far.
 */
#include "app/commandline.h"

namespace qx {

// For example, {"--ini", "a.ini", "site.mdb"} gives iniFile "a.ini" and database "site.mdb". A
// second bare word, or an unknown dash word such as "-x", sets error instead.
CommandLine parseCommandLine(const QStringList& args) {
    CommandLine c;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            c.help = true;
        } else if (a == QLatin1String("--version")) {
            c.version = true;
        } else if (a == QLatin1String("--ini") || a == QLatin1String("--screenshot")) {
            if (i + 1 >= args.size()) {
                c.error = QStringLiteral("%1 needs a file name").arg(a);
                return c;
            }
            (a == QLatin1String("--ini") ? c.iniFile : c.screenshot) = args[++i];
        } else if (a == QLatin1String("--action")) {
            if (i + 1 >= args.size()) {
                c.error = QStringLiteral("--action needs a menu item");
                return c;
            }
            // --action may be repeated, and each item is appended in order.
            c.actions << args[++i];
        } else if (a.startsWith(QLatin1String("--ini="))) {
            // mid(6) skips the six characters of "--ini=", so "--ini=my.ini" gives "my.ini". The
            // exact "--ini" case is tested earlier, so the two forms never overlap.
            c.iniFile = a.mid(6);
        } else if (a.startsWith(QLatin1Char('-')) && a != QLatin1String("-")) {
            c.error = QStringLiteral("unknown option %1").arg(a);
            return c;
        } else if (c.database.isEmpty()) {
            c.database = a;
        } else {
            c.error = QStringLiteral("only one database can be opened");
            return c;
        }
    }
    return c;
}

QString usageText() {
    return QStringLiteral(
        "Usage: quarrix [--ini FILE] [SITE.mdb]\n"
        "\n"
        "Quarrix records, plots and analyses the total-station shots of an excavation.\n"
        "Opens SITE.mdb when given, else the database used last.\n"
        "\n"
        "  --ini FILE   use FILE as the program settings file instead of\n"
        "               quarrix.ini in the user's configuration folder\n"
        "               (the environment variable QUARRIX_INI does the same)\n"
        "  --help       show this text\n"
        "  --version    show the version\n");
}

}  // namespace qx
