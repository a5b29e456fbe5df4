// Site-level timings on a demo site (default 10^6 shots, made once under /tmp):
// opening the database, "All Points" into the point set, the table catalogue, and making
// the demo itself. QX_BENCH_SHOTS changes the size; QX_BENCH_SITE names a folder
// holding the site to use.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>

#include "app/demosite.h"
#include "database/dbcheck.h"
#include "database/site.h"
#include "selection/plotcommands.h"
#include "selection/tablelists.h"
#include "shell/prompter.h"

using namespace qx;

namespace {

// qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so the count
// falls back to 10^6 in that case, as it does for zero or a negative value.
int shots() {
    const int n = qEnvironmentVariableIntValue("QX_BENCH_SHOTS");
    return n > 0 ? n : 1000000;
}

// The folder name carries the shot count, so each size keeps its own demo: 200000 gives
// /tmp/qx-bench-demo-200000/demo.mdb. The demo is made only when that file is missing, and a
// failure shows up later, when the benchmarks open the file.
QString demoSite() {
    // QX_BENCH_SITE names a folder holding a copy of the demo to work on instead.
    const QString given = qEnvironmentVariable("QX_BENCH_SITE");
    // The given folder is used as it stands, with no check that demo.mdb is there.
    if (!given.isEmpty()) return QDir(given).filePath(QStringLiteral("demo.mdb"));
    const QString dir = QStringLiteral("/tmp/qx-bench-demo-%1").arg(shots());
    const QString path = dir + QStringLiteral("/demo.mdb");
    if (!QFile::exists(path)) {
        app::DemoOptions opt;
        opt.shots = shots();
        app::DemoSummary s;
        QString error;
        app::makeDemoSite(dir, opt, &s, &error);
    }
    return path;
}

void BM_OpenDatabase(benchmark::State& state) {
    const QString path = demoSite();
    ScriptedPrompter prompts;
    // Installs the scripted prompter for this scope, so a question asked while opening gets a
    // scripted answer.
    PrompterGuard guard(&prompts);
    db::Site site;
    for (auto _ : state) {
        const db::OpenResult r = db::OpenDatabases(site, path, {});
        // Any other outcome marks the benchmark as errored, but the release and the next iteration
        // still run.
        if (r.outcome != db::OpenOutcome::Opened) state.SkipWithError("open failed");
        state.PauseTiming();
        // The release is untimed, and each iteration opens a site that was released.
        site.release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_AllPoints(benchmark::State& state) {
    const QString path = demoSite();
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    db::Site site;
    // Opened once, outside the timing; the outcome is not checked here.
    db::OpenDatabases(site, path, {});
    db::Database& db = site.db();
    for (auto _ : state) {
        // A fresh state for each iteration, so every run loads the whole set.
        CurrentPlotState st;
        const sel::PlotOutcome out = sel::RunQuickPlot(db, st, sel::QuickPlot::AllPoints);
        if (!out.ok) state.SkipWithError("plot failed");
        // These counters are overwritten on each pass, so they report the last iteration.
        state.counters["records"] = st.points.recordsLoaded;
        // The max with 1 keeps an empty set from dividing by zero; for example, 4.8e7 bytes over
        // 10^6 records gives 48.
        state.counters["bytes_per_point"] = double(st.points.memoryBytes()) /
                                            std::max<std::int32_t>(1, st.points.maxRecordCounter());
        state.PauseTiming();
        // The plot is closed untimed, so the next load starts with no plot open.
        sel::WorkbookStore(db, st).ClosePlot();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AllPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

// The check on opening a site that needs nothing: the demo plus twenty saved workbooks of
// 10^4 shots each (made once, in a copy of the demo).
void BM_CheckCleanSite(benchmark::State& state) {
    // The check works on a copy beside the demo, so the shared demo.mdb is left unchanged. The
    // copy is built only when missing, so later runs reuse it and its twenty workbooks.
    const QString path = demoSite() + QStringLiteral(".check.mdb");
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    if (!QFile::exists(path)) {
        QFile::copy(demoSite(), path);
        db::Database db;
        db.open(path);
        // Workbook i takes RecordCounter i*10000+1 to (i+1)*10000; for example, i = 3 gives 30001
        // to 40000, so the twenty blocks do not overlap.
        for (int i = 0; i < 20; ++i) {
            CurrentPlotState st;
            st.WorkbookName = QStringLiteral("saved%1").arg(i);
            st.origin = PlotOrigin::Opened;
            sel::WorkbookStore store(db, st);
            store.CreateWorkbook();
            // The data table name is set after CreateWorkbook and before ReadWorkbook, LoadSubset
            // and ClosePlot, in that order.
            st.WorkbookDataTable = sel::WorkbookStore::dataTable(st.WorkbookName);
            st.PlotQuery =
                QStringLiteral(
                    "Select xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix from xyz where "
                    "xyz.RecordCounter between %1 and %2")
                    .arg(i * 10000 + 1)
                    .arg((i + 1) * 10000);
            store.ReadWorkbook();
            store.LoadSubset(sel::WorkbookStore::AddSubset, QStringLiteral("s"));
            store.ClosePlot();  // kept: its standard indexes are built
        }
    }
    db::Database db;
    db.open(path);
    for (auto _ : state) {
        // A new check for each iteration, so no state carries over between examinations.
        db::DatabaseCheck check(db);
        const auto outcome = check.examine(silentProgress(), true);
        // Any outcome other than Clean marks the run as errored.
        if (outcome != db::CheckOutcome::Clean) state.SkipWithError("the demo needs repair");
    }
}
BENCHMARK(BM_CheckCleanSite)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Catalogue1000Tables(benchmark::State& state) {
    QTemporaryDir dir;
    db::Database db;
    db.create(dir.filePath("c.mdb"));
    // All 1000 CREATE TABLE statements run in one transaction, and none of this setup is timed.
    db.begin();
    for (int i = 0; i < 1000; ++i)
        db.execute(
            QStringLiteral(
                "CREATE TABLE [T%1] (Unit TEXT(15), ID TEXT(15), x DOUBLE, y DOUBLE, z DOUBLE, "
                "suffix SHORT)")
                .arg(i));
    db.commit();
    for (auto _ : state) {
        // A fresh cache each time, so refresh reads the full catalogue.
        sel::TableListCache cat;
        benchmark::DoNotOptimize(cat.refresh(db).dataTables.size());
    }
}
BENCHMARK(BM_Catalogue1000Tables)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MakeDemo(benchmark::State& state) {
    for (auto _ : state) {
        // The temporary folder is removed at the end of each iteration, inside the timing.
        QTemporaryDir dir;
        app::DemoOptions opt;
        // The shot count comes from the benchmark argument, 100000 as registered.
        opt.shots = static_cast<int>(state.range(0));
        app::DemoSummary s;
        QString error;
        app::makeDemoSite(dir.path(), opt, &s, &error);
    }
}
BENCHMARK(BM_MakeDemo)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    // Offscreen, as in the other benchmarks, set before the application object exists.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
