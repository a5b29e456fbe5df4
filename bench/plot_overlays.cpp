// 10^6 shots in a 1920 x 1080 plot: colouring by a field of 50 values (the value query over
// a site database, then assignment, remap and redraw), and the cost the units, datums,
// grid and an overlay table add to a redraw.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <random>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "plot/colorby.h"
#include "plot/controller.h"
#include "plot/overlays.h"

namespace {

using namespace qx;
using namespace qx::plot;

// The number of shots. Points are indexed by recordCounter from 1 to kShots.
constexpr int kShots = 1000000;

// A data table of 10^6 shots (objects of 1-5 shots) and a Context of their objects with a
// 50-valued CODE; the point set loaded from it.
struct Site {
    // dir is declared first, so the folder outlives db.
    QTemporaryDir dir;
    db::Database db;
    CurrentPlotState st;
    Site() {
        db.create(dir.filePath("bench.mdb"));
        db::CreateSiteTables(db, {});
        // CODE is added to Context before the data table is created.
        db.catalogue().addField("Context", db::FieldDef::text("CODE", 10));
        auto& c = db.catalogue();
        c.createTable("Data", {db::FieldDef::text("Unit", 15), db::FieldDef::text("ID", 15),
                               db::FieldDef::number("Suffix", db::TypeInteger),
                               db::FieldDef::number("X", db::TypeDouble),
                               db::FieldDef::number("Y", db::TypeDouble),
                               db::FieldDef::number("Z", db::TypeDouble),
                               db::FieldDef::number("recordCounter", db::TypeLong)});
        // The fixed seed gives the same shots and codes on every run.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> ux(0, 40), uy(0, 30), jitter(-0.05, 0.05);
        std::uniform_int_distribution<int> shots(1, 5), codes(0, 49);
        st.points.redim(kShots);
        db::Transaction tx(db);
        db::Statement data = db.prepare(
            "INSERT INTO \"Data\"(\"Unit\",\"ID\",\"Suffix\",\"X\",\"Y\",\"Z\",\"recordCounter\") "
            "VALUES(?,?,?,?,?,100,?)");
        db::Statement ctx =
            db.prepare("INSERT INTO \"Context\"(\"Unit\",\"ID\",\"CODE\") VALUES(?,?,?)");
        int id = 0;
        // rc advances only in the inner loop, and k is clipped so exactly kShots rows are written.
        // For example, at rc = 1,000,000 any draw gives k = 1.
        for (int rc = 1; rc <= kShots;) {
            const int k = std::min(shots(rng), kShots - rc + 1);
            const double x = ux(rng), y = uy(rng);
            const QString unit = QStringLiteral("U%1").arg(id % 80),
                          sid = db::JustifyID(QString::number(id), 15);
            ctx.bindAll({unit, sid, QStringLiteral("code%1").arg(codes(rng))});
            ctx.exec();
            ctx.reset();
            for (int j = 0; j < k; ++j, ++rc) {
                const double px = x + j * jitter(rng), py = y + j * jitter(rng);
                data.bindAll({unit, sid, j, px, py, rc});
                data.exec();
                data.reset();
                // Point row rc mirrors the Data row just inserted, with the same recordCounter.
                st.points.setRow(rc, px, py, 100, j, 65535, true);
            }
            ++id;
        }
        tx.commit();
        // Indexes are built after the commit, so the million inserts don't keep them current.
        db::EnsureIndexes(db, "Data");
        db::EnsureIndexes(db, "Context");
        st.subsets = {{"all", 1, -1, 1, kShots, true, false, {}}};
        st.finishSubset(0);
    }
};

// The static site is built once on first use and shared by all benchmarks.
Site& site() {
    static Site s;
    return s;
}

// One static controller serves every benchmark. Each call replaces its overlays, but resizing and
// showPlot run only while the client size is not 1920 x 1080, which in practice is the first call.
PlotController& controller(OverlayScene* scene) {
    static PlotController c(site().st);
    c.setOverlays(scene);
    if (c.viewport().client != QSize(1920, 1080)) {
        c.setClientSize({1920, 1080});
        c.showPlot();
    }
    return c;
}

void BM_ColourRefreshQuery(benchmark::State& state) {
    Site& s = site();
    ColorBy cb;
    // Each pass repeats the whole value query and assignment over the point set.
    for (auto _ : state) cb.refresh(s.db, "Data", "Context", "CODE", s.st.points);
    state.counters["values"] = double(cb.values.size());
}
BENCHMARK(BM_ColourRefreshQuery)->Unit(benchmark::kMillisecond);

// From OK (Unique) to the redrawn plot: assignment, in-memory remap, one render.
void BM_ColourUniqueRemapRedraw(benchmark::State& state) {
    Site& s = site();
    // cb is static and refreshed only while it has no values. The query therefore runs once,
    // outside timing, and the loop times only unique, redraw and refresh.
    static ColorBy cb;
    if (cb.values.empty()) cb.refresh(s.db, "Data", "Context", "CODE", s.st.points);
    PlotController& c = controller(nullptr);
    for (auto _ : state) {
        cb.unique();
        cb.redraw(s.st.points);
        c.refresh();
    }
}
BENCHMARK(BM_ColourUniqueRemapRedraw)->Unit(benchmark::kMillisecond);

void BM_Redraw(benchmark::State& state) {
    // The controller keeps a pointer to the scene, so it is static. It is reset to empty on each
    // run, so Arg(0) draws no overlays.
    static OverlayScene scene;
    const bool with = state.range(0) != 0;
    scene = OverlayScene();
    if (with) {
        scene.unitsOn = true;
        // 40 x 30 = 1,200 unit squares of side 1, covering the same 0-40 by 0-30 extent as the
        // shots.
        for (int c = 0; c < 40; ++c)
            for (int r = 0; r < 30; ++r)
                scene.units.push_back({"U", false, double(c), double(r), c + 1.0, r + 1.0});
        scene.units.push_back({"C", true, 0, 0, 0, 0, 20, 15, 3});
        scene.datumsOn = true;
        for (int d = 0; d < 10; ++d) scene.datums.push_back({"D", 4.0 * d, 2.0 * d, 100});
        OverlayTable t;
        t.on = true;
        t.colour = 16776960;
        // 10,000 rows lie on a circle of radius 10 around (20, 15), the middle of the shot extent.
        for (int k = 0; k < 10000; ++k)
            t.rows.push_back(
                {20 + 10 * std::cos(k * 0.01), 15 + 10 * std::sin(k * 0.01), 100, k % 50, k + 1});
        scene.tables.push_back(t);
    }
    PlotController& c = controller(&scene);
    // The grid is drawn only in the Arg(1) run, with spacing 1.
    c.options.showGrid = with;
    c.options.gridSpacing = 1;
    for (auto _ : state) c.refresh();
    // Turning the grid off and detaching the scene keeps the shared controller from drawing them
    // in later benchmarks.
    c.options.showGrid = false;
    c.setOverlays(nullptr);
}
BENCHMARK(BM_Redraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Shutdown releases the library's state after all benchmarks have run.
    benchmark::Shutdown();
    return 0;
}
