// Finding objects on a 10^6-shot demonstration site, timed as the user waits for it: the
// whole `quarrix-cli find` (start, open, search, output), with the first unit character
// known and with patterns that leave the unit open; and the table of last IDs of a site
// of 1,000 units of 1,000 shots each.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include "database/coretables.h"
#include "database/engine.h"
#include "records/finding.h"

namespace {

using namespace qx;

struct Demo {
    QTemporaryDir dir;
    QString site;
    bool ok = false;
    Demo() {
        site = dir.filePath(QStringLiteral("demo.mdb"));
        QProcess p;
        p.start(QStringLiteral(QX_CLI_PATH),
                {QStringLiteral("demo"), dir.path(), QStringLiteral("--shots"),
                 QStringLiteral("1000000")});
        ok = p.waitForFinished(-1) && p.exitCode() == 0;
    }
};

Demo& demo() {
    static Demo d;
    return d;
}

void runFind(benchmark::State& state, const QStringList& patterns) {
    Demo& d = demo();
    if (!d.ok) return state.SkipWithError("demo site not made");
    qint64 lines = 0;
    for (auto _ : state) {
        QProcess p;
        p.start(QStringLiteral(QX_CLI_PATH),
                QStringList{QStringLiteral("find"), d.site} + patterns);
        if (!p.waitForFinished(-1) || p.exitCode() != 0) return state.SkipWithError("find failed");
        lines = p.readAllStandardOutput().count('\n');
    }
    state.counters["shots"] = double(lines);
}

// Unit "L2?" (one unit), ID ending in 7.
void BM_FindFirstUnitCharacterKnown(benchmark::State& state) {
    runFind(state, {QStringLiteral("L2"), QStringLiteral("?7")});
}
BENCHMARK(BM_FindFirstUnitCharacterKnown)->Unit(benchmark::kMillisecond)->Iterations(5);

// Units "?2?": every unit; the ID's last two positions and the X around its metre known.
void BM_FindUnitOpenIdAndX(benchmark::State& state) {
    runFind(state, {QStringLiteral("?2"), QStringLiteral("17"), QStringLiteral("--x"),
                    QStringLiteral("?3.5")});
}
BENCHMARK(BM_FindUnitOpenIdAndX)->Unit(benchmark::kMillisecond)->Iterations(5);

// Nothing known but Z's decimals: Str of every Z is matched.
void BM_FindOnlyZ(benchmark::State& state) {
    runFind(state, {QString(), QString(), QStringLiteral("--z"), QStringLiteral(".12")});
}
BENCHMARK(BM_FindOnlyZ)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_LastIds1000Units(benchmark::State& state) {
    QTemporaryDir dir;
    db::Database site;
    site.create(dir.filePath(QStringLiteral("units.mdb")));
    db::CreateXYZTable(site, 15, 15);
    {
        db::Transaction tx(site);
        db::Statement ins = site.prepare(QStringLiteral(
            "INSERT INTO XYZ(Unit, ID, Suffix, X, Y, Z) VALUES(?,?,0,1000.5,2000.5,99)"));
        for (int u = 0; u < 1000; ++u)
            for (int i = 1; i <= 1000; ++i) {
                ins.bindAll({QStringLiteral("U%1").arg(u, 4, 10, QChar(u'0')),
                             db::JustifyID(QString::number(i), 15)});
                ins.exec();
                ins.reset();
            }
        tx.commit();
    }
    QStringList lines;
    for (auto _ : state) {
        if (!rec::lastIdLines(site, &lines)) return state.SkipWithError("last IDs failed");
    }
    state.counters["units"] = double(lines.size());
}
BENCHMARK(BM_LastIds1000Units)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
