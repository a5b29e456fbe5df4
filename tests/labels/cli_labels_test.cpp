// quarrix-cli labels: field labels and final labels of the demonstration site to PDF.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "database/engine.h"
#include "labels/design.h"
#include "labels/stocks.h"
#include "labeltest.h"

using namespace qx;

namespace {

// Outcome of one CLI run: its exit code plus its stdout and stderr, each read whole and decoded as
// UTF-8.
struct CliRun {
    int code = -1;
    QString out, err;
};

// Each test gets a fresh temporary folder holding a demonstration site and the CLI's own data
// folder, so tests share no files and leave nothing in the real user's data.
class CliLabels : public ::testing::Test {
  protected:
    void SetUp() override {
        env = QProcessEnvironment::systemEnvironment();
        // Points the CLI's data folder inside the temporary folder; defaultStock later opens the
        // catalogue at data/quarrix/LabelSizes.mdb under it.
        env.insert("XDG_DATA_HOME", dir.filePath("data"));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        // Every test needs the demonstration site, so a failed demo run stops the test before site
        // is set.
        const CliRun demo = run({"demo", dir.path(), "--shots", "400"});
        ASSERT_EQ(demo.code, 0) << demo.err.toStdString();
        site = dir.filePath("demo.mdb");
    }
    CliRun run(const QStringList& args) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(QX_CLI_PATH), args);
        // Waits at most two minutes, then reads whatever exit code and output the process has.
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    // Renders each page at 300 dpi and decodes every cell of the stock's layout, pages first, then
    // cells in layout order. Empty cells are dropped, and several rows read in one cell are joined
    // with "|". For example, 42 labels on 3 x 7 sheets give 42 entries.
    QStringList barcodesInOrder(const QString& pdf, labels::Stock stock) {
        QTemporaryDir images;
        const auto pages = labeltest::pdfImages(pdf, images.path(), 300);
        const labels::SheetLayout layout = labels::layoutSheet(stock);
        QStringList out;
        for (const QImage& page : pages)
            for (const QRectF& cell : layout.cells) {
                const QStringList t = labeltest::decodeRows(labeltest::crop(page, cell, 300));
                if (!t.isEmpty()) out << t.join("|");
            }
        return out;
    }
    // The same cells read by an independent reader, zbarimg (one symbology: Code 39).
    QStringList zbarInOrder(const QString& pdf, labels::Stock stock) {
        QTemporaryDir images;
        const auto pages = labeltest::pdfImages(pdf, images.path(), 300);
        const labels::SheetLayout layout = labels::layoutSheet(stock);
        QStringList out;
        int n = 0;
        for (const QImage& page : pages)
            for (const QRectF& cell : layout.cells) {
                // n counts cells across all pages, so each crop gets its own file.
                const QString png = images.filePath(QStringLiteral("cell%1.png").arg(++n));
                // A failed save returns a single marker entry, so the comparison fails instead of
                // quietly shortening the list.
                if (!labeltest::crop(page, cell, 300).save(png)) return {"<cannot save>"};
                QProcess z;
                // -Sdisable turns every symbology off before Code 39 is re-enabled; --raw prints
                // only the data, one symbol per line.
                z.start("zbarimg", {"-q", "--raw", "-Sdisable", "-Scode39.enable", png});
                z.waitForFinished(60000);
                const QString t = QString::fromUtf8(z.readAllStandardOutput()).trimmed();
                // Joined with "|" as in barcodesInOrder, so both readers' lists can be compared
                // with the same expectation.
                if (!t.isEmpty()) out << t.split('\n').join("|");
            }
        return out;
    }
    // If the catalogue is empty, value(0) yields a default Stock, and the failed name check then
    // shows up in the test.
    labels::Stock defaultStock() {
        labels::StockCatalogue c;
        EXPECT_TRUE(c.open(dir.filePath("data/quarrix/LabelSizes.mdb")));
        return c.allStocks().value(0);
    }

    QTemporaryDir dir;
    QProcessEnvironment env;
    QString site;
};

}  // namespace

// Two pages of a 3 x 7 stock hold 2 x 21 = 42 labels, numbered K20-1 to K20-42 from --start 1.
TEST_F(CliLabels, FieldLabelsNumberTwoWholePagesAndRememberTheLast) {
    const QString pdf = dir.filePath("f.pdf");
    const CliRun r =
        run({"labels", site, "--field", "K20", "--start", "1", "--pages", "2", "--out", pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The catalogue was made in the user's data folder; its default stock is A4 3 x 7.
    const labels::Stock stock = defaultStock();
    EXPECT_EQ(stock.name, "A4 3 x 7");
    EXPECT_EQ(r.out, "labels\t42\npages\t2\n");
    EXPECT_EQ(labeltest::pdfPages(pdf), 2);
    QStringList expected;
    for (int n = 1; n <= 42; ++n) expected << QStringLiteral("K20-%1").arg(n);
    EXPECT_EQ(barcodesInOrder(pdf, stock), expected);
    // A missing zbarimg counts as a failure, not a skip, so the independent check is never
    // silently lost.
    if (QStandardPaths::findExecutable("zbarimg").isEmpty()) {
        ADD_FAILURE() << "zbarimg (zbar-tools) is not installed";
    } else {
        EXPECT_EQ(zbarInOrder(pdf, stock), expected);
    }

    db::Database db;
    ASSERT_TRUE(db.open(site));
    // The unit's LastLabel holds the last number printed, 42.
    EXPECT_EQ(db.scalar("SELECT LastLabel FROM FieldLabels WHERE Unit = 'K20'").toInt(), 42);
}

// The design file is named after the site and looked up as "tag". The object "k20-1" is printed as
// K20-1. Position 21 is the last cell of page one, so the second label starts page two.
TEST_F(CliLabels, FinalLabelsStartAtTheGivenPositionAndMistakesPrintNothing) {
    labels::LabelDesign d;
    d.name = "Tag";
    d.elements = {{labels::ElementKind::Squid, "D12-00000", 100, 100, 0}};
    d.barcode = true;
    ASSERT_TRUE(labels::writeDesign(dir.filePath("demo.ini"), d));
    const QString pdf = dir.filePath("final.pdf");
    CliRun r = run({"labels", site, "--design", "tag", "--objects", "k20-1,K20-2",
                    "--start-position", "21", "--out", pdf});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "labels\t2\npages\t2\n");
    EXPECT_EQ(barcodesInOrder(pdf, defaultStock()), (QStringList{"K20-1", "K20-2"}));

    const QString bad = dir.filePath("bad.pdf");
    const struct {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{"--design", "Tag", "--objects", "K20-1.0"}, 1, "Parity Error -- K20-1.0"},
        {{"--design", "Tag", "--objects", "K20-99999"}, 1, "Artifact not found in Database"},
        {{"--design", "Nope", "--objects", "K20-1"}, 1, "is not defined"},
        {{"--field", "K_20", "--start", "1"}, 1, "cannot be printed as a barcode"},
        {{"--field", "K20", "--start", "1", "--stock", "99"}, 1, "no label stock with ID 99"},
        {{"--field", "K20", "--start", "x"}, 2, "bad value"},
        {{"--field", "K20", "--start", "1", "--pages", "101"}, 2, "bad value"},
    };
    // Every run writes to the same bad path. Data errors exit with 1, and option values that fail
    // to parse or are out of range exit with 2. No failing run may leave a PDF behind.
    for (const auto& c : cases) {
        r = run(QStringList{"labels", site} + c.args + QStringList{"--out", bad});
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(bad)) << c.args.join(' ').toStdString();
    }
}
