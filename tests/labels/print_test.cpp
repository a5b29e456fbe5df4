// Sheets printed through the real printing code to PDF: where the texts are
// (pdftotext -bbox-layout), what every barcode decodes to in its own label cell (the page
// rasterised, each cell cropped and its rows decoded), the page count, and what is stored
// once the job has ended.

#include <gtest/gtest.h>

#include <QFileInfo>
#include <QPdfWriter>

#include "database/checkdigit.h"
#include "labelfixture.h"
#include "labels/barcode.h"
#include "labels/design.h"
#include "labels/finallabels.h"
#include "labels/render.h"
#include "labeltest.h"

using namespace qx;
using namespace qx::labels;
using labelfixture::LabelSite;

namespace {

// Pages are rasterised at 300 dpi, so one pixel is 1440 / 300 = 4.8 twips.
constexpr int kDpi = 300;
constexpr double kTol = 40;  // twips: fonts may differ slightly between machines

// What decodeCell found in one label cell, with positions in page twips.
struct Decoded {
    QStringList texts;
    double top = 0, bottom = 0;  // twips of the first and last row that decoded
    double left = 0, right = 0;  // twips of the bars' ends on the first such row
};

// Crops the cell from the page image and decodes every pixel row as Code 39, keeping each distinct
// text once. The first decoded row sets top and the horizontal extent of its dark pixels; the last
// sets bottom, one row further down. For example, a first decoded row of 100 gives top = cell top
// + 480. When no row decodes, texts is empty and first and last stay -1, so top lies 4.8 twips
// above the cell and bottom equals its top.
Decoded decodeCell(const QImage& page, const QRectF& cell) {
    const QImage img = labeltest::crop(page, cell, kDpi);
    Decoded d;
    int first = -1, last = -1;
    for (int y = 0; y < img.height(); ++y) {
        const QString t = labeltest::decodeCode39(labeltest::rowRuns(img, y));
        if (t.isNull()) continue;
        if (!d.texts.contains(t)) d.texts << t;
        if (first < 0) {
            first = y;
            int l = -1, r = -1;
            for (int x = 0; x < img.width(); ++x)
                if (qGray(img.pixel(x, y)) < 128) {
                    if (l < 0) l = x;
                    // r is one past the last dark pixel, so right is that pixel's far edge.
                    r = x + 1;
                }
            d.left = cell.left() + l * 1440.0 / kDpi;
            d.right = cell.left() + r * 1440.0 / kDpi;
        }
        last = y;
    }
    d.top = cell.top() + first * 1440.0 / kDpi;
    d.bottom = cell.top() + (last + 1) * 1440.0 / kDpi;
    return d;
}

// Returns the first word with exactly this text on the page, or nullptr. The pointer points into
// words and is valid only while that vector lives.
const labeltest::Word* findWord(const QVector<labeltest::Word>& words, int page,
                                const QString& text) {
    for (const auto& w : words)
        if (w.page == page && w.text == text) return &w;
    return nullptr;
}

class CancelAfter : public Progress {
  public:
    explicit CancelAfter(int steps) : steps_(steps) {}
    // Keeps the base step, then asks to stop once done reaches steps_; with steps 1, step(1)
    // returns false.
    bool step(std::int64_t done) override {
        Progress::step(done);
        return done < steps_;
    }

  private:
    int steps_;
};

}  // namespace

class FieldLabelPrint : public LabelSite {};

// Letter starts after the fixture's stored 40 and runs two full pages, 41 to 100. A4 fills one
// page from 1 to 21.
TEST_F(FieldLabelPrint, EveryLabelCarriesTheNextNumberAsTextAndBarcodeInItsCell) {
    const struct {
        Stock stock;
        int pages;
        long long start;
        int perPage;
    } cases[] = {{labelfixture::letter3x10(), 2, 41, 30}, {labelfixture::a4x21(), 1, 1, 21}};
    ASSERT_TRUE(WriteINI(site.paths.DatabaseINIFile, "[general]", {{"SiteName", "Dig", {}}}));
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stock.name.toStdString());
        const QString pdfPath = dir.filePath(QStringLiteral("field%1.pdf").arg(run));
        // The unit is given as "d12 ", yet the labels must read D12-n, so it is trimmed and
        // upper-cased before printing.
        FieldLabelJob job{"d12 ", c.start, c.pages, "Dig", c.stock};
        PrintResult r;
        {
            QPdfWriter pdf(pdfPath);
            setUpPdf(pdf, c.stock, "t");
            r = printFieldLabels(db(), &pdf, job);
        }
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(r.labels, c.pages * c.perPage);
        EXPECT_EQ(r.pages, c.pages);
        EXPECT_TRUE(r.notes.isEmpty()) << r.notes.join("\n").toStdString();
        // For Letter, 41 + 2 * 30 - 1 = 100, the number also stored for D12.
        const long long last = c.start + c.pages * c.perPage - 1;
        EXPECT_EQ(r.last, last);
        EXPECT_EQ(lastPrintedLabel(db(), "D12"), last);
        EXPECT_EQ(labeltest::pdfPages(pdfPath), c.pages);

        const SheetLayout layout = layoutSheet(c.stock);
        const auto words = labeltest::pdfWords(pdfPath);
        QTemporaryDir images;
        const auto pages = labeltest::pdfImages(pdfPath, images.path(), kDpi);
        ASSERT_EQ(pages.size(), c.pages);
        // Numbers run through the layout's cells in order and carry on from one page to the next.
        long long n = c.start;
        for (int p = 0; p < c.pages; ++p)
            for (const QRectF& cell : layout.cells) {
                const QString text = QStringLiteral("D12-%1").arg(n++);
                const labeltest::Word* w = findWord(words, p, text);
                ASSERT_TRUE(w) << text.toStdString();
                // The number sits kFieldTextTop below the cell top, centred across the cell.
                EXPECT_NEAR(w->box.top(), cell.top() + kFieldTextTop, kTol) << text.toStdString();
                EXPECT_NEAR(w->box.center().x(), cell.center().x(), kTol) << text.toStdString();
                const Decoded d = decodeCell(pages[p], cell);
                // Each cell must decode to exactly its own number, so no barcode spills into a
                // neighbour.
                EXPECT_EQ(d.texts, QStringList{text});
                // Below the text, inside the label, its bottom 0.5 cm above the label's.
                EXPECT_GT(d.top, w->box.bottom()) << text.toStdString();
                EXPECT_NEAR(d.bottom, cell.bottom() - kFieldBarBottom, kTol);
                // The bars' centre lies kFieldBarShift left of the cell centre, checked to within
                // 10 twips.
                EXPECT_NEAR((d.left + d.right) / 2, cell.center().x() - kFieldBarShift, 10);
            }
        // The site name, centred at 0.2 cm below each label's top.
        const labeltest::Word* name = findWord(words, 0, "Dig");
        ASSERT_TRUE(name);
        EXPECT_NEAR(name->box.top(), layout.cells[0].top() + kFieldSiteTop, kTol);
        EXPECT_NEAR(name->box.center().x(), layout.cells[0].center().x(), kTol);
        // Restores 40 so the next case starts from the fixture's stored value.
        ASSERT_TRUE(storeLastLabel(db(), "D12", 40));
        ++run;
    }
}

TEST_F(FieldLabelPrint, LastLabelIsStoredOnlyForWhatReachedTheDevice) {
    const Stock stock = labelfixture::letter3x10();
    FieldLabelJob job{"D12", 41, 2, "Dig", stock};
    {
        // A device that cannot be written: nothing stored.
        QPdfWriter pdf(dir.filePath("no/such/folder/x.pdf"));
        setUpPdf(pdf, stock, "t");
        // A writer aimed at a missing folder fails with a message, and D12's stored value stays
        // 40; asking for "d12" shows that case does not matter.
        const PrintResult r = printFieldLabels(db(), &pdf, job);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.isEmpty());
    }
    EXPECT_EQ(lastPrintedLabel(db(), "d12"), 40);
    {
        // Stopped after the first page: that page's numbers are used.
        QPdfWriter pdf(dir.filePath("stopped.pdf"));
        setUpPdf(pdf, stock, "t");
        CancelAfter stop(1);
        // Stopping after the first step leaves a one-page PDF, and that page's labels 41 to 70
        // count as used.
        const PrintResult r = printFieldLabels(db(), &pdf, job, stop);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.pages, 1);
    }
    EXPECT_EQ(lastPrintedLabel(db(), "D12"), 70);
    EXPECT_EQ(labeltest::pdfPages(dir.filePath("stopped.pdf")), 1);
    // Stored under the unit as printed: "d12 " does not get a row of its own.
    EXPECT_EQ(db().scalar("SELECT COUNT(*) FROM FieldLabels").toInt(), 1);
    // " d12" finds the same row. The true flag gives 347, one past D12's highest Context ID 346,
    // and a unit with no row starts at 1.
    EXPECT_EQ(startingId(db(), " d12", false).start, 71);
    EXPECT_EQ(startingId(db(), "D12", true).start, 347);
    EXPECT_EQ(startingId(db(), "Q1", false).start, 1);
}

TEST_F(FieldLabelPrint, UnencodableUnitIsRefusedBeforeAnythingPrints) {
    const Stock stock = labelfixture::letter3x10();
    const QString path = dir.filePath("bad.pdf");
    FieldLabelJob job{"a_12", 1, 1, "Dig", stock};
    // '_' has no Code 39 pattern, so the check names the job's first label, upper-cased as A_12-1.
    EXPECT_EQ(checkFieldLabelJob(job), unencodableMessage("A_12-1"));
    {
        QPdfWriter pdf(path);
        setUpPdf(pdf, stock, "t");
        EXPECT_FALSE(printFieldLabels(db(), &pdf, job).ok);
    }
    // The refusal comes before the writer produces a file and before anything is stored.
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(lastPrintedLabel(db(), "A_12"), 0);
}

class FinalLabelPrint : public LabelSite {
  protected:
    // One element of each kind: the squid at top 300, left 100, and the linked level at left 1700,
    // plus a box, a line and the barcode.
    LabelDesign allKinds() {
        LabelDesign d;
        d.name = "All";
        d.elements = {{ElementKind::Normal, "Level", 60, 100, 0},
                      {ElementKind::Bold, "LITHIC", 40, 1700, 0},
                      {ElementKind::Linked, "context:level", 330, 1700, 0},
                      {ElementKind::Squid, "D12-00000", 300, 100, 0},
                      {ElementKind::Box, "", 60, 3300, 0},
                      {ElementKind::Line, "", 620, 100, 2000}};
        d.barcode = true;
        return d;
    }
};

TEST_F(FinalLabelPrint, DesignedLabelsPrintEachElementAndABarcodeOfTheObject) {
    ASSERT_TRUE(writeDesign(site.paths.DatabaseINIFile, allKinds()));
    const Stock stock = labelfixture::letter3x10();
    // The third object is entered with this suffix, so it is a valid code carrying its check
    // digit.
    const QString check = db::CheckDigit("D12", "123");
    ASSERT_EQ(check, ".7");
    // Lower-case input, a long Unit-ID, an ID with its check suffix.
    const struct {
        QString code, barcode, squid, level;
    } objects[] = {{"d12-345", "D12-345", "D12-345", "L2"},
                   {"ABCDE-12345", "ABCDE- 12345", "ABCDE-12345", "Level"},
                   {"D12/123.7", "D12-123.7", "D12-123", "L4"}};
    FinalSheetJob job;
    job.stock = stock;
    job.startPosition = 28;  // the last two positions of the first sheet, then a second sheet
    for (const auto& o : objects) {
        FinalLabel l;
        ASSERT_TRUE(splitObjectCode(o.code, &l.unit, &l.id));
        l.content = "all";
        // Only D12-345 carries the TAMIS value, so only its record counts Tamis labels.
        l.value = l.unit == "D12" && l.id == "345" ? "TAMIS" : "";
        job.labels << l;
    }
    const QString pdfPath = dir.filePath("final.pdf");
    PrintResult r;
    {
        QPdfWriter pdf(pdfPath);
        setUpPdf(pdf, stock, "t");
        r = printFinalLabels(site, &pdf, job);
    }
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.labels, 3);
    EXPECT_EQ(r.pages, 2);
    EXPECT_EQ(labeltest::pdfPages(pdfPath), 2);

    const SheetLayout layout = layoutSheet(stock);
    // Positions 28 and 29 are the last two of the 30 on page 0, and the third label starts page 1.
    const struct { int page, position; } at[] = {{0, 28}, {0, 29}, {1, 0}};
    const auto words = labeltest::pdfWords(pdfPath);
    QTemporaryDir images;
    const auto pages = labeltest::pdfImages(pdfPath, images.path(), kDpi);
    ASSERT_EQ(pages.size(), 2);
    for (int i = 0; i < 3; ++i) {
        const auto& o = objects[i];
        SCOPED_TRACE(o.code.toStdString());
        const QRectF cell = layout.cells[at[i].position];
        const int page = at[i].page;
        const Decoded d = decodeCell(pages[page], cell);
        // The barcode carries the normalised code, with the check suffix where one was entered;
        // the squid text shows unit and ID without it.
        EXPECT_EQ(d.texts, QStringList{o.barcode});
        // The barcode sits kDesignBarInset above the cell bottom, and its ends stay that far
        // inside both sides.
        EXPECT_NEAR(d.bottom, cell.bottom() - kDesignBarInset, kTol);
        EXPECT_GT(d.left, cell.left() + kDesignBarInset);  // its quiet zone inside the label
        EXPECT_LT(d.right, cell.right() - kDesignBarInset);
        const labeltest::Word* squid = findWord(words, page, o.squid);
        ASSERT_TRUE(squid);
        EXPECT_NEAR(squid->box.left(), cell.left() + 100, kTol);
        EXPECT_NEAR(squid->box.top(), cell.top() + 300, kTol);
        const labeltest::Word* level = nullptr;
        // The Normal element at left 100 can also print a word "Level", as for ABCDE whose level
        // starts with that word. Only words past 1600 therefore count as the linked field.
        for (const auto& w : words)
            if (w.page == page && w.text == o.level && cell.contains(w.box.center()) &&
                w.box.left() > cell.left() + 1600)
                level = &w;
        ASSERT_TRUE(level) << o.level.toStdString();
        EXPECT_NEAR(level->box.left(), cell.left() + 1700, kTol);
        EXPECT_LE(level->box.right(), cell.right());
        const labeltest::Word* bold = nullptr;
        for (const auto& w : words)
            if (w.page == page && w.text == "LITHIC" && cell.contains(w.box.center())) bold = &w;
        ASSERT_TRUE(bold);
    }
    // Recorded once the job ended: a new row each; a further TAMIS label counts on.
    EXPECT_TRUE(doneState(site, "D12", "345").done);
    // D12-123.7 is not TAMIS, so its count stays 0.
    EXPECT_EQ(doneState(site, "D12", "123.7").tamisCheck, 0);
    EXPECT_TRUE(doneState(site, "ABCDE", "12345").done);
    {
        QPdfWriter pdf(dir.filePath("again.pdf"));
        setUpPdf(pdf, stock, "t");
        // Reprinting D12-345 alone at position 0 raises its TamisCheck to 1.
        job.labels.resize(1);
        job.startPosition = 0;
        ASSERT_TRUE(printFinalLabels(site, &pdf, job).ok);
    }
    EXPECT_EQ(doneState(site, "D12", "345").tamisCheck, 1);
}

// The caption starts 2000 twips into a 3780-twip label, far too narrow for it. Printing still
// succeeds with one note, and no word runs more than 5 twips past the cell.
TEST_F(FinalLabelPrint, TextTooLongIsShrunkOrCutInsideItsLabelAndTheUserIsTold) {
    LabelDesign d;
    d.name = "Long";
    d.elements = {{ElementKind::Normal, "Washed-and-catalogued-and-photographed-and-measured-twice",
                   100, 2000, 0}};
    ASSERT_TRUE(writeDesign(site.paths.DatabaseINIFile, d));
    FinalSheetJob job;
    job.stock = labelfixture::letter3x10();
    job.labels = {{"A12", "7", "", "Long"}};
    const QString pdfPath = dir.filePath("long.pdf");
    PrintResult r;
    {
        QPdfWriter pdf(pdfPath);
        setUpPdf(pdf, job.stock, "t");
        r = printFinalLabels(site, &pdf, job);
    }
    ASSERT_TRUE(r.ok);
    ASSERT_EQ(r.notes.size(), 1);
    EXPECT_TRUE(r.notes[0].contains("did not fit on its label")) << r.notes[0].toStdString();
    const QRectF cell = layoutSheet(job.stock).cells[0];
    const auto words = labeltest::pdfWords(pdfPath);
    ASSERT_FALSE(words.isEmpty());
    for (const auto& w : words) EXPECT_LE(w.box.right(), cell.right() + 5) << w.text.toStdString();
}

TEST_F(FinalLabelPrint, UnencodableUnitIsRefusedAndNothingIsRecorded) {
    ASSERT_TRUE(writeDesign(site.paths.DatabaseINIFile, allKinds()));
    FinalSheetJob job;
    job.stock = labelfixture::letter3x10();
    // One unencodable unit refuses the whole job, so even A12-7 is not recorded and no file
    // appears.
    job.labels = {{"A12", "7", "", "All"}, {"A_12", "7", "", "All"}};
    EXPECT_EQ(checkFinalSheetJob(site, job), unencodableMessage("A_12-7"));
    const QString path = dir.filePath("bad.pdf");
    {
        QPdfWriter pdf(path);
        setUpPdf(pdf, job.stock, "t");
        EXPECT_FALSE(printFinalLabels(site, &pdf, job).ok);
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(doneState(site, "A12", "7").done);
}

// Site name, Unit-ID and value must each be centred, stacked downward and inside the cell. Setting
// previous to 20 twips above each bottom allows that much overlap between lines.
TEST_F(FinalLabelPrint, UnitIdOnlyPrintsThreeCentredLines) {
    FinalSheetJob job;
    job.stock = labelfixture::letter3x10();
    job.mode = FinalMode::UnitIdOnly;
    job.siteName = "Dig";
    job.labels = {{"D12", "346", "bone", "bone"}};
    const QString pdfPath = dir.filePath("unitid.pdf");
    {
        QPdfWriter pdf(pdfPath);
        setUpPdf(pdf, job.stock, "t");
        ASSERT_TRUE(printFinalLabels(site, &pdf, job).ok);
    }
    const QRectF cell = layoutSheet(job.stock).cells[0];
    const auto words = labeltest::pdfWords(pdfPath);
    double previous = -1;
    for (const char* t : {"Dig", "D12-346", "bone"}) {
        const labeltest::Word* w = findWord(words, 0, t);
        ASSERT_TRUE(w) << t;
        EXPECT_NEAR(w->box.center().x(), cell.center().x(), kTol) << t;
        EXPECT_GT(w->box.top(), previous) << t;
        EXPECT_LE(w->box.bottom(), cell.bottom());
        previous = w->box.bottom() - 20;
    }
}

namespace {

// PrintLabel: one label alone on a page of the label's size, landscape; its barcode reads
// back as the object.
TEST(SingleLabelPrint, OneLabelOnALabelSizedLandscapePage) {
    // A Letter label is 3780 x 1440 twips, so at 300 dpi the page should be about 787 x 300
    // pixels, wider than tall.
    QTemporaryDir dir;
    const Stock stock = labelfixture::letter3x10();
    LabelDesign d;
    d.name = "One";
    d.elements = {{ElementKind::Squid, "D12-00000", 300, 100, 0}};
    d.barcode = true;
    const QString path = dir.filePath("one.pdf");
    bool finished = false;
    {
        QPdfWriter pdf(path);
        pdf.setResolution(600);
        setUpSingleLabel(pdf, stock);
        SheetPainter p(&pdf);
        ASSERT_TRUE(p.isActive());
        // The text lookup returns empty; only the squid element and the barcode print anything.
        paintDesign(p, d, singleLabelCell(stock), "D12", "345", [](int) { return QString(); });
        finished = p.finish();
    }
    ASSERT_TRUE(finished);
    EXPECT_EQ(labeltest::pdfPages(path), 1);
    QTemporaryDir images;
    const auto pages = labeltest::pdfImages(path, images.path(), kDpi);
    ASSERT_EQ(pages.size(), 1);
    const QImage& page = pages[0];
    // The page is the label, the long side across.
    EXPECT_NEAR(page.width(), stock.dxLabel / 1440 * kDpi, 3);
    EXPECT_NEAR(page.height(), stock.dyLabel / 1440 * kDpi, 3);
    EXPECT_GT(page.width(), page.height());
    // Every decodable row of the whole page reads as the one object code.
    EXPECT_EQ(labeltest::decodeRows(page), QStringList{"D12-345"});
}

}  // namespace
