// Labels: 1,000 final labels with a barcode and three looked-up fields printed to PDF
// through the batch job's code, and one label of the designer painted as the designer's
// template paints it.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <memory>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/site.h"
#include "database/transaction.h"
#include "labels/design.h"
#include "labels/finallabels.h"
#include "labels/render.h"

namespace {

using namespace qx;
using namespace qx::labels;

// Sets both how many Context rows BenchSite inserts and how many final labels the PDF job queues,
// so label i ("D12", i) always has a Context row numbered i.
constexpr int kLabels = 1000;

// The label is dxLabel 3780 by dyLabel 1440, the same rectangle DesignerRedraw paints the design
// into.
Stock letter3x10() {
    Stock s;
    s.name = "Letter 3 x 10";
    s.itemsAcross = 3;
    s.dxLabel = 3780;
    s.dyLabel = 1440;
    s.dxSpace = 180;
    s.xLeft = 270;
    s.yTop = 720;
    return s;
}

// The three Linked elements name the Level, Material and Code fields that BenchSite adds to
// Context.
LabelDesign design() {
    LabelDesign d;
    d.name = "Bench";
    d.elements = {{ElementKind::Squid, "D12-00000", 60, 100, 0},
                  {ElementKind::Normal, "Level", 60, 2200, 0},
                  {ElementKind::Linked, "context:level", 300, 100, 0},
                  {ElementKind::Linked, "context:material", 300, 1300, 0},
                  {ElementKind::Linked, "context:code", 300, 2500, 0},
                  {ElementKind::Box, "", 60, 3400, 0},
                  {ElementKind::Line, "", 620, 100, 3600}};
    d.barcode = true;
    return d;
}

// dir is declared before site, so the folder holding bench.mdb and bench.ini is made first and
// removed only after the database is destroyed.
struct BenchSite {
    QTemporaryDir dir;
    db::Site site;
    BenchSite() {
        site.MainDB = std::make_unique<db::Database>();
        db::Database& db = site.db();
        db.create(dir.filePath("bench.mdb"));
        // The site tables must exist before the three text fields can be added to Context.
        db::CreateSiteTables(db, site.keys);
        for (const char* f : {"Level", "Material", "Code"})
            db.catalogue().addField("Context", db::FieldDef::text(QString::fromLatin1(f), 20));
        site.paths.DatabaseINIFile = dir.filePath("bench.ini");
        // All kLabels inserts share one transaction. Each row gets the same Level, Material and
        // Code literals.
        db::Transaction tx(db);
        db::Statement s = db.prepare(
            "INSERT INTO \"Context\"(\"Unit\",\"ID\",\"Level\",\"Material\",\"Code\") "
            "VALUES(?,?,'L3','lithic','B')");
        for (int i = 1; i <= kLabels; ++i) {
            s.bindAll({QStringLiteral("D12"), db::JustifyID(QString::number(i), 15)});
            s.exec();
            // reset() lets the prepared statement be bound again on the next pass.
            s.reset();
        }
        tx.commit();
        // The design goes into the site's INI file under the name "Bench", the name each queued
        // FinalLabel carries.
        writeDesign(site.paths.DatabaseINIFile, design());
    }
};

// The site and the job are built once, outside the timed loop. Each pass only makes a fresh
// QPdfWriter on the same file, sets it up and prints all kLabels labels.
void FinalLabelsToPdf(benchmark::State& state) {
    BenchSite b;
    FinalSheetJob job;
    job.stock = letter3x10();
    for (int i = 1; i <= kLabels; ++i)
        job.labels << FinalLabel{"D12", QString::number(i), "", "Bench"};
    for (auto _ : state) {
        QPdfWriter pdf(b.dir.filePath("bench.pdf"));
        setUpPdf(pdf, job.stock, "bench");
        const PrintResult r = printFinalLabels(b.site, &pdf, job);
        if (!r.ok) state.SkipWithError(r.error.toStdString().c_str());
    }
}
BENCHMARK(FinalLabelsToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// This needs no database. The canvas is cleared to white each pass, so every redraw starts from a
// blank image.
void DesignerRedraw(benchmark::State& state) {
    const LabelDesign d = design();
    // For example, 3780 / 15 + 1 = 253 and 1440 / 15 + 1 = 97, so the canvas is 253 x 97 pixels.
    QImage canvas(3780 / 15 + 1, 1440 / 15 + 1, QImage::Format_RGB32);
    for (auto _ : state) {
        canvas.fill(Qt::white);
        SheetPainter p(&canvas);
        paintDesign(p, d, QRectF(0, 0, 3780, 1440), "D12", "00000",
                    [&](int i) { return d.elements[i].text; });
        p.finish();
    }
}
BENCHMARK(DesignerRedraw)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The offscreen platform must be set before QGuiApplication is constructed. QGuiApplication is
    // needed for PDF output and image painting.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
