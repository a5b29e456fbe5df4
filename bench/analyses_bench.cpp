// The analyses as the user waits for them: the orientation of 10^5 two-shot objects with the
// statistics and the net drawn; the spatial analysis of 10^6 shots that all fall inside the
// grid of 0.2 m cells (2,400 cells), from the query to the written scratch table; a surface
// on a 100 x 100 grid from 10^5 points, written as X,Y,Z records.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>
#include <random>

#include "analyses/orientation.h"
#include "analyses/orientationdiagram.h"
#include "analyses/spatial.h"
#include "analyses/surface.h"
#include "database/auxtables.h"
#include "database/catalogue.h"
#include "database/coretables.h"
#include "database/database.h"
#include "database/statement.h"
#include "export/surfer.h"
#include "selection/pointset.h"

namespace {

using namespace qx;

// Builds 2 × pairs rows, numbered from 1, with a fixed seed (3) so every run draws the same
// objects. Pair i fills rows 2i+1 and 2i+2: for example, i = 0 gives rows 1 and 2. The two rows of
// a pair differ in the value after Z, 0 for the first and 1 for the second.
PointSet randomPairs(int pairs) {
    PointSet ps;
    ps.redim(2 * pairs);
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(0, 1);
    for (int i = 0; i < pairs; ++i) {
        // The first point lies in X 1000..1010, Y 2000..2008 and Z just below 100, at most 1 under
        // it.
        const double x = 1000 + 10 * u(rng), y = 2000 + 8 * u(rng), z = 100 - u(rng);
        // b is an angle over a full turn (2π) and len runs from 0.03 to 0.10. The second point is
        // len away in plan, with sin on X and cos on Y, so b is measured from +Y. For example, b =
        // 0 moves the point straight up Y by len, and Z drops by up to 0.3 × len.
        const double b = 6.283185307 * u(rng), len = 0.03 + 0.07 * u(rng);
        ps.setRow(2 * i + 1, x, y, z, 0, 0, true);
        ps.setRow(2 * i + 2, x + len * std::sin(b), y + len * std::cos(b), z - 0.3 * len * u(rng),
                  1, 0, true);
        ps.set(2 * i + 1, PointSet::OnScreen, true);
        ps.set(2 * i + 2, PointSet::OnScreen, true);
    }
    return ps;
}

// The points are built once, outside the timed loop. Each iteration times collecting the pairs,
// one orientation per pair, the summary and a 600-pixel net with normals drawn.
void BM_OrientationWithNet(benchmark::State& state) {
    const PointSet ps = randomPairs(100000);
    for (auto _ : state) {
        const auto pairs = analyses::collectPairs(ps, true);
        std::vector<analyses::Orientation> v;
        // Reserving one slot per pair keeps reallocation out of the measured time.
        v.reserve(pairs.size());
        for (const auto& p : pairs) v.push_back(analyses::orientationOf(p.a, p.b));
        const analyses::OrientationSummary s = analyses::summarise(v);
        analyses::NetOptions o;
        o.normals = true;
        const QImage img = analyses::netImage(v, o, 600);
        // Using the summary's p and the image bits keeps the compiler from discarding the work it
        // measures.
        benchmark::DoNotOptimize(s.rayleighAxialP);
        benchmark::DoNotOptimize(img.constBits());
    }
}
BENCHMARK(BM_OrientationWithNet)->Unit(benchmark::kMillisecond)->UseRealTime();

// Builds the spatial site in a temporary folder. Any failed step returns early and leaves ok
// false, which makes the benchmark skip with an error rather than run on a partial site.
struct SpatialSite {
    QTemporaryDir dir;
    db::Database db;
    bool ok = false;
    SpatialSite() {
        if (!db.create(dir.filePath(QStringLiteral("s.mdb")))) return;
        const db::KeyWidths keys;
        if (!db::CreateSiteTables(db, keys, false)) return;
        // Adds the LEVEL text field to Context, which the fill below writes for every XYZ row.
        if (!db.catalogue().addField(QStringLiteral("Context"),
                                     db::FieldDef::text(QStringLiteral("LEVEL"), 10)))
            return;
        if (!db.catalogue().createTable(QStringLiteral("lithics"),
                                        {db::FieldDef::text(QStringLiteral("Unit"), 15),
                                         db::FieldDef::text(QStringLiteral("ID"), 15),
                                         db::FieldDef::text(QStringLiteral("Alteration"), 12)}))
            return;
        // Has the same three columns as lithics. The fill splits XYZ between the two tables by
        // rowid parity, so each object lands in exactly one of them.
        if (!db.catalogue().createTable(QStringLiteral("lithic Inventory"),
                                        {db::FieldDef::text(QStringLiteral("Unit"), 15),
                                         db::FieldDef::text(QStringLiteral("ID"), 15),
                                         db::FieldDef::text(QStringLiteral("Alteration"), 12)}))
            return;
        // 10^6 one-shot objects inside X 999..1007, Y 1000..1012, spread over 80 units.
        const char* fill[] = {
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000000) "
            "INSERT INTO \"XYZ\"(\"Unit\",\"ID\",\"Suffix\",\"X\",\"Y\",\"Z\") "
            "SELECT 'U' || (i % 80), printf('%15d', i), 0, 999.0005 + (i * 7919 % 7999) / 1000.0, "
            "1000.0005 + (i * 104729 % 11999) / 1000.0, 100 FROM n",
            "INSERT INTO \"Context\"(\"Unit\",\"ID\",\"LEVEL\") SELECT \"Unit\", \"ID\", "
            "CASE WHEN rowid % 3 = 0 THEN '3' ELSE '4' END FROM \"XYZ\"",
            "INSERT INTO \"lithics\" SELECT \"Unit\", \"ID\", CASE WHEN rowid % 5 = 0 THEN "
            "'burned' ELSE 'unburned' END FROM \"XYZ\" WHERE rowid % 2 = 0",
            "INSERT INTO \"lithic Inventory\" SELECT \"Unit\", \"ID\", CASE WHEN rowid % 7 = 0 "
            "THEN 'burned' ELSE 'fresh' END FROM \"XYZ\" WHERE rowid % 2 = 1"};
        // The statements run in order, and each later one reads XYZ as the first writes it. For i
        // = 1 the first gives Unit U1, X = 999.0005 + 7.919 = 1006.9195 and Y = 1000.0005 + 8.737
        // = 1008.7375. Context gets LEVEL 3 when the rowid is divisible by 3 and 4 otherwise.
        // lithics takes the even rowids, burned when divisible by 5. lithic Inventory takes the
        // odd rowids, burned when divisible by 7.
        for (const char* sql : fill) {
            // Stops at the first statement that fails to prepare or execute, leaving ok false.
            db::Statement st = db.prepare(QString::fromLatin1(sql));
            if (!st.isValid() || !st.exec()) return;
        }
        // The indexes are made after the bulk fill, for every table. The catalogue is then
        // refreshed because tables and indexes changed behind it.
        for (const QString& t : db.catalogue().tables()) db::EnsureIndexes(db, t);
        db.catalogue().refresh();
        ok = true;
    }
};

// The static site is built on the first call, before the timed loop, so its cost is not measured.
// It is shared by all three iterations.
void BM_SpatialAnalysis(benchmark::State& state) {
    static SpatialSite site;
    if (!site.ok) {
        state.SkipWithError("cannot build the site");
        return;
    }
    // The grid and the statistic definition are made once, outside the timed loop.
    const analyses::SpatialGrid grid(analyses::GridExtents{}, 0.1);
    const analyses::StatisticDef& d = analyses::definitionOf(analyses::Statistic::PercentBurned);
    std::int64_t outside = 0;
    for (auto _ : state) {
        analyses::SpatialData data;
        QString error;
        // The level list names both values the fill writes to Context.LEVEL.
        if (!analyses::loadSpatialData(
                site.db, QString(), {QStringLiteral("3"), QStringLiteral("4")}, d, &data, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        const analyses::SpatialResult r =
            analyses::binStatistic(grid, analyses::Statistic::PercentBurned, data.shots);
        // Only the last iteration's count survives, and it is reported after the loop.
        outside = r.shotsOutside;
        // The scratch table is written in every iteration, so writing is part of the measured
        // time.
        if (!analyses::writeSpatialTable(site.db, db::KeyWidths{}, r, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        state.counters["cells"] = double(r.cells.size());
        state.counters["shots"] = double(r.shotsInside);
    }
    state.counters["outside"] = double(outside);
}
BENCHMARK(BM_SpatialAnalysis)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The 10^5 points are drawn once with a fixed seed (5), in rows numbered from 1 to n. X and Y fall
// in 0..99.9 and Z in 50..51.
void BM_Surface(benchmark::State& state) {
    PointSet ps;
    const int n = 100000;
    ps.redim(n);
    std::mt19937_64 rng(5);
    std::uniform_real_distribution<double> u(0, 1);
    Box3 ext;
    for (int i = 1; i <= n; ++i) {
        const double x = 99.9 * u(rng), y = 99.9 * u(rng), z = 50 + u(rng);
        ps.setRow(i, x, y, z, 0, 0, true);
        ps.set(i, PointSet::OnScreen, true);
        // The extent box grows to hold every point, giving the bounds passed to computeSurface.
        ext[Axis::X].include(x);
        ext[Axis::Y].include(y);
        ext[Axis::Z].include(z);
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("surface.dat"));
    for (auto _ : state) {
        // The surface is recomputed from the same points and extents in each iteration.
        const analyses::SurfaceResult r = analyses::computeSurface(ps, ext, 1.0, 1.0, true);
        std::vector<xport::XyzRecord> rec;
        rec.reserve(r.cells.size());
        // The cell coordinates are narrowed from double to float for the XYZ records.
        for (const auto& c : r.cells) rec.push_back({float(c.x), float(c.y), float(c.z)});
        QString error;
        if (!xport::writeXyzFile(path, rec, &error)) {
            state.SkipWithError(error.toUtf8().constData());
            return;
        }
        state.counters["cells"] = double(r.nx * r.ny);
    }
}
BENCHMARK(BM_Surface)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// The platform is set to offscreen before QGuiApplication is made, so the net image can be drawn
// with no display.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
