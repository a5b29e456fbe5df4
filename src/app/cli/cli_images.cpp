// images: the artifact image folder of a site. "update" brings ArtifactImages and the
// thumbnails in line with the pictures on disk; "resume" makes the thumbnails an update
// left unmade, skipping the picture whose decoding stopped it.

#include "app/cli/cli.h"
#include "database/site.h"
#include "images/folderupdate.h"
#include "images/imagestore.h"

namespace {

const char* kUsage = "usage: quarrix-cli images SITE.mdb update|resume";

int run(const QStringList& args) {
    using namespace qx;
    QString sitePath, action;
    // The command takes no options, so any argument starting with "-" is a usage error. The first
    // other argument is the site and the second the action; a third is refused.
    for (const QString& a : args) {
        if (a.startsWith(u'-')) {
            cli::err(QString::fromLatin1(kUsage));
            return 2;
        }
        if (sitePath.isEmpty())
            sitePath = a;
        else if (action.isEmpty())
            action = a.toLower();
        else {
            cli::err(QString::fromLatin1(kUsage));
            return 2;
        }
    }
    if (sitePath.isEmpty() || (action != u"update" && action != u"resume")) {
        cli::err(QString::fromLatin1(kUsage));
        return 2;
    }
    db::Site site;
    const db::OpenResult o = db::OpenDatabases(site, sitePath, db::OpenHooks{});
    // Any outcome other than Opened fails, with a fallback message when none was given.
    if (o.outcome != db::OpenOutcome::Opened) {
        cli::err(o.message.isEmpty() ? QStringLiteral("cannot open ") + sitePath : o.message);
        return 1;
    }
    const img::ImageFolders folders = img::ImageFolders::fromSite(site);
    // Both actions use the site's ID width and run with no progress shown.
    const img::FolderUpdateResult r =
        action == u"update"
            ? img::updateArtifactFolder(site.db(), folders, site.keys.IDWidth, silentProgress())
            : img::resumeArtifactFolder(site.db(), folders, site.keys.IDWidth, silentProgress());
    // The site is released before the results are reported.
    site.release();
    if (!r.ok) {
        cli::err(r.message);
        return 1;
    }
    // Only an update adds or removes rows, so only it prints those counts.
    if (action == u"update") {
        cli::out(QStringLiteral("added\t%1").arg(r.added));
        cli::out(QStringLiteral("removed\t%1").arg(r.removed));
    }
    cli::out(QStringLiteral("thumbnails\t%1").arg(r.thumbnails));
    for (const QString& p : r.unreadable) cli::err(QStringLiteral("unreadable: ") + p);
    // Pictures that could not be read are named on stderr, and they give exit code 3 even though
    // everything else was done.
    return r.unreadable.isEmpty() ? 0 : 3;
}

}  // namespace

QX_CLI_COMMAND("images", "images SITE.mdb update|resume",
               "Bring ArtifactImages and the thumbnails in line with the artifact image folder "
               "(update), or make the thumbnails an interrupted update left (resume); prints "
               "added, removed and thumbnails counts",
               run);
