// The plot as output: capture size, pictures (BMP header), PDF read back with the poppler
// tools, SVG, and the clipboard text.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>

#include "database/coretables.h"
#include "plot/plotoutput.h"
#include "support/testfiles.h"

namespace {

using namespace qx;
using namespace qx::plot;

// captureSize scales the client up to the largest size of the same aspect that fits the screen.
TEST(CaptureSize, FitsTheScreenKeepingThePlotsAspect) {
    struct Case {
        QSize client, screen, capture;
    };
    // 800 x 400 is 2:1, so a width of 1920 gives a height of 960, which fits under 1080. 400 x 800
    // is bound by the height of 1080, which gives a width of 540. 300 x 300 on 1024 x 768 is bound
    // by 768.
    const Case cases[] = {
        {{800, 400}, {1920, 1080}, {1920, 960}},   // twice as wide: as wide as the screen
        {{400, 800}, {1920, 1080}, {540, 1080}},   // twice as high: as high as the screen
        {{640, 360}, {1920, 1080}, {1920, 1080}},  // the screen's own aspect
        {{300, 300}, {1024, 768}, {768, 768}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(captureSize(c.client, c.screen), c.capture)
            << c.client.width() << "x" << c.client.height();
}

// A separator in the caption becomes an underscore, and ".." falls back to the name plot; in both
// cases the file stays in /data.
TEST(PictureName, ACaptionCannotLeadIntoAnotherFolder) {
    EXPECT_EQ(pictureFileName("/data", "A/12-3 (0)", ".bmp"), "/data/A_12-3 (0).bmp");
    EXPECT_EQ(pictureFileName("/data", "..", ".bmp"), "/data/plot.bmp");
    EXPECT_EQ(pictureFileName("/data", "Plan View (WB1)", ".bmp"), "/data/Plan View (WB1).bmp");
}

TEST(ClipboardText, OneLinePerVisibleShotOnTheViewsAxes) {
    PointSet ps;
    ps.redim(5);
    ps.setRow(1, 101.1, 201.05, 99.505, 0, 65535, true);
    ps.setRow(2, 102, 202, 98, 1, 65535, true);
    ps.setRow(3, 5, 5, 5, 0, 986895, true);          // drawn in the background colour
    ps.setRow(4, 1234567.8, 0.1, -2, 0, 255, true);  // off screen below
    ps.setRow(5, 7, 8, 9, 0, 255, true);
    // rc 4 is never marked on screen. rc 3 is on screen but has the background colour passed
    // below, so it is left out as well, which leaves three lines.
    for (std::int32_t rc : {1, 2, 3, 5}) ps.set(rc, PointSet::OnScreen, true);
    const auto ids = [](const std::vector<std::int32_t>& rcs) {
        std::vector<std::pair<std::int32_t, std::pair<QString, QString>>> out;
        // Counters below 5 belong to unit A12. IDs are right-justified to 15 characters, which is
        // where the expected text gets its leading spaces.
        for (std::int32_t rc : rcs)
            out.push_back({rc, {rc < 5 ? "A12" : "b'7", db::JustifyID(rc < 3 ? "345" : "x", 15)}});
        return out;
    };
    const ClipboardText plan = plotDataText(ps, ViewPlane::Plan, 986895, ids);
    EXPECT_EQ(plan.lines, 3);
    EXPECT_EQ(plan.text,
              "A12\t            345\t101.1\t201.05\t99.505\t0\t65535\r\n"
              "A12\t            345\t102\t202\t98\t1\t65535\r\n"
              "b'7\t              x\t7\t8\t9\t0\t255\r\n");
    // Each view lists its own axes first and then the one across it: plan gives x, y, z, side
    // gives y, z, x, and front gives x, z, y.
    const ClipboardText side = plotDataText(ps, ViewPlane::Side, 986895, ids);
    EXPECT_TRUE(side.text.startsWith("A12\t            345\t201.05\t99.505\t101.1\t0\t65535\r\n"));
    const ClipboardText front = plotDataText(ps, ViewPlane::Front, 986895, ids);
    EXPECT_TRUE(front.text.startsWith("A12\t            345\t101.1\t99.505\t201.05\t0\t65535\r\n"));
    EXPECT_EQ(singleText(1234567.8), "1234568");  // seven significant digits
    // Negative zero prints without its sign.
    EXPECT_EQ(singleText(-0.0), "0");
}

// A plot of a few coloured objects with a title and a label, in a 400 x 300 window.
class OutputTest : public ::testing::Test {
  protected:
    // Four points at z 1 spread over x 0..10 and y 0..7.5, in yellow, yellow, red and green (BGR
    // 65535, 255, 65280); the pixel checks below look for these colours.
    void SetUp() override {
        state.points.redim(4);
        state.points.setRow(1, 0, 0, 1, 0, 65535, true);
        state.points.setRow(2, 10, 7.5, 1, 0, 65535, true);
        state.points.setRow(3, 5, 4, 1, 0, 255, true);
        state.points.setRow(4, 2, 6, 1, 0, 65280, true);
        state.subsets = {{"s", 1, -1, 1, 4, true, false, {}}};
        state.finishSubset(0);
        state.WorkbookName = "WB";
        ctl = std::make_unique<PlotController>(state);
        ctl->options.pointSize = 3;
        ctl->setClientSize({400, 300});
        ctl->showPlot();
        ctl->setTitle("Plan North");
        const double w[3] = {5.2, 4.2, 1};
        ctl->annotations().addLabel("A1-77", 3, w);
    }
    CurrentPlotState state;
    std::unique_ptr<PlotController> ctl;
    QTemporaryDir dir;
};

TEST_F(OutputTest, BitmapIs24BitAtTheCaptureSizeWithTitleAndLabel) {
    const QString bmp = dir.filePath("p.bmp");
    QString error;
    // An 800 x 600 capture of the 400 x 300 client doubles every device coordinate, which is why
    // the checks multiply toDevice positions by 2.
    ASSERT_TRUE(savePlot(bmp, *ctl, {800, 600}, {800, 600}, &error)) << error.toStdString();
    const QByteArray b = qxtest::readAll(bmp);
    ASSERT_GT(b.size(), 54);
    EXPECT_EQ(b.left(2), "BM");
    // Offset 28 of a BMP is the little-endian bits-per-pixel field of the info header; 24 means
    // three bytes per pixel and no alpha.
    EXPECT_EQ(qFromLittleEndian<quint16>(b.constData() + 28), 24);
    const QImage img(bmp);
    ASSERT_EQ(img.size(), QSize(800, 600));
    // The red point at (5, 4), stretched twice, and the title's blue near the top.
    const QPointF red = ctl->viewport().toDevice(5, 4) * 2;
    EXPECT_EQ(img.pixel(int(red.x()), int(red.y())) & 0xFFFFFF, 0xFF0000u);
    int blue = 0;
    // Rows 40..109 of the doubled image are where the title's blue text should fall; a pixel
    // counts only if it is strongly blue with little red or green.
    for (int y = 40; y < 110; ++y)
        for (int x = 0; x < 800; ++x) {
            const QRgb p = img.pixel(x, y);
            blue += qBlue(p) > 150 && qRed(p) < 60 && qGreen(p) < 60;
        }
    EXPECT_GT(blue, 30);
}

// The capture is the plot as drawn: labels of points on screen only, and never the pick mark.
TEST_F(OutputTest, CaptureLeavesOutThePickMarkAndLabelsOfPointsOffScreen) {
    ctl->removeTitle();
    ctl->annotations().removeAllLabels();
    const double onPoint2[3] = {9, 8.3, 1}, awayFromPoint3[3] = {7.5, 6, 1};
    ctl->annotations().addLabel("A1-2", 2, onPoint2);
    ctl->annotations().addLabel("A1-3", 3, awayFromPoint3);
    // Zooming around point 2 at (10, 7.5) takes point 3 at (5, 4) off screen. Its label must then
    // not appear near (7.5, 6), even though the label was never removed.
    ctl->coordinateZoom(6.5, 11, 5, 9);  // point 3 at (5, 4) leaves the screen
    ASSERT_FALSE(state.points.onScreen(3));
    ASSERT_TRUE(state.points.onScreen(2));
    const QSize size(800, 600);
    const auto blueIn = [&](const QImage& img, double x, double y) {
        const QPointF at = ctl->viewport().toDevice(x, y) * 2;
        int n = 0;
        // Scans a 60 x 24 pixel box right of and below the label anchor, clamped to the last
        // column and row.
        for (int j = 0; j < 24; ++j)
            for (int i = 0; i < 60; ++i) {
                const QRgb p =
                    img.pixel(std::min(int(at.x()) + i, 799), std::min(int(at.y()) + j, 599));
                n += qBlue(p) > 150 && qRed(p) < 60 && qGreen(p) < 60;
            }
        return n;
    };
    const QImage plain = capturePlot(*ctl, size);
    EXPECT_GT(blueIn(plain, 9, 8.3), 10);
    EXPECT_EQ(blueIn(plain, 7.5, 6), 0);
    // Picking marks point 2. The capture still equals the plain one pixel for pixel, which shows
    // the mark is left out.
    ASSERT_EQ(ctl->pickAt(10, 7.5), 2);
    ASSERT_EQ(ctl->markedFirstShot(), 2);
    EXPECT_EQ(capturePlot(*ctl, size), plain);
}

TEST_F(OutputTest, PdfCarriesTheTitleTextAndThePoints) {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    const QString pdftoppm = QStandardPaths::findExecutable("pdftoppm");
    // The PDF checks need the external tools, so the test is skipped rather than failed when
    // either tool is absent.
    if (pdftotext.isEmpty() || pdftoppm.isEmpty()) GTEST_SKIP() << "poppler-utils missing";
    const QString pdf = dir.filePath("p.pdf");
    QString error;
    ASSERT_TRUE(savePlot(pdf, *ctl, {400, 300}, {400, 300}, &error)) << error.toStdString();
    QProcess p;
    p.start(pdftotext, {pdf, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains("Plan North")) << text.toStdString();
    EXPECT_TRUE(text.contains("A1-77")) << text.toStdString();

    p.start(pdftoppm, {"-r", "96", "-png", "-singlefile", pdf, dir.filePath("page")});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QImage page(dir.filePath("page.png"));
    // At 96 dpi the page rasterises back to the 400 x 300 size it was saved at, so window
    // coordinates map straight onto page pixels.
    ASSERT_EQ(page.size(), QSize(400, 300));
    // The page is the window: background at a corner, each point where the window has it.
    const QRgb bg = page.pixel(300, 250);
    // The summed channel difference from grey 15 must stay under 12, which allows for rasterising
    // shifts in the corner background.
    EXPECT_LT(std::abs(qRed(bg) - 15) + std::abs(qGreen(bg) - 15) + std::abs(qBlue(bg) - 15), 12);
    struct Point {
        double x, y;
        QRgb rgb;
    };
    for (const Point& pt :
         {Point{5, 4, 0xFF0000}, Point{2, 6, 0x00FF00}, Point{10, 7.5, 0xFFFF00}}) {
        const QPointF d = ctl->viewport().toDevice(pt.x, pt.y);
        bool found = false;
        // A 3 x 3 neighbourhood with a tolerance of 40 per channel absorbs antialiasing and
        // rounding around each point's centre.
        for (int j = -1; j <= 1 && !found; ++j)
            for (int i = -1; i <= 1 && !found; ++i) {
                const QRgb c = page.pixel(std::clamp(int(d.x()) + i, 0, 399),
                                          std::clamp(int(d.y()) + j, 0, 299));
                found = std::abs(qRed(c) - qRed(pt.rgb)) < 40 &&
                        std::abs(qGreen(c) - qGreen(pt.rgb)) < 40 &&
                        std::abs(qBlue(c) - qBlue(pt.rgb)) < 40;
            }
        EXPECT_TRUE(found) << pt.x << "," << pt.y;
    }
}

TEST_F(OutputTest, SvgAndUnknownTypes) {
    const QString svg = dir.filePath("p.svg");
    ASSERT_TRUE(savePlot(svg, *ctl, {400, 300}, {400, 300}));
    const QByteArray s = qxtest::readAll(svg);
    EXPECT_TRUE(s.contains("<svg"));
    EXPECT_TRUE(s.contains("Plan North"));
    EXPECT_TRUE(s.contains("A1-77"));

    QString error;
    // jpeg is not an output format here, so savePlot fails and must not leave a file behind.
    EXPECT_FALSE(savePlot(dir.filePath("p.jpeg"), *ctl, {400, 300}, {400, 300}, &error));
    EXPECT_FALSE(QFile::exists(dir.filePath("p.jpeg")));
    // The extension is matched without regard to case.
    EXPECT_EQ(outputFormatOf("X.PDF"), OutputFormat::Pdf);
}

TEST(PrintLayout, PlacesAndSizesTheBox) {
    // A 1.5 scale gives a 3000 x 4500 portrait page. The box sits 100 in from the edges at width
    // 2800, and its height of 1400 keeps the plot's 2:1 aspect.
    PrintLayout l(1.5, {400, 200});
    EXPECT_EQ(l.pageWidth(), 3000);
    EXPECT_EQ(l.pageHeight(), 4500);
    EXPECT_EQ(l.box(), QRectF(100, 100, 2800, 1400));
    // The size maximum is twice the page width, and sizeValue is that maximum less the box width:
    // 6000 - 2800 = 3200.
    EXPECT_EQ(l.sizeMaximum(), 6000);
    EXPECT_EQ(l.sizeValue(), 3200);
    l.setSizeValue(5000);  // width = 6000 - 5000
    EXPECT_EQ(l.box().size(), QSizeF(1000, 500));
    l.centreHorizontally();
    // Centring puts the box at ((3000 - 1000) / 2, (4500 - 500) / 2) = (1000, 2000).
    l.centreVertically();
    EXPECT_EQ(l.box().topLeft(), QPointF(1000, 2000));
    l.setLandscape(true);
    EXPECT_EQ(l.pageWidth(), 4500);
    EXPECT_EQ(l.pageHeight(), 3000);
    // Landscape swaps the page sides, so the maximum becomes 2 x 4500 = 9000.
    EXPECT_EQ(l.sizeMaximum(), 9000);
    // On a page of 9000 x 6000 device units the box doubles.
    l.moveBoxTo({0, 0});
    EXPECT_EQ(l.boxOn(QRectF(0, 0, 9000, 6000)), QRectF(0, 0, 2000, 1000));
}

}  // namespace
