// Table export and squid file on a 10^6-shot demonstration site: the tab-separated export of
// six fields of every shot beside `sqlite3 -separator` writing the same rows, the GeoPackage
// of every shot as a point with Z, and the squid lookup database with its DOS pair. Each is
// timed as the user waits for it after pressing "OK".
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "app/demosite.h"
#include "database/coretables.h"
#include "database/engine.h"
#include "export/squid.h"
#include "export/tableexport.h"

namespace {

using namespace qx;

constexpr int kShots = 1000000;

struct Demo {
    QTemporaryDir dir;
    QString site;
    db::Database db;
    bool ok = false;
    Demo() {
        app::DemoOptions o;
        o.shots = kShots;
        app::DemoSummary s;
        QString e;
        if (!app::makeDemoSite(dir.path(), o, &s, &e)) return;
        site = s.databasePath;
        ok = db.open(site);
    }
};

Demo& demo() {
    static Demo d;
    return d;
}

xport::TableExport xyzExport(Demo& d, const QString& file) {
    xport::TableExport te(d.db);
    te.setSource(xport::ExportSource::Table, QStringLiteral("XYZ"));
    for (const char* f : {"Unit", "ID", "Suffix", "X", "Y", "Z"})
        te.addField(QStringLiteral("XYZ"), QString::fromLatin1(f));
    te.setMultiSuffix(true);
    te.choice().tableOut = false;
    te.choice().fileOut = true;
    te.choice().fileName = file;
    return te;
}

// The export of every shot's six fields to `file` (.txt: tab-separated; .gpkg: points).
void BM_ExportEveryShot(benchmark::State& state, const char* file) {
    Demo& d = demo();
    if (!d.ok) return state.SkipWithError("demo site not made");
    const QString out = d.dir.filePath(QString::fromLatin1(file));
    qint64 rows = 0;
    for (auto _ : state) {
        xport::TableExport te = xyzExport(d, out);
        const auto r = te.run();
        if (!r.ok) return state.SkipWithError(r.error.toStdString().c_str());
        rows = r.rows;
    }
    state.counters["rows"] = double(rows);
    state.counters["MB"] = double(QFile(out).size()) / 1e6;
}
BENCHMARK_CAPTURE(BM_ExportEveryShot, TabSeparated, "xyz.txt")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK_CAPTURE(BM_ExportEveryShot, GeoPackage, "xyz.gpkg")
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

// The same rows by SQLite's own shell, tab-separated into a file.
void BM_Sqlite3Separator(benchmark::State& state) {
    Demo& d = demo();
    const QString exe = QStandardPaths::findExecutable(QStringLiteral("sqlite3"));
    if (!d.ok || exe.isEmpty()) return state.SkipWithError("no demo site or no sqlite3");
    const QString out = d.dir.filePath(QStringLiteral("sqlite3.txt"));
    for (auto _ : state) {
        QProcess p;
        p.setStandardOutputFile(out);
        QElapsedTimer t;
        t.start();
        p.start(exe, {QStringLiteral("-separator"), QStringLiteral("\t"), d.site,
                      QStringLiteral("SELECT Unit, ID, Suffix, X, Y, Z FROM XYZ")});
        if (!p.waitForFinished(-1) || p.exitCode() != 0)
            return state.SkipWithError("sqlite3 failed");
        state.SetIterationTime(double(t.nsecsElapsed()) / 1e9);
    }
    state.counters["MB"] = double(QFile(out).size()) / 1e6;
}
BENCHMARK(BM_Sqlite3Separator)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_SquidWithDosPair(benchmark::State& state) {
    Demo& d = demo();
    if (!d.ok) return state.SkipWithError("demo site not made");
    xport::SquidChoice c;
    c.outputDatabase = d.dir.filePath(QStringLiteral("SquidsDat.mdb"));
    c.checkTable = QStringLiteral("[lithics]");
    c.dos = true;
    qint64 objects = 0;
    for (auto _ : state) {
        xport::SquidBuilder b(d.db, db::readKeyWidths(d.db));
        const auto r = b.run(c);
        if (!r.ok) return state.SkipWithError(r.error.toStdString().c_str());
        objects = r.objects;
    }
    state.counters["objects"] = double(objects);
}
BENCHMARK(BM_SquidWithDosPair)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
