// Pictures: thumbnails of camera JPEGs (beside vipsthumbnail when it is installed), the
// first screen of a thumbnail browser (75 cells: file look-ups and thumbnail loads), and the
// folder update of a folder whose thumbnails are all present.
//
//   QX_BENCH_CAMERA=200 bench_images_bench   (camera pictures; default 20, 12 megapixels)
//   QX_BENCH_FOLDER=10000                    (pictures of the folder update; default 10000)

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/engine.h"
#include "database/imagequeries.h"
#include "images/folderupdate.h"
#include "images/imagestore.h"

namespace {

using namespace qx;

// Returns the fallback when the variable is unset, is not a whole number, or is zero or negative.
// For example, "abc" and "0" both give the fallback.
int envInt(const char* name, int fallback) {
    bool ok = false;
    const int v = qEnvironmentVariable(name).toInt(&ok);
    return ok && v > 0 ? v : fallback;
}

// Draws a picture that depends only on size and seed. The seed shifts two colours and the X of the
// squares. The 200 squares of 40 × 40 are placed by modular arithmetic, so their corners stay
// inside the image.
QImage scene(QSize size, int seed) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(40 + seed % 50, 90, 200));
    QPainter p(&img);
    p.setBrush(QColor(120, 20 + seed % 100, 20));
    p.drawEllipse(QRect(size.width() / 4, size.height() / 4, size.width() / 2, size.height() / 2));
    for (int i = 0; i < 200; ++i)
        p.fillRect(QRect((i * 7919 + seed) % size.width(), (i * 104729) % size.height(), 40, 40),
                   QColor(i % 255, (i * 3) % 255, (i * 7) % 255));
    return img;
}

// Camera pictures of 4000 x 3000, written once per run.
struct CameraFolder {
    QTemporaryDir dir;
    QStringList files;
    // Writes n copies of one 4000 × 3000 picture at quality 92, named DSC_0000.JPG, DSC_0001.JPG
    // and so on.
    CameraFolder() {
        const int n = envInt("QX_BENCH_CAMERA", 20);
        const QImage base = scene({4000, 3000}, 1);
        for (int i = 0; i < n; ++i) {
            const QString path =
                dir.filePath(QStringLiteral("DSC_%1.JPG").arg(i, 4, 10, QChar(u'0')));
            QImageWriter w(path, "jpg");
            w.setQuality(92);
            w.write(base);
            files << path;
        }
    }
};

CameraFolder& camera() {
    static CameraFolder c;
    return c;
}

// Only the makeThumbnail loop is timed. The vipsthumbnail run comes after it and is reported as a
// counter, not as benchmark time.
void BM_CameraThumbnails(benchmark::State& state) {
    CameraFolder& c = camera();
    QTemporaryDir out;
    for (auto _ : state) {
        for (const QString& f : c.files) {
            QString error;
            img::makeThumbnail(f, out.filePath(QFileInfo(f).completeBaseName() + ".bmp"),
                               img::ThumbnailRule::Cover, img::kProcessCell, &error);
        }
    }
    state.counters["pictures"] = double(c.files.size());
    // The same files and size through vipsthumbnail, when it is installed.
    const QString vips = QStandardPaths::findExecutable(QStringLiteral("vipsthumbnail"));
    if (!vips.isEmpty()) {
        QElapsedTimer t;
        t.start();
        QProcess p;
        // vipsthumbnail replaces %s with each input's base name, and 89x67 is the same size as the
        // thumbnails of the image site.
        p.start(vips, QStringList{QStringLiteral("--size"), QStringLiteral("89x67"),
                                  QStringLiteral("-o"), out.filePath(QStringLiteral("%s.v.jpg"))} +
                          c.files);
        p.waitForFinished(-1);
        state.counters["vipsthumbnail_ms"] = double(t.elapsed());
    }
}
BENCHMARK(BM_CameraThumbnails)->Unit(benchmark::kMillisecond)->Iterations(1);

// A site with N pictures in 100 units, their rows and thumbnails.
struct ImageSite {
    QTemporaryDir dir;
    db::Database db;
    img::ImageFolders folders;
    int n = 0;
    // Picture i belongs to unit U(i mod 100) with ID i / 100 + 1. For example, i = 250 is U50, ID
    // 3. Each picture has its JPEG, its BMP thumbnail and a row marked checked, thumbnail-checked
    // and processed. Only the first 100 pictures add a Context row, one per unit with ID 1.
    ImageSite() {
        n = envInt("QX_BENCH_FOLDER", 10000);
        db.create(dir.filePath("site.mdb"));
        db::CreateSiteTables(db, {}, true);
        folders.imagePath = dir.filePath("images");
        folders.imageType = "JPG";
        // Both files are encoded once into memory and the same bytes are written for every
        // picture.
        QByteArray jpg, bmp;
        {
            QBuffer b(&jpg);
            b.open(QIODevice::WriteOnly);
            scene({64, 48}, 3).save(&b, "jpg");
        }
        {
            QBuffer b(&bmp);
            b.open(QIODevice::WriteOnly);
            scene({89, 67}, 3).save(&b, "bmp");
        }
        // All rows are inserted in one transaction.
        db::Transaction tx(db);
        db::ArtifactImageQueries q(db);
        for (int i = 0; i < n; ++i) {
            const QString unit = QStringLiteral("U%1").arg(i % 100);
            const QString id = QString::number(i / 100 + 1);
            if (i < 100)
                db.execute("INSERT INTO Context(Unit, ID) VALUES(?, ?)",
                           {unit, db::JustifyID("1", 15)});
            const QString name = img::artifactImageName(unit, id, 0, "JPG");
            QDir().mkpath(folders.imagePath + "/" + unit);
            QDir().mkpath(folders.imagePath + "/Thumbnails/" + unit);
            QFile f(folders.imagePath + "/" + unit + "/" + name);
            f.open(QIODevice::WriteOnly);
            f.write(jpg);
            QFile t(folders.imagePath + "/Thumbnails/" + unit + "/" + img::thumbnailName(name));
            t.open(QIODevice::WriteOnly);
            t.write(bmp);
            db::ArtifactImageRow r;
            r.unit = unit;
            r.id = db::JustifyID(id, 15);
            r.checked = r.thumbnailChecked = r.processed = true;
            q.insert(r);
        }
        tx.commit();
    }
};

ImageSite& site() {
    static ImageSite s;
    return s;
}

void BM_FolderUpdateNothingToDo(benchmark::State& state) {
    ImageSite& s = site();
    QTemporaryDir trace;
    for (auto _ : state) {
        const img::FolderUpdateResult r = img::updateArtifactFolder(
            s.db, s.folders, 15, silentProgress(), trace.filePath("checkimages.txt"));
        // The site is built so that the update has nothing to do. Any addition, removal or new
        // thumbnail makes the run skip with an error.
        if (!r.ok || r.added || r.removed || r.thumbnails) state.SkipWithError("changed");
    }
    state.counters["pictures"] = s.n;
}
BENCHMARK(BM_FolderUpdateNothingToDo)->Unit(benchmark::kMillisecond);

// What a browser does for its first screen: 75 cells' files looked up and thumbnails read.
void BM_BrowserFirstScreen(benchmark::State& state) {
    ImageSite& s = site();
    for (auto _ : state) {
        int loaded = 0;
        // With i below 100, i / 100 is 0, so the 75 cells are units U0..U74, each with ID 1.
        for (int i = 0; i < 75; ++i) {
            const QString unit = QStringLiteral("U%1").arg(i % 100);
            const auto files = img::objectImages(s.folders, unit, QString::number(i / 100 + 1));
            if (files.empty()) continue;
            const QString t =
                img::artifactThumbnail(s.folders, unit, QFileInfo(files[0].path).fileName(), true);
            // Counts the thumbnails that load as non-null images.
            loaded += !QImage(t).isNull();
        }
        benchmark::DoNotOptimize(loaded);
    }
}
BENCHMARK(BM_BrowserFirstScreen)->Unit(benchmark::kMillisecond);

}  // namespace

// The offscreen platform lets QGuiApplication start without a display, so QImage and QPainter can
// run in the benchmarks.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
