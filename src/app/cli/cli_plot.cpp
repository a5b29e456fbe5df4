// plot: runs a plot command headless and prints what it loaded.

#include "app/cli/cli.h"
#include "app/cli/plotword.h"
#include "database/site.h"
#include "selection/newplot.h"
#include "selection/plotcommands.h"
#include "selection/savedqueries.h"
#include "shell/prompter.h"

namespace qx::cli {

// Shared with the render command: opens SITE and loads PLOT into `state`.
bool loadPlotWord(db::Site& site, const QString& path, const QString& word, CurrentPlotState& state,
                  QString* error) {
    db::OpenHooks hooks;  // no settings file: the check is off, as for scripts
    const db::OpenResult r = db::OpenDatabases(site, path, hooks);
    if (r.outcome != db::OpenOutcome::Opened) {
        *error = r.message.isEmpty() ? QStringLiteral("cannot open ") + path : r.message;
        return false;
    }
    // Every branch below loads into `state` through this site's database.
    db::Database& db = site.db();
    sel::PlotOutcome out;
    // Keywords and prefixes are matched in lower case, so "Since:YEAR" works. The text after the
    // colon is taken from the original `word`, which keeps the case of conditions, query names and
    // table names.
    const QString w = word.toLower();
    if (w == u"all") {
        out = sel::RunQuickPlot(db, state, sel::QuickPlot::AllPoints);
    } else if (w == u"last-import") {
        out = sel::RunQuickPlot(db, state, sel::QuickPlot::LastImport);
    } else if (w == u"imaged") {
        out = sel::RunQuickPlot(db, state, sel::QuickPlot::AllImagedPoints);
    } else if (w.startsWith(QLatin1String("since:"))) {
        // Skips the 6 characters of "since:". Only the six listed periods are accepted.
        const QString n = w.mid(6);
        sel::SincePeriod p;
        if (n == u"1")
            p = sel::SincePeriod::Day1;
        else if (n == u"2")
            p = sel::SincePeriod::Days2;
        else if (n == u"3")
            p = sel::SincePeriod::Days3;
        else if (n == u"7")
            p = sel::SincePeriod::Week1;
        else if (n == u"14")
            p = sel::SincePeriod::Weeks2;
        else if (n == u"year")
            p = sel::SincePeriod::ThisYear;
        else {
            *error = QStringLiteral("since: takes 1, 2, 3, 7, 14 or year");
            return false;
        }
        // Records are selected by the date field the site names.
        out = sel::RecordedSince(db, state, site.DateField, p);
    } else if (w.startsWith(QLatin1String("where:"))) {
        // A new plot of the shots whose joined Context and XYZ rows meet the condition.
        sel::PlotRequest req;
        // "where:", "query:" and "table:" are each 6 characters long, and "plotfile:" is 9.
        req.sql = sel::conditionQuery(word.mid(6));
        req.keys = sel::conditionKeys(word.mid(6));
        req.origin = PlotOrigin::NewPlot;
        out = sel::PlotValuesPlot(db, state, req);
    } else if (w.startsWith(QLatin1String("query:"))) {
        out = sel::PlotSavedQuery(db, state, word.mid(6));
    } else if (w.startsWith(QLatin1String("plotfile:")) || w.startsWith(QLatin1String("table:"))) {
        const bool plotfile = w.startsWith(QLatin1String("plotfile:"));
        // The catalogue lookup returns an empty name when no such table exists.
        const QString table = db.catalogue().tableName(word.mid(plotfile ? 9 : 6));
        if (table.isEmpty()) {
            *error = QStringLiteral("no table \"%1\"").arg(word.mid(plotfile ? 9 : 6));
            return false;
        }
        // A plotfile is joined through a query as a new plot, while a table is plotted directly.
        if (plotfile)
            out =
                sel::PlotValuesPlot(db, state, {sel::joinQuery(table), table, PlotOrigin::NewPlot});
        else
            out = sel::PlotTableDirectly(db, state, table);
    } else {
        *error = QStringLiteral("unknown plot \"%1\"").arg(word);
        return false;
    }
    // Any failed plot is reported only as "nothing plotted".
    if (!out.ok) {
        *error = QStringLiteral("nothing plotted");
        return false;
    }
    return true;
}

// The search starts at index 1, so the site path is never taken as --keep. If --keep is absent,
// the function returns true with an empty name. If it has no non-blank value, it returns false.
// Otherwise it removes both items, so ["s.mdb", "all", "--keep", "W"] becomes ["s.mdb", "all"]
// with name "W". Only the first --keep is taken.
bool takeKeepOption(QStringList& args, QString* name) {
    name->clear();
    const qsizetype k = args.indexOf(QStringLiteral("--keep"), 1);
    // indexOf returns -1 when --keep is absent.
    if (k < 1) return true;
    if (k + 1 >= args.size() || args[k + 1].trimmed().isEmpty()) return false;
    *name = args[k + 1].trimmed();
    args.remove(k, 2);
    return true;
}

// The scripted prompter is installed for the length of this call, so prompts raised while keeping
// are recorded instead of shown. On failure, the text of the last prompt becomes the error
// message.
int keepPlotWord(db::Site& site, CurrentPlotState& state, const QString& name) {
    ScriptedPrompter quiet;
    PrompterGuard guard(&quiet);
    if (!sel::WorkbookStore(site.db(), state).KeepWorkbook(name)) {
        const auto& calls = quiet.calls();
        err(calls.empty() ? QStringLiteral("cannot keep the plot as ") + name : calls.back().text);
        return 1;
    }
    out(QStringLiteral("kept\t%1").arg(state.WorkbookName));
    return 0;
}

void finishPlotWord(db::Site& site, CurrentPlotState& state) {
    // The plot is closed with a callback that always answers false, and only while the site is
    // open. The site is released in either case.
    if (site.isOpen()) sel::WorkbookStore(site.db(), state).ClosePlot([] { return false; });
    site.release();
}

// Objects are the record counters from 1 to the maximum that are not excluded and have suffix 0.
// Each axis range prints with three decimals, and an empty range prints as 0.000 to 0.000.
void printPlotCounts(const CurrentPlotState& state) {
    const PointSet& ps = state.points;
    qint64 objects = 0;
    for (std::int32_t rc = 1; rc <= ps.maxRecordCounter(); ++rc)
        if (!ps.excluded(rc) && ps.suffix(rc) == 0) ++objects;
    out(QStringLiteral("records\t%1").arg(ps.recordsLoaded));
    out(QStringLiteral("objects\t%1").arg(objects));
    const char* names[] = {"x", "y", "z"};
    for (int a = 0; a < 3; ++a) {
        const Range& r = state.data.r[size_t(a)];
        out(QStringLiteral("%1\t%2\t%3")
                .arg(QLatin1String(names[a]))
                .arg(r.empty() ? 0.0 : r.lo, 0, 'f', 3)
                .arg(r.empty() ? 0.0 : r.hi, 0, 'f', 3));
    }
}

}  // namespace qx::cli

namespace {

int run(const QStringList& args) {
    using namespace qx;
    QStringList rest = args;
    QString keep;
    // Once --keep is taken out, exactly two arguments must remain: the site and the plot word.
    if (!cli::takeKeepOption(rest, &keep) || rest.size() != 2) {
        cli::err(QStringLiteral(
            "usage: quarrix-cli plot SITE.mdb "
            "all|last-import|imaged|since:N|where:CONDITION|query:NAME|plotfile:NAME|"
            "table:NAME [--keep NAME]"));
        return 2;
    }
    db::Site site;
    CurrentPlotState state;
    QString error;
    const bool ok = cli::loadPlotWord(site, rest[0], rest[1], state, &error);
    if (!ok) {
        cli::err(error);
        return 1;
    }
    cli::printPlotCounts(state);
    // A plot is kept only after it loaded, and the exit code then comes from keeping it.
    const int code = keep.isEmpty() ? 0 : cli::keepPlotWord(site, state, keep);
    // Runs whether or not keeping succeeded.
    cli::finishPlotWord(site, state);
    return code;
}

}  // namespace

// Registers "plot" with its synopsis and help text.
QX_CLI_COMMAND(
    "plot",
    "plot SITE.mdb all|last-import|imaged|since:N|where:CONDITION|query:NAME|plotfile:NAME|"
    "table:NAME [--keep NAME]",
    "Run a plot command (N: 1, 2, 3, 7, 14 days or year; CONDITION: Jet SQL on the "
    "joined Context and XYZ rows; NAME: a saved query, a plotfile or a table plotted directly) "
    "and print records loaded, objects and the data extents; "
    "the site is left unchanged unless --keep keeps the plot as the workbook NAME",
    run);
