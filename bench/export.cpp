// Exports of a 10^6-shot demonstration site: the whole `quarrix-cli export` to DXF coloured by
// find code (one layer per code, with Z) beside `ogr2ogr -f DXF` converting the same points
// from CSV; and, inside the program, the DXF written from the open plot and the Surfer points
// file (what the user waits for after pressing the button).
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "database/site.h"
#include "export/plotdxf.h"
#include "export/surfer.h"
#include "export/textsink.h"
#include "plot/colorby.h"
#include "plot/controller.h"
#include "plot/tablesource.h"
#include "selection/plotcommands.h"

namespace {

using namespace qx;

constexpr int kShots = 1000000;

// Built once through demo(). It runs the CLI to make the site, opens it, plots all points, colours
// them by Context.CODE and shows the plot at 1200 × 900. It then writes the points as CSV. ok
// becomes true only when every step succeeds and the CSV commits.
struct Demo {
    QTemporaryDir dir;
    QString site, csv;
    db::Site s;
    CurrentPlotState st;
    plot::ColorBy colours;
    std::unique_ptr<plot::PlotController> c;
    std::unique_ptr<plot::TablePlotSource> source;
    bool ok = false;

    Demo() {
        site = dir.filePath(QStringLiteral("demo.mdb"));
        QProcess p;
        p.start(QStringLiteral(QX_CLI_PATH), {QStringLiteral("demo"), dir.path(),
                                              QStringLiteral("--shots"), QString::number(kShots)});
        // waitForFinished(-1) waits with no timeout, because making 10^6 shots can take long.
        if (!p.waitForFinished(-1) || p.exitCode() != 0) return;
        if (db::OpenDatabases(s, site, {}).outcome != db::OpenOutcome::Opened) return;
        db::Database& db = s.db();
        sel::RunQuickPlot(db, st, sel::QuickPlot::AllPoints);
        const QString ctx = db.catalogue().tableName(QStringLiteral("Context"));
        if (colours.refresh(db, st.WorkbookDataTable, ctx, QStringLiteral("CODE"), st.points) !=
            plot::ColorBy::Refresh::Ok)
            return;
        // unique() runs before redraw() recolours the plotted points.
        colours.unique();
        colours.redraw(st.points);
        c = std::make_unique<plot::PlotController>(st);
        c->setClientSize(QSize(1200, 900));
        c->showPlot();
        source = std::make_unique<plot::TablePlotSource>(db, st.WorkbookDataTable, 15);
        // The same points for ogr2ogr: X, Y, Z and the find code as the layer.
        csv = dir.filePath(QStringLiteral("points.csv"));
        xport::TextSink out(csv);
        out.open();
        out.line("x,y,z,Layer");
        // Walks every record counter from 1 to the maximum and skips excluded points, so the CSV
        // holds the same points as the plot.
        for (std::int32_t rc = 1; rc <= st.points.maxRecordCounter(); ++rc) {
            if (st.points.excluded(rc)) continue;
            out.num(xport::writePlain, st.points.x(rc));
            out.put(',');
            out.num(xport::writePlain, st.points.y(rc));
            out.put(',');
            out.num(xport::writePlain, st.points.z(rc));
            out.put(',');
            // A counter beyond valueOf, or a negative value, falls back to the layer "None".
            const std::int32_t v =
                std::size_t(rc) < colours.valueOf.size() ? colours.valueOf[std::size_t(rc)] : -1;
            out.putText(v >= 0 ? colours.values[std::size_t(v)].text : QStringLiteral("None"));
            out.endLine();
        }
        ok = out.commit();
    }
    // Returns one layer per colour value, in the order of colours.values, each with its text and
    // colour.
    std::vector<xport::ColourLayer> values() const {
        std::vector<xport::ColourLayer> v;
        for (const plot::ColorValue& cv : colours.values) v.push_back({cv.text, cv.colour});
        return v;
    }
};

Demo& demo() {
    static Demo d;
    return d;
}

// Measures wall time from start to exit, including process start-up. ok holds only for a normal
// exit with code 0, and stderr is forwarded so failures stay visible.
double runSeconds(const QString& program, const QStringList& args, bool* ok) {
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QElapsedTimer t;
    t.start();
    p.start(program, args);
    *ok = p.waitForFinished(-1) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    return double(t.nsecsElapsed()) / 1e9;
}

// Manual time makes each iteration's time the external process's runtime, covering the whole CLI
// run from start to written file.
void BM_CliExportDxf(benchmark::State& state) {
    Demo& d = demo();
    if (!d.ok) return state.SkipWithError("demo site not made");
    for (auto _ : state) {
        bool ok = false;
        state.SetIterationTime(runSeconds(
            QStringLiteral(QX_CLI_PATH),
            {QStringLiteral("export"), d.site, QStringLiteral("all"), QStringLiteral("--format"),
             QStringLiteral("dxf"), QStringLiteral("--color-by"), QStringLiteral("Context.CODE"),
             QStringLiteral("--out"), d.dir.filePath(QStringLiteral("plan.dxf"))},
            &ok));
        if (!ok) return state.SkipWithError("export failed");
    }
    // Reports the size of the file written by the last iteration.
    state.counters["MB"] = double(QFile(d.dir.filePath(QStringLiteral("plan.dxf"))).size()) / 1e6;
}
BENCHMARK(BM_CliExportDxf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_Ogr2OgrDxf(benchmark::State& state) {
    Demo& d = demo();
    // ogr2ogr is searched on PATH, and the benchmark skips when it is absent.
    const QString ogr = QStandardPaths::findExecutable(QStringLiteral("ogr2ogr"));
    if (!d.ok || ogr.isEmpty()) return state.SkipWithError("no demo site or no ogr2ogr");
    const QString out = d.dir.filePath(QStringLiteral("ogr.dxf"));
    for (auto _ : state) {
        // The old output is removed so each run writes a new file.
        QFile::remove(out);
        bool ok = false;
        state.SetIterationTime(
            runSeconds(ogr,
                       {QStringLiteral("-f"), QStringLiteral("DXF"), out, d.csv,
                        QStringLiteral("-oo"), QStringLiteral("X_POSSIBLE_NAMES=x"),
                        QStringLiteral("-oo"), QStringLiteral("Y_POSSIBLE_NAMES=y"),
                        QStringLiteral("-oo"), QStringLiteral("Z_POSSIBLE_NAMES=z"),
                        QStringLiteral("-oo"), QStringLiteral("KEEP_GEOM_COLUMNS=NO")},
                       &ok));
        if (!ok) return state.SkipWithError("ogr2ogr failed");
    }
    state.counters["MB"] = double(QFile(out).size()) / 1e6;
}
BENCHMARK(BM_Ogr2OgrDxf)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The DXF written from the open plot, one layer per find code.
void BM_DxfFromOpenPlot(benchmark::State& state) {
    Demo& d = demo();
    if (!d.ok) return state.SkipWithError("demo site not made");
    const QString out = d.dir.filePath(QStringLiteral("open.dxf"));
    for (auto _ : state) {
        // The exporter is rebuilt from the controller's scene each iteration, with layers from
        // values(), so building the layers is timed too.
        xport::PlotDxfExport x(xport::sceneOf(*d.c), xport::DxfLayering::Colors, d.values());
        if (!x.write(out)) return state.SkipWithError("write failed");
        benchmark::DoNotOptimize(x.entities());
    }
}
BENCHMARK(BM_DxfFromOpenPlot)->Unit(benchmark::kMillisecond)->Iterations(3);

// "Write points as Surfer DAT file": the Unit-IDs read in one ordered pass, then the file.
void BM_SurferPoints(benchmark::State& state) {
    Demo& d = demo();
    if (!d.ok) return state.SkipWithError("demo site not made");
    const QString out = d.dir.filePath(QStringLiteral("points.dat"));
    for (auto _ : state) {
        xport::SurferExport x(xport::sceneOf(*d.c));
        // The table rows are read inside the loop, so the ordered pass over the Unit-IDs is timed
        // with the file.
        if (!x.writePoints(out, xport::SurferExport::tableRows(d.s.db(), d.st.WorkbookDataTable)))
            return state.SkipWithError("write failed");
        benchmark::DoNotOptimize(x.records());
    }
}
BENCHMARK(BM_SurferPoints)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
