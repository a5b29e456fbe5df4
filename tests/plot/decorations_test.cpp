/*
 * Checks the plot decorations three ways. niceStep rounds a least step up to 1, 2 or 5 times a
 * power of ten. colourLegend counts the drawn points per value. drawDecorations puts the scale
 * bar, the legend and the datum names in their places on a black 400 x 300 image. The drawing test
 * paints each decoration alone and counts non-black pixels in regions where it should and should
 * not appear.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "plot/colorby.h"
#include "plot/decorations.h"

namespace {

using namespace qx::plot;

TEST(Decorations, NiceStepsAreOneTwoFiveTimesAPowerOfTen) {
    const struct {
        double least, step;
    } cases[] = {{0.7, 1}, {1, 1}, {1.01, 2}, {3, 5}, {7, 10}, {0.013, 0.02}, {240, 500}};
    // Each expected step is the smallest 1, 2 or 5 times a power of ten not below least: 1.01
    // needs 2, 240 needs 500, and 0.7 rounds up to 1.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(niceStep(c.least), c.step) << c.least;
}

TEST(Decorations, LegendCountsThePointsDrawnPerValue) {
    qx::PointSet ps;
    ps.redim(5);
    for (int rc = 1; rc <= 5; ++rc) ps.setRow(rc, rc, rc, 0, 0, 65535, true);
    ps.exclude(4);
    ColorBy cb;
    // valueOf is indexed by record counter, so slot 0 stands for no record, and -1 means no value.
    cb.values = {{"bone", 255}, {"flint", 65280}};
    cb.valueOf = {-1, 0, 1, 0, 0, -1};  // rc 4 (bone) excluded, rc 5 without a value
    const std::vector<LegendEntry> l = colourLegend(cb, ps);
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].text, "bone");
    // bone is held by rc 1, 3 and 4; excluding rc 4 leaves 2, while flint has only rc 2.
    EXPECT_EQ(l[0].count, 2);
    EXPECT_EQ(l[1].count, 1);
    EXPECT_EQ(l[1].colour, 65280u);
}

// The scale bar sits bottom left, the legend top right, names beside their marks; nothing
// is drawn when every decoration is off.
TEST(Decorations, DrawnWhereTheyBelong) {
    Viewport vp;
    vp.client = QSize(400, 300);
    // An extent of 0..8 by 0..6 fills the 400 x 300 client at 50 pixels per unit, so the datum at
    // (4, 3) lands at device (200, 150).
    vp.e = {0, 8, 0, 6};
    OverlayScene scene;
    scene.datumsOn = true;
    scene.datums = {{"DATUM1", 4, 3, 0}};
    auto paint = [&](const Decorations& d) {
        QImage img(vp.client, QImage::Format_RGB32);
        img.fill(Qt::black);
        QPainter p(&img);
        drawDecorations(p, vp, ViewPlane::Plan, d, &scene, 0);
        p.end();
        return img;
    };
    auto inked = [](const QImage& img, QRect r) {
        int n = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) n += img.pixel(x, y) != qRgb(0, 0, 0);
        return n;
    };
    const QImage none = paint({});
    // A default Decorations must leave every pixel black even though the scene has datums switched
    // on, because names appear only when datumNames is set.
    EXPECT_EQ(inked(none, none.rect()), 0);

    Decorations d;
    d.scaleBar = true;
    const QImage scale = paint(d);
    EXPECT_GT(inked(scale, QRect(10, 270, 100, 25)), 20);   // the bar
    EXPECT_EQ(inked(scale, QRect(150, 100, 100, 100)), 0);  // the middle stays clear

    d = {};
    d.legend = true;
    d.legendEntries = {{"bone", 255, 12}, {"flint", 65280, 3}};
    const QImage legend = paint(d);
    EXPECT_GT(inked(legend, QRect(250, 0, 150, 60)), 50);
    EXPECT_EQ(inked(legend, QRect(0, 100, 200, 200)), 0);

    d = {};
    d.datumNames = true;
    const QImage names = paint(d);
    EXPECT_GT(inked(names, QRect(205, 140, 80, 20)), 10);  // right of (200, 150)
    EXPECT_EQ(inked(names, QRect(0, 0, 190, 300)), 0);
}

}  // namespace
