// Converting a legacy Jet database: nwind.mdb (Jet 3, nine tables, 4032 rows, 22 saved
// queries) through the batch job as the user runs it, and the conversion alone with its
// copy rate in rows per second. QX_JET_FIXTURES (environment) names another folder
// holding nwind.mdb.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "database/jetconvert.h"
#include "shell/progress.h"

using namespace qx;

namespace {

QString nwind() {
    const QString dir = qEnvironmentVariable("QX_JET_FIXTURES", QStringLiteral(QX_JET_FIXTURES));
    return QDir(dir).filePath(QStringLiteral("nwind.mdb"));
}

void BM_ConvertJetCli(benchmark::State& state) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("new.mdb"));
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral(QX_CLI_PATH),
                {QStringLiteral("convert-jet"), nwind(), out, QStringLiteral("--force")});
        p.waitForFinished(60000);
        if (p.exitCode() != 0 && p.exitCode() != 3) state.SkipWithError("convert-jet failed");
    }
}
BENCHMARK(BM_ConvertJetCli)->Unit(benchmark::kMillisecond)->Iterations(5);

// Wall time spent in the stages that copy a table's rows ("Converting ..."): reading them
// from the Jet file and inserting them, without the indexes, queries and commit.
class CopyClock : public Progress {
  public:
    void begin(const QString& label, std::int64_t total) override {
        Progress::begin(label, total);
        copying_ = label.startsWith(QStringLiteral("Converting "));
        if (copying_) timer_.start();
    }
    void end() override {
        if (copying_) nanos += timer_.nsecsElapsed();
        copying_ = false;
        Progress::end();
    }
    qint64 nanos = 0;

  private:
    QElapsedTimer timer_;
    bool copying_ = false;
};

void BM_ConvertJet(benchmark::State& state) {
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("new.mdb"));
    qint64 rows = 0, copyNanos = 0;
    for (auto _ : state) {
        db::JetConvertOptions options;
        options.replace = true;
        CopyClock clock;
        const db::JetConversion c = db::convertJetFile(nwind(), out, clock, options);
        if (!c.ok) state.SkipWithError("conversion failed");
        rows += c.rowCount();
        copyNanos += clock.nanos;
    }
    // Rows per second of wall time: of the whole conversion, and of the row copy alone.
    state.counters["rows/s"] = benchmark::Counter(double(rows), benchmark::Counter::kIsRate);
    state.counters["copy rows/s"] = copyNanos > 0 ? double(rows) * 1e9 / double(copyNanos) : 0.0;
}
BENCHMARK(BM_ConvertJet)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
