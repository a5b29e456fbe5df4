// A Tabulo data file of 10^4 records imported into a receiving table of a 10^6-shot
// demonstration site (every record checked against the table and XYZ), on a fresh copy of
// the site each time; as the import window runs it after "Import".
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/demosite.h"
#include "database/engine.h"
#include "fieldexchange/tabulo.h"

namespace {

using namespace qx;

// The number of data records written, not counting the repeated lines.
constexpr int kRecords = 10000;

struct Data {
    QTemporaryDir tmp;
    QString site, data;
    bool ok = false;
    // ok becomes true only when the demo is made, exactly kRecords records are generated, and the
    // whole text is written.
    Data() {
        site = tmp.filePath("demo.mdb");
        app::DemoOptions o;
        o.shots = 1000000;
        app::DemoSummary s;
        QString e;
        if (!app::makeDemoSite(tmp.path(), o, &s, &e)) return;
        db::Database d;
        d.open(site);
        // The receiving table is added to the demo itself, so every working copy starts with it
        // empty.
        d.catalogue().createTable(
            "Lithics", {db::FieldDef::text("Unit", 15), db::FieldDef::text("ID", 15),
                        db::FieldDef::number("Length", db::TypeSingle),
                        db::FieldDef::number("Width", db::TypeInteger),
                        db::FieldDef::text("Material", 10), db::FieldDef::text("Notes", 20)});
        // Every 50th object of the site, with one record in a hundred a duplicate and one
        // in a hundred an object that does not exist.
        QByteArray text;
        int n = 0;
        d.forEachRow("SELECT Unit, ID FROM Context ORDER BY Unit, ID", {},
                     [&](const db::Statement& st) {
                         // k is a static local of the lambda, so it counts every row across the
                         // scan; a nonzero k % 50 skips the row, which keeps rows 0, 50, 100 and
                         // so on.
                         static int k = 0;
                         if (k++ % 50) return true;
                         const QByteArray unit = st.textValue(0).toLatin1();
                         QByteArray id = st.textValue(1).trimmed().toLatin1();
                         // Records 99, 199 and so on get an ID that is meant to match no object.
                         if (n % 100 == 99) id = "999999";
                         // Each line reads "unit-id",length,12,"flint","note n" with CRLF, and
                         // length = 10 + n % 40; for example, n = 45 gives 55.
                         text += '"' + unit + '-' + id + "\"," + QByteArray::number(10 + n % 40) +
                                 ",12,\"flint\",\"note " + QByteArray::number(n) + "\"\r\n";
                         // The search starts three characters from the end, so it skips the line's
                         // own CRLF and finds the one before; +2 steps past it, and mid copies the
                         // last line again. Records 50, 150 and so on repeat, 100 in all, and the
                         // repeats do not count towards n.
                         if (n % 100 == 50) text += text.mid(text.lastIndexOf("\r\n", -3) + 2);
                         // Returning false stops the scan once kRecords lines are made; with fewer
                         // objects, n stays short and ok stays false.
                         return ++n < kRecords;
                     });
        data = tmp.filePath("day.dat");
        QFile f(data);
        ok = n == kRecords && f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
    }
};

Data& data() {
    static Data d;
    return d;
}

void BM_TabuloImport10kInto1MShotSite(benchmark::State& state) {
    Data& d = data();
    if (!d.ok) return state.SkipWithError("fixture not made");
    const QString work = d.tmp.filePath("work.mdb");
    const QString file = d.tmp.filePath("work.dat");
    const QStringList cfg = {"SQUID", "LENGTH", "WIDTH", "MATERIAL", "NOTES"};
    field::TabuloResult r;
    for (auto _ : state) {
        state.PauseTiming();
        // QFile::copy does not overwrite, so the old copies are removed first; each import starts
        // from the same site and data file, untimed.
        QFile::remove(work);
        QFile::copy(d.site, work);
        QFile::remove(file);
        QFile::copy(d.data, file);
        db::Database site;
        site.open(work);
        field::TabuloImporter imp(site);
        QString error;
        // Preparing the table is untimed, and its error text is not checked.
        imp.prepareReceiving("Lithics", &error);
        state.ResumeTiming();
        // Building the duplicate index, when needed, counts as part of the import time.
        if (!imp.hasDupIndex("Lithics")) imp.createDupIndex("Lithics");
        // The callback returns true for every string it is given.
        r = imp.importFiles(cfg, {file}, "Lithics", {}, [](const QString&) { return true; });
        state.PauseTiming();
        if (!r.ok) state.SkipWithError("import failed");
        // The database is closed before the next iteration removes and replaces its file.
        site.close();
        state.ResumeTiming();
    }
    // Taken from the last iteration.
    state.counters["added"] = double(r.added);
    state.counters["diverted"] = double(r.diverted());
}
BENCHMARK(BM_TabuloImport10kInto1MShotSite)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
