// labels: prints field labels or final labels of a site to a PDF file, through the same
// printing code as the label windows.

#include <QFileInfo>
#include <QPdfWriter>

#include "app/cli/cli.h"
#include "database/checkdigit.h"
#include "database/coretables.h"
#include "database/site.h"
#include "labels/fieldlabels.h"
#include "labels/finallabels.h"
#include "labels/render.h"
#include "labels/stocks.h"
#include "shell/ini.h"

namespace {

using namespace qx;

// Two command forms: field labels (a unit, a first number and a page count) or final labels (a
// design name and a comma-separated object list). The stock and the output file apply to both.
const char* kUsage =
    "usage: quarrix-cli labels SITE.mdb --field UNIT --start N [--pages P] [--stock ID] "
    "--out FILE.pdf\n"
    "       quarrix-cli labels SITE.mdb --design NAME --objects UNIT-ID[,UNIT-ID...] "
    "[--start-position K] [--stock ID] --out FILE.pdf";

// Prints the reason, when there is one, before the usage text. Every command-line mistake returns
// 2, while failures after parsing return 1.
int usageError(const QString& why) {
    if (!why.isEmpty()) cli::err(QStringLiteral("quarrix-cli labels: ") + why);
    cli::err(QString::fromLatin1(kUsage));
    return 2;
}

// Trims and parses the text, then rejects anything that is not an integer or lies outside [min,
// max], both ends included. On failure `*out` is left as it was. For example, "--pages 0" fails
// against min 1 and the run stops with "bad value".
bool wholeNumber(const QString& s, long long min, long long max, long long* out) {
    bool ok = false;
    const long long v = s.trimmed().toLongLong(&ok);
    if (!ok || v < min || v > max) return false;
    *out = v;
    return true;
}

// Uses the trimmed SiteName from the [general] section of the site's settings file. A blank or
// whitespace-only name falls back to the database name.
QString siteTitle(db::Site& site) {
    const QString name = iniValue(site.paths.DatabaseINIFile, QStringLiteral("[general]"),
                                  QStringLiteral("SiteName"));
    return name.trimmed().isEmpty() ? site.paths.DatabaseName : name.trimmed();
}

int run(const QStringList& args) {
    // args[0] is the site database, and options are read from index 1 on.
    if (args.isEmpty()) return usageError({});
    QString unit, design, objects, out;
    // start = -1 marks a missing --start, since --start itself accepts 0 upward. stockId = 0 means
    // no --stock was given. position is 1-based, like --start-position.
    long long start = -1, pages = 1, stockId = 0, position = 1;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Every option takes a value, so a trailing option name on its own, such as "... --out",
        // is rejected here. When an option is repeated, the later value wins.
        if (i + 1 >= args.size()) return usageError(QStringLiteral("\"%1\" needs a value").arg(a));
        const QString v = args[++i];
        bool ok = true;
        if (a == u"--field")
            unit = v;
        else if (a == u"--start")
            ok = wholeNumber(v, 0, 999999999, &start);
        else if (a == u"--pages")
            ok = wholeNumber(v, 1, 100, &pages);
        else if (a == u"--stock")
            ok = wholeNumber(v, 1, 2147483647, &stockId);
        else if (a == u"--design")
            design = v;
        else if (a == u"--objects")
            objects = v;
        else if (a == u"--start-position")
            ok = wholeNumber(v, 1, 100000, &position);
        else if (a == u"--out")
            out = v;
        else
            return usageError(QStringLiteral("unknown option \"%1\"").arg(a));
        // Only the numeric options can set ok to false.
        if (!ok) return usageError(QStringLiteral("bad value \"%1\" for %2").arg(v, a));
    }
    // --field chooses field mode. The next test rejects giving both or neither of --field and
    // --design: `field == !design.isEmpty()` is true in exactly those two cases. It also rejects
    // field mode without --start and final mode without --objects.
    const bool field = !unit.isEmpty();
    if (out.isEmpty() || field == !design.isEmpty() || (field && start < 0) ||
        (!field && objects.isEmpty()))
        return usageError({});
    // The extension test ignores case, so "OUT.PDF" is accepted.
    if (!out.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        return usageError(QStringLiteral("--out must name a .pdf file"));

    db::Site site;
    const db::OpenResult opened = db::OpenDatabases(site, args[0], db::OpenHooks{});
    if (opened.outcome != db::OpenOutcome::Opened) {
        cli::err(opened.message.isEmpty() ? QStringLiteral("cannot open ") + args[0]
                                          : opened.message);
        return 1;
    }

    labels::StockCatalogue catalogue;
    const QString catalogPath = labels::StockCatalogue::readPath();
    // An existing catalogue file is opened as it is. Only when the file is absent is the editable
    // catalogue opened or created.
    const bool haveCatalogue = QFileInfo::exists(catalogPath) ? catalogue.open(catalogPath)
                                                              : catalogue.openOrCreateEditable();
    if (!haveCatalogue) {
        cli::err(catalogue.error());
        return 1;
    }
    // An explicit --stock is looked up by ID. Otherwise the first stock of the catalogue is used,
    // and an empty catalogue leaves no stock.
    std::optional<labels::Stock> stock;
    if (stockId > 0) {
        stock = catalogue.stock(int(stockId));
    } else {
        const QVector<labels::Stock> all = catalogue.allStocks();
        if (!all.isEmpty()) stock = all.first();
    }
    if (!stock) {
        cli::err(stockId > 0
                     ? QStringLiteral("There is no label stock with ID %1.").arg(stockId)
                     : QStringLiteral("You must define sheet labels before printing field labels"));
        return 1;
    }

    labels::PrintResult r;
    if (field) {
        labels::FieldLabelJob job;
        job.unit = unit;
        job.start = start;
        job.pages = int(pages);
        job.siteName = siteTitle(site);
        job.stock = *stock;
        // The job is validated before the PDF writer is constructed, so a rejected job returns
        // before any writer exists.
        const QString problem = labels::checkFieldLabelJob(job);
        if (!problem.isEmpty()) {
            cli::err(problem);
            return 1;
        }
        QPdfWriter pdf(out);
        labels::setUpPdf(pdf, *stock, QStringLiteral("Field labels"));
        r = labels::printFieldLabels(site.db(), &pdf, job);
    } else {
        labels::FinalSheetJob job;
        job.stock = *stock;
        // The command line counts positions from 1 and the job from 0, so K = 1 becomes 0.
        job.startPosition = int(position) - 1;
        job.siteName = siteTitle(site);
        const QStringList names = labels::sheetDesignNames(site.paths.DatabaseINIFile);
        QString chosen;
        // The design is matched without regard to case but stored with its defined spelling. If
        // two names differ only in case, the last one listed wins.
        for (const QString& n : names)
            if (n.compare(design, Qt::CaseInsensitive) == 0) chosen = n;
        if (chosen.isEmpty()) {
            cli::err(QStringLiteral("The label \"") + design +
                     QStringLiteral("\" is not defined."));
            return 1;
        }
        // Empty items are skipped, so "A-1,,B-2" gives two objects. The first bad object ends the
        // whole run before any PDF writer exists.
        for (const QString& code : objects.split(u',', Qt::SkipEmptyParts)) {
            labels::FinalLabel l;
            if (!labels::splitObjectCode(code, &l.unit, &l.id)) {
                cli::err(QStringLiteral("\"") + code.trimmed() +
                         QStringLiteral("\": Input as Unit-ID"));
                return 1;
            }
            const db::CheckedId checked = db::VerifyCheckDigit(l.unit, l.id);
            if (!checked.valid) {
                cli::err(QStringLiteral("Parity Error -- ") + l.unit + u'-' + l.id);
                return 1;
            }
            // idTooLong is tested first, so an ID wider than IDWidth is rejected without running
            // the query. Otherwise the check-verified ID is justified to IDWidth and must match at
            // least one Context row of that unit.
            const bool known =
                !db::idTooLong(checked.id, site.keys.IDWidth) &&
                site.db()
                        .scalar(QStringLiteral(
                                    "SELECT COUNT(*) FROM Context WHERE Unit = ? AND ID = ?"),
                                {l.unit, db::JustifyID(checked.id, site.keys.IDWidth)})
                        .toLongLong() > 0;
            if (!known) {
                cli::err(l.unit + u'-' + l.id +
                         QStringLiteral(": Error -- Artifact not found in Database"));
                return 1;
            }
            // Every label of the run uses the same chosen design.
            l.content = chosen;
            job.labels << l;
        }
        const QString problem = labels::checkFinalSheetJob(site, job);
        if (!problem.isEmpty()) {
            cli::err(problem);
            return 1;
        }
        QPdfWriter pdf(out);
        labels::setUpPdf(pdf, *stock, QStringLiteral("Labels"));
        r = labels::printFinalLabels(site, &pdf, job);
    }
    // Notes go to stderr whether or not printing succeeded, and they come before any error.
    for (const QString& n : r.notes) cli::err(n);
    if (!r.ok) {
        cli::err(r.error);
        return 1;
    }
    // On success, stdout gets tab-separated label and page counts, and the command exits with 0.
    cli::out(QStringLiteral("labels\t%1").arg(r.labels));
    cli::out(QStringLiteral("pages\t%1").arg(r.pages));
    return 0;
}

}  // namespace

QX_CLI_COMMAND("labels",
               "labels SITE.mdb (--field UNIT --start N [--pages P] | --design NAME --objects "
               "UNIT-ID[,UNIT-ID...] [--start-position K]) [--stock ID] --out FILE.pdf",
               "prints field labels or final labels to a PDF file", run);
