// Appending a day's field data to a big site, archiving it, and parsing a configuration.
//
// The site (10^6 shots) is made once in a temporary folder; each append runs on a fresh
// copy of it. QX_BENCH_SITE may name an existing demo folder to skip making one.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/demosite.h"
#include "database/coretables.h"
#include "database/engine.h"
#include "fieldexchange/archive.h"
#include "fieldexchange/fieldconfig.h"
#include "fieldexchange/fieldimport.h"
#include "shell/prompter.h"

namespace {

using namespace qx;

constexpr int kSiteShots = 1000000;
constexpr int kNewShots = 100000;

// The site lies in QX_BENCH_SITE's folder, or in tmp, and is made only when demo.mdb is missing
// there. The field database is always made anew in tmp.
struct Data {
    QTemporaryDir tmp;
    QString site, field, cfg;

    Data() {
        const QByteArray given = qgetenv("QX_BENCH_SITE");
        const QString dir = given.isEmpty() ? tmp.path() : QString::fromLocal8Bit(given);
        site = QDir(dir).filePath("demo.mdb");
        if (!QFile::exists(site)) {
            app::DemoOptions o;
            o.shots = kSiteShots;
            app::DemoSummary s;
            QString e;
            if (!app::makeDemoSite(dir, o, &s, &e)) qFatal("demo: %s", qPrintable(e));
        }
        // A field database of new shots: new objects in every unit, two shots for every
        // tenth, with a duplicate of an existing object every thousand shots.
        field = tmp.filePath("field.mdb");
        db::Database f;
        f.create(field);
        f.catalogue().createTable(
            "Points",
            {db::FieldDef::text("Unit", 15), db::FieldDef::text("ID", 15),
             db::FieldDef::number("Suffix", db::TypeInteger),
             db::FieldDef::number("Prism", db::TypeSingle),
             db::FieldDef::number("X", db::TypeDouble), db::FieldDef::number("Y", db::TypeDouble),
             db::FieldDef::number("Z", db::TypeDouble), db::FieldDef::text("CODE", 20),
             db::FieldDef::text("LEVEL", 10)});
        // All 10^5 inserts share one transaction.
        db::Transaction tx(f);
        db::Statement ins = f.prepare(
            "INSERT INTO Points(Unit, ID, Suffix, Prism, X, Y, Z, CODE, LEVEL) "
            "VALUES(?,?,?,0.15,?,?,?,'LITHIC','4')");
        // Object obj gets unit letter K + obj mod 10 (K..T) and number 20 + (obj / 10) mod 8,
        // giving 80 units. Its ID is 900000 + obj / 80. For example, obj = 0 is K20, ID 900000,
        // with two shots (suffix 0 and 1). obj = 81 is L20, ID 900001, with one shot.
        int n = 0, obj = 0;
        while (n < kNewShots) {
            const QString unit = QChar(u'K' + obj % 10) + QString::number(20 + (obj / 10) % 8);
            const int id = 900000 + obj / 80;
            const int shots = obj % 10 == 0 ? 2 : 1;
            for (int s = 0; s < shots && n < kNewShots; ++s, ++n) {
                // Every thousandth shot (n = 999, 1999, …) takes ID 1 and suffix 0 instead of the
                // object's own. Prism, CODE and LEVEL are constants in the SQL, so six values fill
                // the six placeholders.
                const bool dup = n % 1000 == 999;
                ins.bindAll({unit, QString::number(dup ? 1 : id), dup ? 0 : s, 1000.0 + n % 97,
                             2000.0 + n % 89, 99.0});
                ins.exec();
                // The statement is reset after each exec before it is bound again.
                ins.reset();
            }
            ++obj;
        }
        tx.commit();
    }
};

Data& data() {
    static Data d;
    return d;
}

// The scripted prompter answers every question during the append. The site is copied afresh while
// timing is paused, so only the append is measured.
void BM_AppendNewShots(benchmark::State& state) {
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    Data& d = data();
    const QString work = d.tmp.filePath("work.mdb");
    db::Database field;
    field.open(d.field);
    field::FieldKeys keys;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(work);
        QFile::copy(d.site, work);
        db::Database site;
        site.open(work);
        state.ResumeTiming();
        const field::FieldImportResult r =
            field::FieldImporter(site).append(field, "Points", keys, {});
        state.PauseTiming();
        // The check runs untimed. Every new shot must land in XYZ or among the bad rows, so the
        // two counts must add up to kNewShots.
        if (!r.ok || r.addedXYZ + r.addedBad != kNewShots) state.SkipWithError("append failed");
        state.counters["xyz"] = double(r.addedXYZ);
        state.counters["bad"] = double(r.addedBad);
        site.close();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppendNewShots)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ArchiveNewShots(benchmark::State& state) {
    Data& d = data();
    db::Database field;
    field.open(d.field);
    const QString out = d.tmp.filePath("archive.txt");
    for (auto _ : state) {
        // Writes the whole Points table of the field database as text and expects one row per
        // shot.
        const field::ArchiveResult r = field::WriteArchiveText(field, "Points", out);
        if (r.rows != kNewShots) state.SkipWithError("archive failed");
    }
}
BENCHMARK(BM_ArchiveNewShots)->Unit(benchmark::kMillisecond);

void BM_ParseConfig100Fields(benchmark::State& state) {
    QTemporaryDir tmp;
    QByteArray text = "SITE: Bench\r\n";
    // Makes 100 FIELD sections with CRLF endings. For example, i = 0 gives "FIELD: F0", "F0: INPUT
    // MENU", "F0: PROMPT Value of F0" and "F0: MENULIST a b c d e".
    for (int i = 0; i < 100; ++i) {
        const QByteArray n = "F" + QByteArray::number(i);
        text += "FIELD: " + n + "\r\n" + n + ": INPUT MENU\r\n" + n + ": PROMPT Value of " + n +
                "\r\n" + n + ": MENULIST a b c d e\r\n";
    }
    const QString path = tmp.filePath("big.cfg");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    for (auto _ : state) {
        // The file is read from disk and parsed in every iteration.
        const field::FieldConfig c = field::ReadFieldConfig(path);
        if (c.fieldCount() != 100) state.SkipWithError("parse failed");
    }
}
BENCHMARK(BM_ParseConfig100Fields)->Unit(benchmark::kMicrosecond);

// A handheld configuration of 8,000 field sections (about 250 KB): read once, not once
// per field.
void BM_ReadHandheld8000Fields(benchmark::State& state) {
    QTemporaryDir tmp;
    const QString path = tmp.filePath("handheld.cfg");
    // A header section comes first, then 8,000 [FIELDi] sections of Type, Length and Prompt.
    QByteArray text = "[Sighter]\r\nPointTable=Points\r\nunitfields=Unit,ID\r\n";
    for (int i = 0; i < 8000; ++i)
        text += "[FIELD" + QByteArray::number(i) +
                "]\r\nType=TEXT\r\nLength=10\r\nPrompt=Field number " + QByteArray::number(i) +
                "\r\n";
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    f.close();
    for (auto _ : state) {
        field::SighterFieldList l;
        field::ReadSighterFieldList(path, l);
        // Skips with an error unless one field type comes back per section.
        if (l.fieldTypes.size() != 8000) state.SkipWithError("read failed");
    }
}
BENCHMARK(BM_ReadHandheld8000Fields)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
