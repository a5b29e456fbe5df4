// find: the shots whose unit, ID and coordinates match patterns written position by
// position, as the "Find On Partial" boxes take them; "?" marks an unknown position.

#include "app/cli/cli.h"
#include "database/engine.h"
#include "records/finding.h"

namespace {

const char* kUsage =
    "usage: quarrix-cli find SITE.mdb UNITPATTERN IDPATTERN [--x PATTERN] [--y PATTERN] "
    "[--z PATTERN]";

// A null coordinate becomes an empty column rather than zero.
QString numberText(const QVariant& v) {
    return v.isNull() ? QString() : qx::db::jetNumberText(v.toDouble());
}

int run(const QStringList& args) {
    using namespace qx;
    QStringList positional;
    QString coords[3];
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // c is 0, 1 or 2 for --x, --y and --z, and -1 for any other argument. Repeating a
        // coordinate option keeps the last pattern.
        const int c = a == u"--x" ? 0 : a == u"--y" ? 1 : a == u"--z" ? 2 : -1;
        if (c >= 0 && i + 1 < args.size())
            coords[c] = args[++i];
        else if (c < 0 && (!a.startsWith(u"--") || a.size() == 2))
            positional << a;
        else {
            cli::err(QString::fromLatin1(kUsage));
            return 2;
        }
    }
    if (positional.size() != 3) {
        cli::err(QString::fromLatin1(kUsage));
        return 2;
    }
    db::Database site;
    if (!site.open(positional[0], true)) {
        cli::err(site.lastError().description);
        return 1;
    }
    // The site's key widths limit the patterns: a unit pattern with more positions than UnitWidth
    // is refused with exit code 2.
    const db::KeyWidths keys = db::readKeyWidths(site);
    rec::PartialFind f;
    if (!rec::unitBoxes(positional[1], keys.UnitWidth, &f.unit)) {
        cli::err(
            QStringLiteral("The unit pattern has more than %1 positions.").arg(keys.UnitWidth));
        return 2;
    }
    if (!rec::idBoxes(positional[2], keys.IDWidth, &f.id)) {
        cli::err(QStringLiteral("The ID pattern has more than %1 positions.").arg(keys.IDWidth));
        return 2;
    }
    QStringList* boxes[3] = {&f.x, &f.y, &f.z};
    // An empty coordinate pattern is still turned into boxes; per the help text, an empty pattern
    // matches any value.
    for (int c = 0; c < 3; ++c)
        if (!rec::coordinateBoxes(coords[c], boxes[c])) {
            cli::err(
                QStringLiteral("A coordinate pattern has at most three positions on each "
                               "side of \".\"."));
            return 2;
        }
    qint64 found = 0;
    QString error;
    const bool ok = rec::findPartial(
        site, f,
        [&](const db::ShotRow& r) {
            // Each matching shot prints one tab-separated line. The callback returns true for
            // every shot and so never ends the search early.
            ++found;
            cli::out(r.unit + u'\t' + r.id.trimmed() + u'\t' + QString::number(r.suffix) + u'\t' +
                     numberText(r.x) + u'\t' + numberText(r.y) + u'\t' + numberText(r.z));
            return true;
        },
        &error);
    if (!ok) {
        cli::err(error);
        return 1;
    }
    // No match is not an error: the message goes to stderr and the exit code stays 0.
    if (found == 0) cli::err(rec::kNoMatchingObjects);
    return 0;
}

}  // namespace

QX_CLI_COMMAND("find",
               "find SITE.mdb UNITPATTERN IDPATTERN [--x PATTERN] [--y PATTERN] [--z PATTERN]",
               "list the shots (Unit, ID, Suffix, X, Y, Z) of partly known objects: patterns "
               "position by position, \"?\" for an unknown one, the ID right-aligned, a "
               "coordinate aligned on its \".\" (123.456); an empty pattern matches any",
               run);
