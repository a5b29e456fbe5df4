// Engine speed: bulk XYZ inserts, ordered INSERT ... SELECT, bulk fetch, translation.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <vector>

#include "database/coretables.h"
#include "database/engine.h"

using namespace qx::db;

namespace {

constexpr int kRows = 1000000;

// Wraps every insert in one transaction and prepares the statement once, rebinding it for each
// row. For example, i = 5 gives Unit U5, ID JustifyID("2"), Suffix 1 and X, Y, Z = 0.05, 0.10,
// 0.15. Consecutive i share an ID with Suffix 0 then 1, and units cycle through i mod 97.
void fillXYZ(Database& db, int n) {
    db.begin();
    Statement st =
        db.prepareJet("INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES (?, ?, ?, ?, ?, ?)");
    for (int i = 0; i < n; ++i) {
        st.bindText(1, QStringLiteral("U%1").arg(i % 97));
        st.bindText(2, JustifyID(QString::number(i / 2), 15));
        st.bindInt(3, i % 2);
        st.bindDouble(4, i * 0.01);
        st.bindDouble(5, i * 0.02);
        st.bindDouble(6, i * 0.03);
        st.exec();
    }
    db.commit();
}

// The database and the table are built while timing is paused, so only the million inserts are
// measured.
void BM_InsertXYZ(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        Database db;
        db.create(dir.filePath("b.mdb"));
        CreateXYZTable(db, 15, 15);
        state.ResumeTiming();
        fillXYZ(db, kRows);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_InsertXYZ)->Unit(benchmark::kMillisecond)->Iterations(1);

struct Filled {
    QTemporaryDir dir;
    Database db;
    Filled() {
        db.create(dir.filePath("f.mdb"));
        CreateXYZTable(db, 15, 15);
        fillXYZ(db, kRows);
    }
};
// The static filled database is built on first use and shared by the fetch and insert-select
// benchmarks.
Filled& filled() {
    static Filled f;
    return f;
}

void BM_InsertSelectOrdered(benchmark::State& state) {
    Database& db = filled().db;
    for (auto _ : state) {
        state.PauseTiming();
        // Dropping and recreating the table is untimed, so every timed insert goes into an empty
        // Copy.
        db.execute("DROP TABLE Copy");
        db.execute(
            "CREATE TABLE Copy (Unit TEXT(15), ID TEXT(15), Suffix SHORT, X SINGLE, Y SINGLE, Z "
            "SINGLE, RC LONG)");
        state.ResumeTiming();
        db.execute(
            "INSERT INTO Copy (Unit, ID, Suffix, X, Y, Z, RC) SELECT Unit, ID, Suffix, X, Y, Z, "
            "RecordCounter FROM XYZ ORDER BY Unit, ID, Suffix");
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_InsertSelectOrdered)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_FetchXYZSuffix(benchmark::State& state) {
    Database& db = filled().db;
    std::vector<double> x, y, z;
    std::vector<int> suffix;
    for (auto _ : state) {
        // The vectors are cleared and re-reserved each pass, so after the first pass their storage
        // is reused.
        x.clear();
        y.clear();
        z.clear();
        suffix.clear();
        x.reserve(kRows);
        y.reserve(kRows);
        z.reserve(kRows);
        suffix.reserve(kRows);
        db.forEachRow("SELECT X, Y, Z, Suffix FROM XYZ", {}, [&](const Statement& s) {
            x.push_back(s.doubleValue(0));
            y.push_back(s.doubleValue(1));
            z.push_back(s.doubleValue(2));
            suffix.push_back(int(s.intValue(3)));
            return true;
        });
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_FetchXYZSuffix)->Unit(benchmark::kMillisecond)->Iterations(3);

// Each iteration translates one statement on an empty, newly made database. The unit is
// microseconds because one translation is short.
void BM_Translate(benchmark::State& state) {
    QTemporaryDir dir;
    Database db;
    db.create(dir.filePath("t.mdb"));
    int i = 0;
    for (auto _ : state) {
        // A fresh text each time defeats the translation cache.
        const QString sql =
            QStringLiteral(
                "SELECT DISTINCT [XYZ].[Unit], [XYZ].[ID], Max(Len(id)) AS L FROM XYZ "
                "INNER JOIN Context ON (XYZ.Unit = Context.Unit) AND (XYZ.ID = Context.ID) "
                "WHERE Trim(XYZ.ID) < 'A' AND XYZ.Suffix = %1 AND Context.Unit Like 'A*' "
                "GROUP BY [XYZ].[Unit], [XYZ].[ID] ORDER BY [XYZ].[Unit]")
                .arg(i++);
        // Keeps the translated text from being optimised away.
        benchmark::DoNotOptimize(db.translate(sql));
    }
}
BENCHMARK(BM_Translate)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
