// Workbooks, plotfiles and saved queries on a 10^6-shot site: opening and renaming a saved
// workbook of every shot, adding 10^4 highlighted objects to a plotfile, and plotting a
// saved query of about half the shots.
//
// The demo site is made once in a temporary folder, or QX_BENCH_SITE names a folder that
// holds demo.mdb; the benchmarks run on a copy of it.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/engine.h"
#include "demosite_copy.h"
#include "selection/plotcommands.h"
#include "selection/plotfileedit.h"
#include "selection/savedqueries.h"
#include "selection/workbook.h"
#include "selection/workbookcommands.h"
#include "shell/prompter.h"

namespace {

using namespace qx;

struct Site : qxbench::DemoCopy {
    QString workbook = QStringLiteral("everything");

    Site() {
        // A saved workbook of every shot.
        CurrentPlotState st;
        if (!sel::RunQuickPlot(db, st, sel::QuickPlot::AllPoints).ok ||
            !sel::WorkbookStore(db, st).KeepWorkbook(workbook))
            qFatal("cannot save the workbook");
        sel::WorkbookStore(db, st).ClosePlot();
        // About half the shots: the upper levels (1 and 2A).
        if (!sel::storeQuery(db, QStringLiteral("half"),
                             QStringLiteral("SELECT *\r\nFROM [context]\r\nWHERE context.level "
                                            "< '2B'")))
            qFatal("cannot save the query");
    }
};

Site& site() {
    static Site s;
    return s;
}

void BM_OpenSavedWorkbook(benchmark::State& state) {
    Site& s = site();
    qint64 n = 0;
    for (auto _ : state) {
        CurrentPlotState st;
        st.WorkbookName = s.workbook;
        st.origin = PlotOrigin::Opened;
        if (!sel::WorkbookStore(s.db, st).ReadWorkbook()) state.SkipWithError("not read");
        n = st.points.recordsLoaded;
    }
    state.counters["shots"] = double(n);
}
BENCHMARK(BM_OpenSavedWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RenameSavedWorkbook(benchmark::State& state) {
    Site& s = site();
    CurrentPlotState st;
    sel::WorkbookCommands wc(s.db, st);
    for (auto _ : state) {
        const QString to = s.workbook == u"everything" ? QStringLiteral("all shots")
                                                       : QStringLiteral("everything");
        if (!wc.renameWorkbook(s.workbook, to)) state.SkipWithError("not renamed");
        s.workbook = to;
    }
}
BENCHMARK(BM_RenameSavedWorkbook)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_AddHighlightedObjects(benchmark::State& state) {
    Site& s = site();
    CurrentPlotState st;
    st.WorkbookName = s.workbook;
    st.origin = PlotOrigin::Opened;
    if (!sel::WorkbookStore(s.db, st).ReadWorkbook()) {
        state.SkipWithError("not read");
        return;
    }
    // The first shots of 10^4 objects spread over the plot are highlighted.
    PointSet& ps = st.points;
    std::int32_t step = std::max<std::int32_t>(1, ps.maxRecordCounter() / 25000), picked = 0;
    for (std::int32_t rc = 1; rc <= ps.maxRecordCounter() && picked < 10000; rc += step)
        if (!ps.excluded(rc) && ps.suffix(rc) == 0) {
            ps.setColour(rc, 255);
            ++picked;
        }
    sel::PlotfileEditor ed(s.db, 15, 15);
    qint64 added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        s.db.catalogue().refresh();
        if (s.db.catalogue().tableExists("picked")) s.db.catalogue().deleteTable("picked");
        db::CreatePlotfileTable(s.db, QStringLiteral("picked"), {15, 15});
        state.ResumeTiming();
        added =
            ed.addHighlighted(QStringLiteral("picked"), st, st.WorkbookDataTable, 255, false).added;
    }
    state.counters["objects"] = double(added);
}
BENCHMARK(BM_AddHighlightedObjects)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlotSavedQuery(benchmark::State& state) {
    Site& s = site();
    qint64 rows = 0;
    for (auto _ : state) {
        CurrentPlotState st;
        const sel::PlotOutcome out = sel::PlotSavedQuery(s.db, st, QStringLiteral("half"));
        rows = out.rows;
        state.PauseTiming();
        sel::WorkbookStore(s.db, st).ClosePlot();
        state.ResumeTiming();
    }
    state.counters["shots"] = double(rows);
}
BENCHMARK(BM_PlotSavedQuery)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
