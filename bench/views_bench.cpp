// 10^6 shots in a 1920 x 1080 plot: a section along an oblique line built and drawn, one
// step of a depth slice, one frame of an orbiting 3-D view, and a pick in 3-D (the first
// after a frame, which builds the pick grid, and further ones).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <random>

#include "plot/controller.h"

namespace {

using namespace qx::plot;

// About 3 x 10^5 objects of 1-5 shots scattered over 40 x 30 x 3 m.
qx::CurrentPlotState& site() {
    static qx::CurrentPlotState st = [] {
        qx::CurrentPlotState s;
        const int n = 1000000;
        s.points.redim(n);
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> ux(500000, 500040), uy(4000000, 4000030),
            uz(100, 103), jitter(-0.05, 0.05);
        std::uniform_int_distribution<int> shots(1, 5);
        for (int rc = 1; rc <= n;) {
            const int k = std::min(shots(rng), n - rc + 1);
            const double x = ux(rng), y = uy(rng), z = uz(rng);
            for (int j = 0; j < k; ++j, ++rc)
                s.points.setRow(rc, x + j * jitter(rng), y + j * jitter(rng), z, j, 65535, true);
        }
        s.subsets = {{"all", 1, -1, 1, n, true, false, {}}};
        s.finishSubset(0);
        return s;
    }();
    return st;
}

PlotController& controller() {
    static PlotController c(site());
    if (c.viewport().client != QSize(1920, 1080)) {
        c.setClientSize({1920, 1080});
        c.showPlot();
    }
    return c;
}

// From plan view to a 1 m band across the site at an angle, fitted and drawn.
void BM_SectionBuildAndDraw(benchmark::State& state) {
    PlotController& c = controller();
    int i = 0;
    for (auto _ : state) {
        const double shift = (i++ % 2) * 0.5;
        c.setSection({500002 + shift, 4000003, 500037, 4000026 - shift, 1.0});
    }
    state.counters["onScreen"] = double(c.counters().pointsOnScreen);
    c.setPlane(ViewPlane::Plan);
}
BENCHMARK(BM_SectionBuildAndDraw)->Unit(benchmark::kMillisecond);

// Page Up in plan view with a 10 cm slice: the frame stays, the points are drawn again.
void BM_SliceStep(benchmark::State& state) {
    PlotController& c = controller();
    c.setPlane(ViewPlane::Plan);
    c.setSlice(qx::Range(101.0, 101.1));
    int i = 0;
    for (auto _ : state) c.stepSlice((i++ % 20) < 10 ? 1 : -1);
    state.counters["onScreen"] = double(c.counters().pointsOnScreen);
    c.setSlice(qx::Range());
}
BENCHMARK(BM_SliceStep)->Unit(benchmark::kMillisecond);

// One frame while orbiting: the angles change by a degree, every point is projected and
// drawn with the depth test.
void BM_OrbitFrame(benchmark::State& state) {
    PlotController& c = controller();
    const bool perspective = state.range(0) != 0;
    c.setOrbit({30, 25, perspective});
    int i = 0;
    for (auto _ : state) c.setOrbit({30.0 + (i++ % 90), 25, perspective});
    state.counters["onScreen"] = double(c.counters().pointsOnScreen);
    c.setPlane(ViewPlane::Plan);
}
BENCHMARK(BM_OrbitFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The first pick after a 3-D frame: builds the pick grid, then picks.
void BM_OrbitFirstPick(benchmark::State& state) {
    PlotController& c = controller();
    c.setOrbit({30, 25, false});
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> uh(-15, 15), uv(-5, 5);
    for (auto _ : state) {
        state.PauseTiming();
        c.refresh();
        state.ResumeTiming();
        benchmark::DoNotOptimize(c.pickAt(uh(rng), uv(rng)));
    }
    c.setPlane(ViewPlane::Plan);
}
BENCHMARK(BM_OrbitFirstPick)->Unit(benchmark::kMillisecond);

void BM_OrbitPick(benchmark::State& state) {
    PlotController& c = controller();
    c.setOrbit({30, 25, false});
    c.pickAt(0, 0);
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> uh(-15, 15), uv(-5, 5);
    for (auto _ : state) benchmark::DoNotOptimize(c.pickAt(uh(rng), uv(rng)));
    c.setPlane(ViewPlane::Plan);
}
BENCHMARK(BM_OrbitPick)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
