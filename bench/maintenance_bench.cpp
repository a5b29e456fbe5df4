// Data maintenance and Table Manager timings, each against what it must stay close to:
//  - a global change over 10^6 rows with its undo copy, beside the same UPDATE and copy
//    run straight through the sqlite3 C API on the same file (target: at most 1.3 times);
//  - each Table Manager conversion of a 10^5-object data table (target: at most 1 s);
//  - the Table Manager's lists on a site with 1,000 tables (target: at most 0.5 s).
// Sites are made once under /tmp; every timed run works on a fresh copy.

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "records/maintenance.h"
#include "selection/tablemanager.h"
#include "shell/prompter.h"

using namespace qx;

namespace {

constexpr int kRows = 1000000;
constexpr int kObjects = 100000;
const char* kDir = "/tmp/qx-bench-maintenance";

QString path(const char* name) {
    return QStringLiteral("%1/%2").arg(QString::fromLatin1(kDir), QString::fromLatin1(name));
}

// "big.mdb": table Finds (Unit, ID, Level) with kRows rows over 100 levels L0..L99.
// "objects.mdb": a site whose data table Objs has kObjects objects with shots in XYZ.
// "many.mdb": a site with 1,000 small data tables.
void makeSites() {
    QDir().mkpath(QString::fromLatin1(kDir));
    if (!QFile::exists(path("big.mdb"))) {
        db::Database d;
        d.create(path("big.mdb"));
        d.catalogue().createTable(QStringLiteral("Finds"),
                                  {db::FieldDef::text(QStringLiteral("Unit"), 15),
                                   db::FieldDef::text(QStringLiteral("ID"), 15),
                                   db::FieldDef::text(QStringLiteral("Level"), 10)});
        db::Transaction tx(d);
        db::Statement s = d.prepare(QStringLiteral("INSERT INTO Finds VALUES (?, ?, ?)"));
        for (int i = 0; i < kRows; ++i) {
            s.bindText(1, QStringLiteral("U%1").arg(i % 500));
            s.bindText(2, QString::number(i));
            s.bindText(3, QStringLiteral("L%1").arg(i % 100));
            s.exec();
            s.reset();
        }
        tx.commit();
    }
    if (!QFile::exists(path("objects.mdb"))) {
        db::Database d;
        d.create(path("objects.mdb"));
        db::CreateSiteTables(d, {});
        d.catalogue().createTable(QStringLiteral("Objs"),
                                  {db::FieldDef::text(QStringLiteral("Unit"), 15),
                                   db::FieldDef::text(QStringLiteral("ID"), 15)});
        db::Transaction tx(d);
        db::Statement o = d.prepare(QStringLiteral("INSERT INTO Objs VALUES (?, ?)"));
        db::Statement x = d.prepare(QStringLiteral(
            "INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES (?, ?, 0, ?, 1, 1)"));
        for (int i = 0; i < kObjects; ++i) {
            const QString unit = QStringLiteral("U%1").arg(i % 100);
            const QString id = db::JustifyID(QString::number(i), 15);
            o.bindText(1, unit);
            o.bindText(2, id);
            o.exec();
            o.reset();
            x.bindText(1, unit);
            x.bindText(2, id);
            x.bindDouble(3, i);
            x.exec();
            x.reset();
        }
        tx.commit();
        db::EnsureIndexes(d, QStringLiteral("Objs"));
    }
    if (!QFile::exists(path("many.mdb"))) {
        db::Database d;
        d.create(path("many.mdb"));
        db::CreateSiteTables(d, {});
        db::Transaction tx(d);
        for (int i = 0; i < 1000; ++i)
            d.catalogue().createTable(QStringLiteral("T%1").arg(i),
                                      {db::FieldDef::text(QStringLiteral("Unit"), 15),
                                       db::FieldDef::text(QStringLiteral("ID"), 15)});
        tx.commit();
    }
}

QString freshCopy(const char* name) {
    const QString to = path("work.mdb");
    QFile::remove(to);
    QFile::remove(to + QStringLiteral("-wal"));
    QFile::remove(to + QStringLiteral("-shm"));
    QFile::copy(path(name), to);
    return to;
}

QStringList levels() {
    QStringList v;
    for (int i = 0; i < 100; ++i) v << QStringLiteral("L%1").arg(i);
    return v;
}

void BM_GlobalChangeWithUndo(benchmark::State& state) {
    makeSites();
    for (auto _ : state) {
        state.PauseTiming();
        const QString p = freshCopy("big.mdb");
        db::Database d;
        d.open(p);
        rec::UndoStore undo;
        state.ResumeTiming();
        const rec::ChangeResult r = rec::applyGlobalChange(
            d,
            {QStringLiteral("Finds"), QStringLiteral("Level"), levels(), QStringLiteral("X"), {}},
            &undo);
        if (!r.ok || r.rows != kRows) state.SkipWithError("global change failed");
    }
}
BENCHMARK(BM_GlobalChangeWithUndo)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same work straight through SQLite: the old values copied to a temporary table by
// rowid, then the UPDATE, in one transaction, 40 values per statement.
void BM_GlobalChangeSqlite(benchmark::State& state) {
    makeSites();
    for (auto _ : state) {
        state.PauseTiming();
        const QString p = freshCopy("big.mdb");
        sqlite3* h = nullptr;
        sqlite3_open(p.toUtf8().constData(), &h);
        sqlite3_exec(h, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;", nullptr, nullptr,
                     nullptr);
        state.ResumeTiming();
        sqlite3_exec(h, "BEGIN; CREATE TEMP TABLE u (rid INTEGER PRIMARY KEY, Level TEXT);",
                     nullptr, nullptr, nullptr);
        const QStringList v = levels();
        for (int from = 0; from < v.size(); from += 40) {
            QStringList lits;
            for (int i = from; i < std::min<int>(from + 40, v.size()); ++i)
                lits << QStringLiteral("'%1'").arg(v[i]);
            const QString in = lits.join(QLatin1Char(','));
            const QByteArray sql =
                QStringLiteral(
                    "INSERT INTO u SELECT rowid, Level FROM Finds WHERE Level IN (%1); "
                    "UPDATE Finds SET Level = 'X' WHERE Level IN (%1);")
                    .arg(in)
                    .toUtf8();
            sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(h, "COMMIT;", nullptr, nullptr, nullptr);
        state.PauseTiming();
        sqlite3_close(h);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GlobalChangeSqlite)->Unit(benchmark::kMillisecond)->Iterations(3);

// One conversion of the 10^5-object table Objs (copies, so the source stays): 0 onto
// PlotFiles, 1 onto Overlays, 2 onto a workbook.
void BM_TableManagerConversion(benchmark::State& state) {
    makeSites();
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    for (auto _ : state) {
        state.PauseTiming();
        const QString p = freshCopy("objects.mdb");
        db::Database d;
        d.open(p);
        sel::TableManager tm(d, {}, {});
        prompts.pushInput(QStringLiteral("made"));
        state.ResumeTiming();
        bool ok = false;
        switch (state.range(0)) {
            case 0:
                ok = tm.drop({sel::TmKind::DataTable, "objs"}, sel::TmList::PlotFiles, true);
                break;
            case 1:
                ok = tm.drop({sel::TmKind::DataTable, "objs"}, sel::TmList::Overlays, true);
                break;
            default:
                ok = tm.drop({sel::TmKind::DataTable, "objs"}, sel::TmList::Workbooks, true,
                             sel::kNewWorkbookRow);
        }
        if (!ok) state.SkipWithError("conversion failed");
    }
}
BENCHMARK(BM_TableManagerConversion)
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

void BM_TableManagerOpen1000Tables(benchmark::State& state) {
    makeSites();
    db::Database d;
    d.open(path("many.mdb"), true);
    for (auto _ : state) {
        sel::TableManager tm(d, {}, {});
        if (tm.dataTables().size() < 1000) state.SkipWithError("tables missing");
    }
}
BENCHMARK(BM_TableManagerOpen1000Tables)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
