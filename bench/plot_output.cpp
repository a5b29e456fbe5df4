// 10^6 shots in a workbook plot: opening the data grid (its table built by the join, the
// row order read, the first page shown), sorting it by a field, saving the plot as PDF,
// and shifting every shot and writing them into XYZ in one transaction, or taking them back.
#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <random>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/transaction.h"
#include "plot/controller.h"
#include "plot/datagrid.h"
#include "plot/plotoutput.h"
#include "plot/shiftrotate.h"
#include "shell/ini.h"

namespace {

using namespace qx;
using namespace qx::plot;

// The number of shots. recordCounter runs from 1 to kShots, and the point set is sized to match.
constexpr int kShots = 1000000;

// One pass fills WBdata_bench, XYZ, Context and the in-memory point set together, so they agree
// row for row. It is followed by the indexes, the subset, the workbook names and the grid-field
// INI.
struct Site {
    QTemporaryDir dir;
    db::Database db;
    CurrentPlotState st;
    QString ini;
    Site() {
        db.create(dir.filePath("bench.mdb"));
        db::CreateSiteTables(db, {});
        auto& c = db.catalogue();
        c.addField("Context", db::FieldDef::text("CODE", 10));
        c.createTable("WBdata_bench", {db::FieldDef::text("Unit", 15), db::FieldDef::text("ID", 15),
                                       db::FieldDef::number("Suffix", db::TypeInteger),
                                       db::FieldDef::number("X", db::TypeDouble),
                                       db::FieldDef::number("Y", db::TypeDouble),
                                       db::FieldDef::number("Z", db::TypeDouble),
                                       db::FieldDef::number("recordCounter", db::TypeLong),
                                       db::FieldDef::number("Subset Number", db::TypeInteger)});
        // The fixed seed makes every run build the same site.
        std::mt19937 rng(11);
        std::uniform_real_distribution<double> ux(0, 40), uy(0, 30), jitter(-0.05, 0.05);
        std::uniform_int_distribution<int> shots(1, 5), codes(0, 49);
        // redim must come before setRow, which writes row rc.
        st.points.redim(kShots);
        {
            db::Transaction tx(db);
            db::Statement data = db.prepare(
                "INSERT INTO \"WBdata_bench\"(\"Unit\",\"ID\",\"Suffix\",\"X\",\"Y\",\"Z\","
                "\"recordCounter\",\"Subset Number\") VALUES(?,?,?,?,?,100,?,1)");
            db::Statement xyz = db.prepare(
                "INSERT INTO \"XYZ\"(\"Unit\",\"ID\",\"Suffix\",\"X\",\"Y\",\"Z\") "
                "VALUES(?,?,?,?,?,100)");
            db::Statement ctx =
                db.prepare("INSERT INTO \"Context\"(\"Unit\",\"ID\",\"CODE\") VALUES(?,?,?)");
            int id = 0;
            // rc is advanced only by the inner loop. k is clipped so the total is exactly kShots.
            // For example, at rc = 999,998 with a draw of 5, k = min(5, 3) = 3 and rc ends at
            // 1,000,001.
            for (int rc = 1; rc <= kShots;) {
                const int k = std::min(shots(rng), kShots - rc + 1);
                const double x = ux(rng), y = uy(rng);
                const QString unit = QStringLiteral("U%1").arg(id % 80),
                              sid = db::JustifyID(QString::number(id), 15);
                // Each object gets one Context row, with CODE drawn from code0 to code49.
                ctx.bindAll({unit, sid, QStringLiteral("code%1").arg(codes(rng))});
                ctx.exec();
                ctx.reset();
                for (int j = 0; j < k; ++j, ++rc) {
                    // Shot 0 sits exactly at (x, y). Shot j is offset by j times a jitter in
                    // ±0.05.
                    const double px = x + j * jitter(rng), py = y + j * jitter(rng);
                    data.bindAll({unit, sid, j, px, py, rc});
                    data.exec();
                    data.reset();
                    xyz.bindAll({unit, sid, j, px, py});
                    xyz.exec();
                    xyz.reset();
                    // The point row rc carries the same X, Y, Z 100 and Suffix j as the rows just
                    // inserted, matching recordCounter rc.
                    st.points.setRow(rc, px, py, 100, j, 65535, true);
                }
                ++id;
            }
            tx.commit();
        }
        // Indexes are built only after the bulk inserts are committed.
        for (const char* t : {"WBdata_bench", "Context", "XYZ"}) db::EnsureIndexes(db, t);
        // A single subset "all" spans records 1 to kShots.
        st.subsets = {{"all", 1, -1, 1, kShots, true, false, {}}};
        st.finishSubset(0);
        st.WorkbookName = "bench";
        st.WorkbookDataTable = "WBdata_bench";
        ini = dir.filePath("bench.ini");
        // The [gridfields] entry lists Context.CODE as a grid field. The grids below are opened
        // with {"context"}.
        WriteINI(ini, "[gridfields]", {{"Context", "CODE", {}}});
    }
};

// The static site is built on first use and shared. Later benchmarks see any changes that earlier
// ones leave in st and in the database.
Site& site() {
    static Site s;
    return s;
}

// A new grid is opened on every pass, so the timing covers building its table and showing the
// first page. value(0, 3) is read so that page is really produced.
void BM_GridOpen(benchmark::State& state) {
    Site& s = site();
    for (auto _ : state) {
        DataGrid g(s.db, s.st, s.ini, {"context"});
        g.open();
        benchmark::DoNotOptimize(g.model()->value(0, 3));
        state.counters["rows"] = g.model()->rowCount();
    }
}
BENCHMARK(BM_GridOpen)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_GridSortByField(benchmark::State& state) {
    Site& s = site();
    // The grid is opened once. Only the sorts are timed.
    DataGrid g(s.db, s.st, s.ini, {"context"});
    g.open();
    bool down = false;
    for (auto _ : state) {
        // down toggles before use, so the first pass sorts with true and later passes alternate.
        g.sort(3, down = !down);
        benchmark::DoNotOptimize(g.model()->value(0, 3));
    }
}
BENCHMARK(BM_GridSortByField)->Unit(benchmark::kMillisecond)->Iterations(2);

// The controller is sized and shown once. Each pass overwrites the same PDF, and the MB counter
// comes from the last file written.
void BM_SavePdf(benchmark::State& state) {
    Site& s = site();
    PlotController c(s.st);
    c.setClientSize({1920, 1080});
    c.showPlot();
    c.setTitle("Bench plan");
    const QString path = s.dir.filePath("plot.pdf");
    for (auto _ : state) savePlot(path, c, {1920, 1080}, {1920, 1080});
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_SavePdf)->Unit(benchmark::kMillisecond)->Iterations(2);

// Every shot moved, then written into XYZ ("Save") or taken back from it ("Reset", also
// "Cancel" and closing the window).
void BM_ShiftAnd(benchmark::State& state, ShiftAction then) {
    Site& s = site();
    for (auto _ : state) {
        // With no database, the first ShifTurn only moves every point in memory by 0.01. The
        // second call applies the action under test against s.db and reports the rows it touched.
        ShifTurn(s.st, ViewPlane::Plan, ShiftAction::Horizontal, 0.01f, 0, 0, nullptr,
                 silentProgress());
        const ShiftOutcome r =
            ShifTurn(s.st, ViewPlane::Plan, then, 0, 0, 0, &s.db, silentProgress());
        state.counters["rows"] = double(r.rows);
    }
}
// The Save benchmark writes the shifted coordinates into XYZ on every pass.
BENCHMARK_CAPTURE(BM_ShiftAnd, Save, ShiftAction::Save)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);
BENCHMARK_CAPTURE(BM_ShiftAnd, Reset, ShiftAction::Reset)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
