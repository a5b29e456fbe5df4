// The plot as a DXF drawing: the file's layout, its layers and their colours, the point
// rule in each layering, objects, grid, overlays, units, title and labels; read back by
// ezdxf and GDAL as well as by the group pairs.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "export/dxfwriter.h"
#include "export/plotdxf.h"
#include "exportfixture.h"
#include "support/testfiles.h"

using namespace qx;
using namespace qx::xport;
using namespace exfixture;

namespace {

// In blue-green-red packing, 255 is pure red and 65535 is red plus green, which is yellow.
constexpr Bgr kYellow = 65535, kRed = 255;

// Each test writes a plot scene to a DXF file in its own temporary folder and checks what readDxf
// parses back.
class PlotDxf : public ::testing::Test {
  protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    // Writes and reads back; every file must also pass the outside readers when present.
    DxfFile write(const PlotScene& s, DxfLayering layering, std::vector<ColourLayer> values = {},
                  const char* name = "plot.dxf") {
        // The writer's error string is printed when the write fails; the file is read back either
        // way.
        PlotDxfExport x(s, layering, std::move(values));
        EXPECT_TRUE(x.write(path(name))) << x.errorString().toStdString();
        DxfFile d = readDxf(path(name));
        EXPECT_TRUE(d.ok);
        return d;
    }
    QTemporaryDir dir;
    CurrentPlotState state;
};

// Two subsets; an excluded point with meaningless coordinates, a point outside the clip box
// (and so off screen) and the last record on the clip box's far corner.
void loadMixed(CurrentPlotState& st) {
    loadShots(st,
              {{1, 1, 100, 0, kYellow},
               {2, 2, 100, 0, kRed},
               {0, 0, 0, 0, kRed, true},
               {3, 3, 100, 0, kRed},
               {11, 5, 100, 0, kYellow, false, false},
               {10, 10, 100, 0, kYellow}},
              {1, 4});
}

TEST_F(PlotDxf, EachLayeringReadsBackWithItsLayers) {
    loadMixed(state);
    const PlotScene s = sceneFor(state, ViewPlane::Plan, 0, 10, 0, 10);
    struct Mode {
        DxfLayering layering;
        std::map<std::string, int> circles;
        std::vector<std::pair<std::string, int>> layers;
    };
    // The value " " is written to a layer named "None".
    const std::vector<ColourLayer> values = {{QStringLiteral("flake"), kYellow},
                                             {QStringLiteral(" "), kRed},
                                             {QStringLiteral("blade"), kYellow}};
    const Mode modes[] = {
        {DxfLayering::Subsets,
         {{"S1", 2}, {"S2", 2}},
         {{"GridLayer", 8}, {"TextLayer", 8}, {"S1", 2}, {"S2", 3}}},
        {DxfLayering::One,
         {{"All Points", 4}},
         {{"GridLayer", 8}, {"TextLayer", 8}, {"All Points", 2}}},
        // "blade" shares flake's colour: flake's layer took those points first.
        {DxfLayering::Colors,
         {{"flake", 2}, {"None", 2}, {"blade", 0}},
         {{"GridLayer", 8}, {"TextLayer", 8}, {"flake", 2}, {"None", 3}, {"blade", 4}}},
    };
    for (const Mode& m : modes) {
        SCOPED_TRACE(int(m.layering));
        // Each layering writes the same file name, so the audit and ogr checks below always see
        // this mode's output.
        const DxfFile d = write(s, m.layering, values);
        EXPECT_EQ(d.layers, m.layers);
        int total = 0;
        for (const auto& [layer, n] : m.circles) {
            EXPECT_EQ(d.count("CIRCLE", layer), n) << layer;
            total += n;
        }
        // The entity count must equal the circle count, so no grid or text entities are drawn
        // here, even though their layers are declared.
        EXPECT_EQ(int(d.entities.size()), total);
        expectAuditClean(path("plot.dxf"));
        if (haveOgrinfo()) {
            int features = 0;
            const auto counts = ogrLayerCounts(path("plot.dxf"), &features);
            EXPECT_EQ(features, total);
            for (const auto& [layer, n] : m.circles) {
                const auto it = counts.find(QString::fromStdString(layer));
                EXPECT_EQ(it == counts.end() ? 0 : it->second, n) << layer;
            }
        }
    }
}

TEST_F(PlotDxf, LayoutLinesAsWritten) {
    loadShots(state, {{1000.5, 1001.25, 99.75, 0}});
    const PlotScene s = sceneFor(state, ViewPlane::Plan, 1000, 1002, 1000, 1002);
    const DxfFile d = write(s, DxfLayering::One);
    // Slides a window over the file's lines; the bound i + seq.size() <= size keeps the comparison
    // inside the file.
    auto has = [&d](std::vector<std::string> seq) {
        for (std::size_t i = 0; i + seq.size() <= d.lines.size(); ++i)
            if (std::equal(seq.begin(), seq.end(), d.lines.begin() + std::ptrdiff_t(i)))
                return true;
        return false;
    };
    // Coordinates are written with three decimals, and each point is a circle of radius 0.025.
    EXPECT_TRUE(has({"  0", "CIRCLE", "  8", "All Points", "  10", "1000.500", "  20", "1001.250",
                     "  30", "99.750", "  40", "0.025"}));
    EXPECT_TRUE(has({"  9", "$EXTMIN", " 10", " 1000 ", " 20", " 1000 ", " 30", "-1000000 "}));
    // The tables readers need: TABLE in capitals, DOT defined, ENDTAB after its group code.
    EXPECT_TRUE(has({"0", "TABLE", "2", "LTYPE", "70", "2"}));
    EXPECT_TRUE(has({"0", "LTYPE", "2", "DOT", "70", "64"}));
    EXPECT_TRUE(has({"0", "TABLE", "2", "VIEW", "70", "0", "0", "ENDTAB"}));
    EXPECT_TRUE(has({"0", "TABLE", "2", "UCS", "70", "0", "0", "ENDTAB"}));
    EXPECT_TRUE(has({"  0", "TABLE", "  2", "LAYER", "  70", "     3"}));
    EXPECT_TRUE(has(
        {"  0", "LAYER", "  2", "All Points", " 70", "    64", " 62", " 2 ", "  6", "CONTINUOUS"}));
    // The file must end by closing its last section and then EOF.
    EXPECT_EQ(std::vector<std::string>(d.lines.end() - 4, d.lines.end()),
              (std::vector<std::string>{"  0", "ENDSEC", "  0", "EOF"}));
}

TEST_F(PlotDxf, LayerColoursFollowTheOverlayList) {
    loadShots(state, {{1, 1, 0, 0, kYellow}, {2, 2, 0, 0, kRed}, {3, 3, 0, 0, 16711680}});
    plot::OverlayScene ov;
    // "a/b:c" becomes layer a_b_c. Walls is switched off and gets no layer, but it still counts as
    // one of the overlays in the list.
    for (const char* n : {"a/b:c", "Walls", "units"}) {
        plot::OverlayTable t;
        t.name = QString::fromLatin1(n);
        t.on = t.name != u"Walls";
        ov.tables.push_back(t);
    }
    ov.unitsOn = true;
    PlotScene s = sceneFor(state, ViewPlane::Plan, 0, 10, 0, 10);
    s.overlays = &ov;
    const DxfFile d = write(s, DxfLayering::Colors,
                            {{QStringLiteral("x"), kYellow},
                             {QStringLiteral("y"), kRed},
                             {QStringLiteral("z"), 16711680}});
    // Three overlays in the list: N starts at 4; "Units" takes 5; values 6, 7, 8. The
    // overlay "units" keeps its name and the units layer gets a tail.
    const std::vector<std::pair<std::string, int>> want = {
        {"GridLayer", 8}, {"TextLayer", 8}, {"a_b_c", 1}, {"units", 3},
        {"Units_2", 5},   {"x", 6},         {"y", 7},     {"z", 8}};
    EXPECT_EQ(d.layers, want);
    // Colour numbers above 255 wrap into 1..255: 256 becomes 1, 257 becomes 2, and 510 (510-255)
    // becomes 255.
    EXPECT_EQ(dxfColourIndex(255), 255);
    EXPECT_EQ(dxfColourIndex(256), 1);
    EXPECT_EQ(dxfColourIndex(257), 2);
    EXPECT_EQ(dxfColourIndex(510), 255);
    DxfLayerNames names;
    const QString longName(40, u'n');
    // Names are cut to 31 characters. The upper-case copy counts as taken, so it gets "_2" and is
    // cut to 29 characters, keeping the total at 31.
    EXPECT_EQ(names.take(longName), QString(31, u'n'));
    EXPECT_EQ(names.take(longName.toUpper()), QString(29, u'N') + QStringLiteral("_2"));
    EXPECT_EQ(names.take(QStringLiteral("All Points")), QStringLiteral("All Points"));
}

TEST_F(PlotDxf, MultiShotObjects) {
    // Four-shot objects whose last shot lies 0.2 and 0.35 from the first; a single shot; an
    // object with an excluded middle shot; an object whose first shot is excluded.
    loadShots(state, {{1, 1, 0, 0},
                      {2, 1, 0, 1},
                      {2, 2, 0, 2},
                      {1.2, 1, 0, 3},
                      {5, 1, 0, 0},
                      {6, 1, 0, 1},
                      {6, 2, 0, 2},
                      {5.35, 1, 0, 3},
                      {8, 8, 0, 0},
                      {1, 5, 0, 0},
                      {0, 0, 0, 1, kYellow, true},
                      {2, 5, 0, 2},
                      {3, 8, 0, 0, kYellow, true},
                      {4, 8, 0, 1}});
    PlotScene s = sceneFor(state, ViewPlane::Plan, 0, 10, 0, 10);
    // Multipoint joins the shots of one object with lines instead of drawing circles.
    s.options.option = DrawOption::Multipoint;
    const DxfFile d = write(s, DxfLayering::One);
    int lines = 0, circles = 0;
    std::vector<std::pair<double, double>> starts;
    for (const DxfEntity& e : d.entities) {
        lines += e.type == "LINE";
        circles += e.type == "CIRCLE";
        if (e.type == "LINE") starts.push_back({e.num(10), e.num(20)});
    }
    // The object closing within 0.2 gets its ring of four lines, the one ending 0.35 away stays
    // open with three, and the object with the excluded middle shot gives one line.
    EXPECT_EQ(lines, 4 + 3 + 1);
    EXPECT_EQ(circles, 1);
    // The closing line runs from the last shot back to the first.
    EXPECT_NE(std::find(starts.begin(), starts.end(), std::make_pair(1.2, 1.0)), starts.end());
    // The excluded shot is passed over: (1, 5) joins (2, 5) directly.
    bool joined = false;
    for (const DxfEntity& e : d.entities)
        joined |= e.type == "LINE" && e.num(10) == 1 && e.num(20) == 5 && e.num(11) == 2 &&
                  e.num(21) == 5;
    EXPECT_TRUE(joined);
    for (const DxfEntity& e : d.entities) {
        if (e.type == "CIRCLE") {
            // Group 40 holds the circle radius.
            EXPECT_EQ(e.values.find(40)->second, "0.025");
        }
    }
}

TEST_F(PlotDxf, GridStartsAtWholeUnits) {
    loadShots(state, {{1, 100, 0, 0}});
    // The clip box spans 99.3 to 102.6 in Y, so only whole-unit rows fall inside it when the
    // spacing is 1.
    PlotScene s = sceneFor(state, ViewPlane::Plan, 0, 3, 99.3, 102.6);
    s.options.showGrid = true;
    struct Case {
        double spacing;
        std::vector<double> rows;
    };
    const Case cases[] = {
        {1, {100, 101, 102}},
        {0.3, {99.5, 99.8, 100.1, 100.4, 100.7, 101.0, 101.3, 101.6, 101.9, 102.2, 102.5}}};
    for (const Case& c : cases) {
        s.options.gridSpacing = c.spacing;
        const DxfFile d = write(s, DxfLayering::One);
        std::vector<double> rows;
        for (const DxfEntity& e : d.entities) {
            // Every grid entity uses the DOT linetype from group 6.
            if (e.layer != "GridLayer") continue;
            EXPECT_EQ(e.values.find(6)->second, "DOT");
            // Only horizontal lines running from x 3 to x 0 are collected, and each one's Y is a
            // grid row.
            if (e.num(20) == e.num(21) && e.num(10) == 3 && e.num(11) == 0)
                rows.push_back(e.num(20));
        }
        ASSERT_EQ(rows.size(), c.rows.size()) << c.spacing;
        for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_NEAR(rows[i], c.rows[i], 1e-9);
    }
}

TEST_F(PlotDxf, UnitsOverlaysTitleAndLabels) {
    loadShots(state, {{1001, 1001, 50, 0}, {1001.5, 1001.5, 50, 0, kYellow, false, false}});
    plot::OverlayScene ov;
    ov.unitsOn = true;
    plot::UnitShape rect;
    // The rectangle unit must come out as four lines around its corners in order, at z 0.
    rect.minX = 1000, rect.minY = 1000, rect.maxX = 1002, rect.maxY = 1002;
    plot::UnitShape circle;
    circle.circle = true, circle.cx = 1001, circle.cy = 1001.5, circle.radius = 0.5;
    ov.units = {rect, circle};
    plot::OverlayTable t;
    t.name = QStringLiteral("Features");
    t.on = true;
    // A-B joined; the incomplete row breaks the chain so D starts afresh and joins E; F lies
    // outside the clip box.
    t.rows = {{1000.2, 1000.2, 0, 0}, {1000.4, 1000.2, 0, 1}, {0, 0, 0, -1},
              {1000.6, 1000.2, 0, 2}, {1000.8, 1000.2, 0, 3}, {999, 1000.2, 0, 4}};
    ov.tables.push_back(t);
    plot::Annotations notes;
    notes.title.text = QStringLiteral("Plan é");
    notes.title.fromTop = 0.1;
    notes.title.fromLeft = 0.25;
    const double at1[3] = {1001.1, 1001.2, 50};
    const double at2[3] = {1001.6, 1001.6, 50};
    notes.addLabel(QStringLiteral("A1-1"), 1, at1);
    notes.addLabel(QStringLiteral("A1-2"), 2, at2);  // its point is off screen
    PlotScene s = sceneFor(state, ViewPlane::Plan, 1000, 1002, 1000, 1002);
    s.overlays = &ov;
    s.annotations = &notes;

    DxfFile d = write(s, DxfLayering::One);
    // Units draws four lines for the rectangle and one circle; Features draws two lines, A-B and
    // D-E; F is skipped.
    ASSERT_EQ(d.count("LINE", "Units"), 4);
    const double corners[5][2] = {
        {1000, 1000}, {1002, 1000}, {1002, 1002}, {1000, 1002}, {1000, 1000}};
    int k = 0;
    for (const DxfEntity& e : d.entities) {
        if (e.type != "LINE" || e.layer != "Units") continue;
        EXPECT_EQ(e.num(10), corners[k][0]);
        EXPECT_EQ(e.num(20), corners[k][1]);
        EXPECT_EQ(e.num(11), corners[k + 1][0]);
        EXPECT_EQ(e.num(21), corners[k + 1][1]);
        EXPECT_EQ(e.num(30), 0);
        ++k;
    }
    EXPECT_EQ(d.count("CIRCLE", "Units"), 1);
    EXPECT_EQ(d.count("LINE", "Features"), 2);
    EXPECT_EQ(d.count("TEXT", "TextLayer"), 2);
    EXPECT_EQ(d.count("LINE", "TextLayer"), 1);
    for (const DxfEntity& e : d.entities) {
        if (e.type != "TEXT") continue;
        const std::string text = e.values.find(1)->second;
        if (text == "A1-1") {
            // The label is placed at its point's X with three decimals.
            EXPECT_EQ(e.values.find(10)->second, "1001.100");
        } else {
            EXPECT_EQ(text, "Plan \xE9");  // Windows-1252
            // The title sits a quarter of the way across the 2-unit width (1000 + 0.25*2 = 1000.5)
            // and 0.1 of the height below the top (1002 - 0.1*2 = 1001.8).
            EXPECT_EQ(e.num(10), 1000.5);
            EXPECT_EQ(e.num(20), 1001.8);
        }
    }
    expectAuditClean(path("plot.dxf"));

    // Units are drawn in plan view only.
    s.plane = ViewPlane::Side;
    d = write(s, DxfLayering::One);
    EXPECT_EQ(d.count("LINE", "Units") + d.count("CIRCLE", "Units"), 0);
}

// A failed or cancelled write leaves the earlier file as it was and no other file.
TEST_F(PlotDxf, FailureLeavesTheOldFile) {
    loadShots(state, {{1, 1, 0, 0}});
    const PlotScene s = sceneFor(state, ViewPlane::Plan, 0, 10, 0, 10);
    PlotDxfExport x(s, DxfLayering::One);
    // Writing into a folder that does not exist must fail and set an error string.
    EXPECT_FALSE(x.write(path("missing/plot.dxf")));
    EXPECT_FALSE(x.errorString().isEmpty());

    qxtest::writeAll(path("old.dxf"), "old");
    struct Cancel : Progress {
        // A progress that always answers false asks the writer to stop at the first step it
        // reports.
        bool step(std::int64_t) override { return false; }
    } cancel;
    // The many shots give the writer progress to report, so the cancel is reached during the
    // write.
    std::vector<Shot> many(120000, Shot{1, 1, 0, 0});
    CurrentPlotState big;
    loadShots(big, many);
    PlotDxfExport y(sceneFor(big, ViewPlane::Plan, 0, 10, 0, 10), DxfLayering::One);
    EXPECT_FALSE(y.write(path("old.dxf"), cancel));
    EXPECT_EQ(qxtest::readAll(path("old.dxf")), "old");
    // After the cancel, the old file must keep its content, and no other file may be left in the
    // folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.dxf")});
}

TEST(DxfPrimitives, WedgeRingAndReaders) {
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("w.dxf"));
    DxfWriter w(p);
    ASSERT_TRUE(w.open());
    w.header({0, 0, 0}, {10, 10, 0}, 0, 0, 10, 10);
    w.tables({{QStringLiteral("Rose"), 3}});
    constexpr double deg = 3.14159265358979323846 / 180;
    // A wedge on the Rose layer with a 90-degree sweep, which readDxf must return as vertices.
    w.wedge(QStringLiteral("Rose"), 5, 5, 2, 90 * deg, 0);
    w.text(QStringLiteral("Rose"), {1, 1, 0}, 0.5, QStringLiteral("N €"));
    // finish() must succeed before the file is read back.
    ASSERT_TRUE(w.finish()) << w.errorString().toStdString();
    const DxfFile d = readDxf(p);
    ASSERT_TRUE(d.ok);
    // Centre, 91 ring points (0..90 degrees), the start point, the centre again.
    int vertices = 0;
    for (const DxfEntity& e : d.entities) vertices += e.type == "VERTEX";
    EXPECT_EQ(vertices, 94);
    expectAuditClean(p);
}

}  // namespace
