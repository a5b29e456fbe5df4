// Overlay tables, units, datums and refits rendered over a plotted site, checked by pixel.

#include <QFile>
#include <QPainter>

#include "overlayfixture.h"
#include "shell/ini.h"

namespace {

using namespace ovfixture;

constexpr Bgr kOverlay = 32768, kUnits = 16776960, kDatums = 16711935;

struct OverlayFixture : SiteFixture {
    void SetUp() override {
        SiteFixture::SetUp();
        scene.loadTables(db, {{"Features", true}, {"Missing table", true}}, kOverlay);
        scene.units = loadUnits(db);
        scene.datums = {{"North Pin", 5, 7.5, 100}};
    }
};

TEST_F(OverlayFixture, UnitsFollowTheUnitsEditorsShapeRuleAndOnlyInPlanView) {
    ASSERT_EQ(scene.units.size(), 2u);  // C3 has no limits and no radius: nothing
    EXPECT_FALSE(scene.units[0].circle);
    EXPECT_TRUE(scene.units[1].circle);  // radius set, MinX null
    scene.unitsOn = true;
    plotAll();
    for (const auto& [x, y] : {std::pair{2.5, 2.5}, {4.5, 2.5}, {4.5, 4.5}, {2.5, 4.5}, {3.5, 4.5}})
        EXPECT_TRUE(near(x, y, kUnits)) << x << "," << y;
    EXPECT_NE(at(3.5, 3.5), kUnits);  // an outline, not a filled box
    EXPECT_TRUE(near(7, 6.5, kUnits));
    EXPECT_TRUE(near(6, 7.5, kUnits));
    EXPECT_NE(at(6, 6.5), kUnits);
    show(ViewPlane::Side);
    EXPECT_EQ(countColour(kUnits), 0);
}

TEST_F(OverlayFixture, NullRowBreaksTheOverlayPolylineAndMissingTablesStayEmpty) {
    ASSERT_EQ(scene.tables.size(), 2u);
    EXPECT_EQ(scene.tables[0].rows.size(), 5u);
    EXPECT_EQ(scene.tables[0].rows[2].suffix, -1);
    EXPECT_TRUE(scene.tables[1].rows.empty());
    plotAll();
    EXPECT_EQ(at(3.5, 6), kOverlay);            // first polyline
    EXPECT_EQ(at(4.5, 7), kOverlay);            // second polyline starts after the gap
    EXPECT_FALSE(near(4.5, 6.5, kOverlay, 0));  // never joined across the null row
    EXPECT_FALSE(near(4.9, 6.05, kOverlay, 0));
}

TEST_F(OverlayFixture, DatumSymbolStandsAtTheDatumAndHoverReadsItOut) {
    scene.datumsOn = true;
    plotAll();
    std::map<int, QString> panels;
    ctl->onStatus = [&](int p, const QString& t) { panels[p] = t; };
    const QPointF d = ctl->viewport().toDevice(5, 7.5);
    EXPECT_TRUE(near(5 + 4.0 / ctl->viewport().sx(), 7.5, kDatums));
    EXPECT_TRUE(near(5, 7.5, kDatums));
    ctl->mouseMove(d + QPointF(2, 1), Qt::NoButton);
    EXPECT_EQ(panels[1], "Datum:North Pin");
    EXPECT_EQ(panels[2], "X:5.000   Y:7.500");
    scene.datumsOn = false;
    ctl->refresh();
    EXPECT_EQ(countColour(kDatums), 0);
}

TEST_F(OverlayFixture, RefitsJoinWithoutCaseListOnlyPairsInThePlotAndDrawBetweenObjects) {
    plotAll();
    RefitStore& r = scene.refits;
    ASSERT_TRUE(r.load(db, state.WorkbookDataTable));
    ASSERT_EQ(r.series().size(), 1u);  // S2's child is not in the plot
    EXPECT_EQ(r.series()[0].name, "S1");
    EXPECT_EQ(count("$$Refit2$$"), 1);
    ASSERT_TRUE(r.colourUnique(db));
    const Bgr c = kConsolePalette[1];
    scene.refitsShown = true;
    ctl->refresh();
    // Dotted line from A1-2 (5, 5) to B2-4 (7, 3): ink along it, none off it.
    int inked = 0;
    for (int k = 1; k < 20; ++k) inked += near(5 + 0.1 * k, 5 - 0.1 * k, c, 1);
    EXPECT_GE(inked, 15);
    EXPECT_FALSE(near(6, 5.5, c, 2));
    // Hover near an endpoint finds the series; it is highlighted until the cursor leaves.
    QString seen;
    ctl->onRefitHighlight = [&](const QString& s) { seen = s; };
    ctl->mouseMove(ctl->viewport().toDevice(7.01, 3.01), Qt::NoButton);
    EXPECT_EQ(seen, "S1");
    ctl->mouseMove(ctl->viewport().toDevice(2, 8), Qt::NoButton);
    EXPECT_EQ(seen, "");
    // In side view the search uses the side view's axes (Y, Z).
    EXPECT_EQ(r.findRefit(state.points, ViewPlane::Side, 3, 100, 0.05), "S1");
    EXPECT_EQ(r.findRefit(state.points, ViewPlane::Plan, 3, 100, 0.05), "");
}

TEST_F(OverlayFixture, RefitSeriesChangesAreBoundAndReachBothTables) {
    plotAll();
    RefitStore& r = scene.refits;
    ASSERT_TRUE(r.load(db, state.WorkbookDataTable));
    ASSERT_TRUE(r.rename(db, "S1", "O'Brien's"));
    ASSERT_TRUE(r.setPlotted(db, "O'Brien's", false));
    for (const char* t : {"Refits", "$$Refit2$$"})
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM [%1] WHERE SeriesName = ? AND "
                                           "Plotted = False")
                                .arg(t),
                            {"O'Brien's"})
                      .toInt(),
                  1)
            << t;
    ASSERT_TRUE(r.load(db, state.WorkbookDataTable));
    EXPECT_EQ(r.series()[0].name, "O'Brien's");
    EXPECT_FALSE(r.series()[0].plotted);
    EXPECT_FALSE(r.rename(db, "O'Brien's", "  "));
}

TEST(RefitColours, UniqueColoursRunThroughThePaletteThenRepeatNineToFifteen) {
    const int entries[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 9, 10, 11, 12, 13};
    for (int k = 0; k < 20; ++k)
        EXPECT_EQ(RefitStore::uniqueColour(k), kConsolePalette[std::size_t(entries[k])]) << k;
}

TEST(OverlayPrinting, FrameClipsASegmentAtTheIntersection) {
    OverlayScene s;
    OverlayTable t;
    t.on = true;
    t.colour = kOverlay;
    t.rows = {{1, 5, 0, 0, 1}, {9, 5, 0, 1, 2}};  // a horizontal line across the frame
    s.tables.push_back(t);
    Viewport vp;
    vp.e = {0, 10, 0, 10};
    vp.client = {100, 100};
    QImage img(100, 100, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setClipRect(QRect(20, 0, 50, 100));  // the printed frame: device x 20..69
    drawOverlays(p, vp, ViewPlane::Plan, s, PointSet(), DrawColors(), 1, true);
    p.end();
    auto ink = [&](int x) { return img.pixel(x, 50) != qRgb(0, 0, 0); };
    EXPECT_TRUE(ink(20));
    EXPECT_TRUE(ink(69));
    EXPECT_FALSE(ink(19));
    EXPECT_FALSE(ink(70));
    EXPECT_FALSE(ink(12));  // the part outside is cut, not bent onto the edge
}

TEST(OverlayList, WrittenWithLowerCaseFlagsAndReadBackWithoutCase) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("site.ini");
    ASSERT_TRUE(writeOverlayList(ini, {{"features", true}, {"Hearth outline", false}}, true));
    EXPECT_EQ(iniValue(ini, "[OverLays]", "Overlay1"), "features,true");
    EXPECT_EQ(iniValue(ini, "[OverLays]", "Overlay2"), "Hearth outline,false");
    EXPECT_EQ(iniValue(ini, "[OverLays]", "Units"), "True");
    ASSERT_TRUE(writeOverlayList(ini, {{"features", false}}, false));
    EXPECT_EQ(iniValue(ini, "[OverLays]", "Overlay2"), "");
}

}  // namespace
