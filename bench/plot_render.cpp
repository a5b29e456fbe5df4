// 10^6 shots in a 1920 x 1080 plot: full redraw (plain, density-shaded, multipoint), a wheel
// zoom step, pick, and a rubber-band mouse move.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <random>

#include "plot/controller.h"

namespace {

using namespace qx::plot;

// A site of 10^6 shots: about 3 x 10^5 objects of 1-5 shots scattered over 40 x 30 m.
qx::CurrentPlotState& site() {
    // The point set is built once, on the first call, inside a function-local static; the
    // controller and every benchmark share it, and its construction is never timed.
    static qx::CurrentPlotState st = [] {
        qx::CurrentPlotState s;
        const int n = 1000000;
        s.points.redim(n);
        // A fixed seed gives the same scatter on every run, so timings from different runs
        // compare.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> ux(500000, 500040), uy(4000000, 4000030),
            uz(100, 103), jitter(-0.05, 0.05);
        std::uniform_int_distribution<int> shots(1, 5);
        for (int rc = 1; rc <= n;) {
            // k is clipped so the last object never runs past n: with rc = 999999 and a draw of 4,
            // k = min(4, 2) = 2, which fills records 999999 and 1000000.
            const int k = std::min(shots(rng), n - rc + 1);
            const double x = ux(rng), y = uy(rng), z = uz(rng);
            // Shot j of an object is offset by j times a fresh jitter in x and y, so shot 0 sits
            // on the object's point and every shot shares its z.
            for (int j = 0; j < k; ++j, ++rc)
                s.points.setRow(rc, x + j * jitter(rng), y + j * jitter(rng), z, j, 65535, true);
        }
        // One subset spans records 1 to n, and finishSubset(0) runs only after the subset list is
        // set.
        s.subsets = {{"all", 1, -1, 1, n, true, false, {}}};
        s.finishSubset(0);
        return s;
    }();
    return st;
}

// The controller is static and shared. Each call overwrites the draw option, and a benchmark's
// option stays set until the next call. The client size is set and showPlot runs only while the
// size differs from 1920 x 1080, which is on first use.
PlotController& controller(DrawOption option) {
    static PlotController c(site());
    c.options.option = option;
    if (c.viewport().client != QSize(1920, 1080)) {
        c.setClientSize({1920, 1080});
        c.showPlot();
    }
    return c;
}

void BM_FullRedrawPixels(benchmark::State& state) {
    PlotController& c = controller(DrawOption::Pixels);
    for (auto _ : state) c.refresh();
    // Read after the loop, so it reports the last redraw.
    state.counters["onScreen"] = double(c.counters().pointsOnScreen);
}
BENCHMARK(BM_FullRedrawPixels)->Unit(benchmark::kMillisecond);

void BM_FullRedrawDensity(benchmark::State& state) {
    PlotController& c = controller(DrawOption::Pixels);
    c.options.density = true;
    for (auto _ : state) c.refresh();
    // Density is switched off again because the controller is shared; otherwise later benchmarks
    // would draw shaded.
    c.options.density = false;
}
BENCHMARK(BM_FullRedrawDensity)->Unit(benchmark::kMillisecond);

// One wheel notch in and one out about the middle: two redraws.
void BM_WheelZoomStep(benchmark::State& state) {
    PlotController& c = controller(DrawOption::Pixels);
    for (auto _ : state) {
        // A notch in and then out about the same point brings the view back, so every iteration
        // starts from the same zoom.
        c.wheelZoom({960, 540}, 120);
        c.wheelZoom({960, 540}, -120);
    }
    // A count of 2 per iteration as an inverted rate reports the time of one step, which is half
    // the iteration time.
    state.counters["perStep_ms"] = benchmark::Counter(
        2, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WheelZoomStep)->Unit(benchmark::kMillisecond);

void BM_FullRedrawMultipoint(benchmark::State& state) {
    PlotController& c = controller(DrawOption::Multipoint);
    for (auto _ : state) c.refresh();
    state.counters["objects"] = double(c.counters().objectsDrawn);
    // This puts back the plain option and redraws, so the next benchmark starts from a plain
    // paint.
    controller(DrawOption::Pixels).refresh();
}
BENCHMARK(BM_FullRedrawMultipoint)->Unit(benchmark::kMillisecond);

void BM_Pick(benchmark::State& state) {
    PlotController& c = controller(DrawOption::Pixels);
    c.refresh();
    // The first pick after the paint is untimed, so the loop times only lookups.
    c.pickAt(500020, 4000015);  // builds the pick grid once after the paint
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> ux(500000, 500040), uy(4000000, 4000030);
    for (auto _ : state) benchmark::DoNotOptimize(c.pickAt(ux(rng), uy(rng)));
}
BENCHMARK(BM_Pick)->Unit(benchmark::kMicrosecond);

void BM_PickGridBuild(benchmark::State& state) {
    PlotController& c = controller(DrawOption::Pixels);
    for (auto _ : state) {
        // Only the repaint is paused, so each timed pick is the first after a paint and pays for
        // building the grid.
        state.PauseTiming();
        c.refresh();
        state.ResumeTiming();
        benchmark::DoNotOptimize(c.pickAt(500020, 4000015));
    }
}
BENCHMARK(BM_PickGridBuild)->Unit(benchmark::kMillisecond);

// One mouse move during a rubber band: the controller's bookkeeping plus composing the
// frame the widget shows (cached image + inverted band).
void BM_RubberBandMove(benchmark::State& state) {
    PlotController& c = controller(DrawOption::Pixels);
    c.refresh();
    c.setAction(MouseAction::Pick);
    // A left press in Pick mode at (100, 100) starts the band that the moves then stretch.
    c.mousePress({100, 100}, Qt::LeftButton);
    QImage frame(1920, 1080, QImage::Format_RGB32);
    int i = 0;
    for (auto _ : state) {
        // x cycles through 600 to 999, so each move changes the band; for example i = 401 gives x
        // = 601.
        c.mouseMove(QPointF(600 + (i++ % 400), 500), Qt::LeftButton);
        // The painter ends at the end of each iteration, so every frame is finished inside the
        // timing.
        QPainter p(&frame);
        c.paint(p);
    }
    // The release ends the drag, so the shared controller is not left mid-band.
    c.mouseRelease({100, 100}, Qt::LeftButton);
}
BENCHMARK(BM_RubberBandMove)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The platform is set before QGuiApplication is built, so the benchmarks run without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
