// New plot selection on a 10^6-shot site: listing a field's distinct values (the first time
// including the index it makes) and plotting a criterion on an indexed Context field.
//
// The demo site is made once in a temporary folder, or QX_BENCH_SITE names a folder that
// holds demo.mdb; the benchmarks run on a copy of it.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "database/coretables.h"
#include "database/engine.h"
#include "demosite_copy.h"
#include "selection/newplot.h"
#include "selection/plotcommands.h"
#include "selection/workbook.h"
#include "shell/prompter.h"

namespace {

using namespace qx;

using Site = qxbench::DemoCopy;

Site& site() {
    static Site s;
    return s;
}

void dropFieldIndex(db::Database& db, const QString& table, const QString& field) {
    for (const db::IndexDef& i : db.catalogue().indexes(table))
        if (i.name.compare(field, Qt::CaseInsensitive) == 0)
            db.catalogue().deleteIndex(table, i.name);
    db.catalogue().refresh();
}

// The first listing of an unindexed field: the index is made, then the values are read.
void BM_ListValuesMakingTheIndex(benchmark::State& state) {
    db::Database& db = site().db;
    const auto f = sel::resolveField(db, "[Context].[CODE]");
    std::size_t n = 0;
    for (auto _ : state) {
        state.PauseTiming();
        dropFieldIndex(db, f->table, f->field);
        state.ResumeTiming();
        n = std::size_t(sel::ListFieldValues(db, *f).size());
    }
    state.counters["values"] = double(n);
}
BENCHMARK(BM_ListValuesMakingTheIndex)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ListValues(benchmark::State& state, const char* field) {
    db::Database& db = site().db;
    const auto f = sel::resolveField(db, field);
    if (!f) {
        state.SkipWithError("no such field");
        return;
    }
    sel::EnsureFieldIndex(db, f->table, f->field);
    std::size_t n = 0;
    for (auto _ : state) n = std::size_t(sel::ListFieldValues(db, *f).size());
    state.counters["values"] = double(n);
}
BENCHMARK_CAPTURE(BM_ListValues, level, "[Context].[LEVEL]")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_ListValues, id, "[Context].[ID]")->Unit(benchmark::kMillisecond);

// Build the statement and plot it through the workbook layer (new workbook, subset insert,
// point loading), then drop the plot.
void BM_PlotCriterion(benchmark::State& state, const char* field, const char* value) {
    db::Database& db = site().db;
    const auto f = sel::resolveField(db, field);
    sel::EnsureFieldIndex(db, f->table, f->field);
    sel::Criteria c;
    c[0].fieldText = field;
    for (const sel::ListValue& v : sel::ListFieldValues(db, *f))
        if (v.text == QLatin1String(value)) c[0].values.push_back(v);
    qint64 rows = 0;
    for (auto _ : state) {
        const sel::NewPlotQuery q = sel::BuildNewPlotSql(db, c);
        CurrentPlotState st;
        sel::PlotRequest req;
        req.sql = q.sql;
        const sel::PlotOutcome out = sel::PlotValuesPlot(db, st, req);
        rows = out.rows;
        state.PauseTiming();
        sel::WorkbookStore(db, st).ClosePlot([] { return false; });
        state.ResumeTiming();
    }
    state.counters["shots"] = double(rows);
}
BENCHMARK_CAPTURE(BM_PlotCriterion, level_2A, "[Context].[LEVEL]", "2A")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_PlotCriterion, code_lithic, "[Context].[CODE]", "LITHIC")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
