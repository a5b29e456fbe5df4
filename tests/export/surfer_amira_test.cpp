// Surfer point and blanking files, and Amira line sets with their colour files.

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <sstream>

#include "export/amira.h"
#include "export/surfer.h"
#include "exportfixture.h"
#include "support/testfiles.h"

using namespace qx;
using namespace qx::xport;
using namespace exfixture;

namespace {

// Writes small hand-built point sets through SurferExport and AmiraExport and compares the files
// byte for byte, with CR LF endings. Each test loads shots into a CurrentPlotState with loadShots,
// builds a PlotScene with sceneFor and gives it to an exporter, asserting that the write succeeds
// before reading the text back. Surfer points take unit and ID text from a callback table.
// Blanking files come from objects, overlays, unit shapes and datums. Amira files are checked
// exactly, and also through checkLineSet, which rereads the index section as a reader would.
constexpr Bgr kYellow = 65535, kRed = 255;

// Unit and ID rows as a plot data table gives them, in record-counter order.
SurferExport::UnitIdRows rowsOf(
    std::vector<std::tuple<std::int32_t, std::string, std::string>> rows) {
    // Passes each stored row to the visitor in order; a false return from the visitor stops the
    // walk, which reports true either way.
    return [rows](const SurferExport::UnitIdVisitor& visit) {
        for (const auto& [rc, unit, id] : rows)
            if (!visit(rc, unit, id)) return true;
        return true;
    };
}

std::string text(const QString& path) {
    return qxtest::readAll(path).toStdString();
}

class Exports : public ::testing::Test {
  protected:
    QString path(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }
    QTemporaryDir dir;
    CurrentPlotState state;
};

TEST_F(Exports, SurferPointsInViewAxes) {
    // Record 2 is excluded (its coordinates mean nothing); record 4 has no row in the table.
    loadShots(state, {{1000, 2000.25, 99.5, 0, kYellow},
                      {0, 0, 0, 1, kYellow, true},
                      {1001, 0.5, -0.25, 0, kRed},
                      {5, 5, 5, 0, kRed}});
    // Record 1's unit and ID carry spaces that the export trims, and record 3's unit holds a quote
    // and a UTF-8 é; record 2 has a row but is excluded, so only two lines are written.
    const auto ids = rowsOf({{1, " A1 ", "   12"}, {2, "A1", "12"}, {3, "O\"N\xC3\xA9", "7"}});
    SurferExport side(sceneFor(state, ViewPlane::Side, 0, 1, 0, 1));
    ASSERT_TRUE(side.writePoints(path("p.dat"), ids));
    // Side view writes y, z, x (2000.25,99.5,1000 for the first shot), then the quoted Unit-ID
    // label with inner quotes doubled, the suffix and the colour; é comes out as the single byte
    // E9.
    EXPECT_EQ(text(path("p.dat")),
              "2000.25,99.5,1000,\"A1-12\",0,65535\r\n"
              "0.5,-0.25,1001,\"O\"\"N\xE9-7\",0,255\r\n");
    // Where ogrinfo is installed, GDAL's CSV reader must find both lines as features, with the
    // label's quotes undone.
    if (haveOgrinfo()) {
        const auto r =
            runTool(QStringLiteral("ogrinfo"),
                    {QStringLiteral("-ro"), QStringLiteral("-al"), QStringLiteral("-oo"),
                     QStringLiteral("HEADERS=NO"), QStringLiteral("CSV:") + path("p.dat")});
        ASSERT_TRUE(r);
        EXPECT_TRUE(r->out.contains(u"Feature Count: 2")) << r->out.toStdString();
        EXPECT_TRUE(r->out.contains(u"field_1 (String) = 0.5")) << r->out.toStdString();
        EXPECT_TRUE(r->out.contains(u"field_4 (String) = A1-12")) << r->out.toStdString();
        EXPECT_TRUE(r->out.contains(u"field_1 (String) = 2000.25")) << r->out.toStdString();
    }
}

TEST_F(Exports, SurferBlankingFiles) {
    // A three-shot object; a single shot followed by an excluded record; an object whose
    // first shot is excluded and whose other two stand; a single shot last.
    loadShots(state, {{1, 1, 10, 0},
                      {2, 1, 10, 1},
                      {3, 1.5, 10, 2},
                      {4, 4, 10, 0},
                      {0, 0, 0, 1, kYellow, true},
                      {9, 9, 9, 0, kYellow, true},
                      {6, 6, 10, 1},
                      {7, 6, 10, 2},
                      {8, 8, 10, 0}});
    plot::OverlayScene ov;
    plot::OverlayTable t;
    t.name = QStringLiteral("Pins");
    t.on = true;
    // As the output shows, a row ending 0 starts a new line, a row ending 1 adds to it and the row
    // ending -1 writes nothing; each point comes out in the same first, third, second order as the
    // shots.
    t.rows = {{1, 2, 3, 0}, {0, 0, 0, -1}, {4, 5, 6, 0}, {7, 8, 9, 1}};
    ov.tables.push_back(t);
    PlotScene s = sceneFor(state, ViewPlane::Front, 0, 10, 0, 10);
    s.overlays = &ov;
    SurferExport x(s);
    ASSERT_TRUE(x.writeLines(path("l.bln")));
    // Front view writes x, z, y for each point. Single shots are left out and excluded records are
    // dropped, so the object that starts at excluded record 6 keeps records 7 and 8 as a two-point
    // line.
    EXPECT_EQ(text(path("l.bln")),
              "3,1\r\n1,10,1\r\n2,10,1\r\n3,10,1.5\r\n"
              "2,1\r\n6,10,6\r\n7,10,6\r\n");
    ASSERT_TRUE(x.writeOverlays(path("o.bln")));
    EXPECT_EQ(text(path("o.bln")), "1,1\r\n1,3,2\r\n2,1\r\n4,6,5\r\n7,9,8\r\n");

    plot::UnitShape rect, circle;
    rect.minX = 1000.1, rect.minY = 2000, rect.maxX = 1002, rect.maxY = 2002.5;
    circle.circle = true, circle.cx = 3, circle.cy = 3, circle.radius = 1;
    // The rectangle becomes a closed five-point ring of its corners with 0 as the third value; the
    // circle writes nothing here.
    ASSERT_TRUE(x.writeUnits(path("u.bln"), {rect, circle}));
    EXPECT_EQ(text(path("u.bln")),
              "5,1\r\n1000.1,2000,0\r\n1002,2000,0\r\n1002,2002.5,0\r\n1000.1,2002.5,0\r\n"
              "1000.1,2000,0\r\n");

    ASSERT_TRUE(x.writeDatums(path("d.bln"),
                              {{QStringLiteral("N"), 1, 2, 3}, {QStringLiteral("S"), 4, 5, 6}}));
    // Each datum gives one line of its first and third numbers (1,3 from 1, 2, 3), all under a
    // single header counting the datums; an empty list writes an empty file.
    EXPECT_EQ(text(path("d.bln")), "2,1\r\n1,3\r\n4,6\r\n");
    ASSERT_TRUE(x.writeDatums(path("d0.bln"), {}));
    EXPECT_EQ(text(path("d0.bln")), "");
}

// Checks an AmiraMesh line set as a reader would: the counts of the header against the
// sections, every index a vertex, every index line ended by -1.
void checkLineSet(const QString& path, int* vertices, int* entries) {
    bool crlf = false;
    const auto lines = crlfLines(path, &crlf);
    ASSERT_TRUE(crlf);
    *vertices = *entries = -1;
    int declaredLines = -1, n = -1;
    std::size_t i = 0;
    // Reads the header up to the line starting "@1 #", taking the Lines and Vertices counts from
    // the text after their 16- and 19-character prefixes.
    for (; i < lines.size(); ++i) {
        if (lines[i].rfind("   define Lines ", 0) == 0)
            declaredLines = std::stoi(lines[i].substr(16));
        if (lines[i].rfind("   define Vertices ", 0) == 0) n = std::stoi(lines[i].substr(19));
        if (lines[i].rfind("@1 #", 0) == 0) break;
    }
    int coords = 0;
    // Coordinate lines run from the line after @1 up to the first blank line.
    for (++i; i < lines.size() && !lines[i].empty(); ++i) ++coords;
    EXPECT_EQ(coords, n);
    *vertices = n;
    int idx = 0;
    bool inIndices = false;
    // Only lines after @3 are index lines; the declared Lines count must equal every index read,
    // the -1 ends included.
    for (; i < lines.size(); ++i) {
        if (lines[i].rfind("@3", 0) == 0) {
            inIndices = true;
            continue;
        }
        if (!inIndices) continue;
        std::istringstream in(lines[i]);
        int v = 0, last = 0;
        while (in >> v) {
            ++idx;
            last = v;
            if (v != -1) {
                EXPECT_TRUE(v >= 0 && v < n) << v;
            }
        }
        EXPECT_EQ(last, -1) << lines[i];
    }
    EXPECT_EQ(idx, declaredLines);
    *entries = idx;
}

TEST_F(Exports, AmiraTwoPointFixture) {
    // A: two shots yellow; B: one shot yellow; C: three shots red.
    loadShots(state, {{1000, 2000, 100, 0, kYellow},
                      {1000.25, 2000, 100, 1, kYellow},
                      {1001, 2001, 0, 0, kYellow},
                      {1002, 2002, 99.5, 0, kRed},
                      {1002.5, 2002, 99.5, 1, kRed},
                      {1003, 2002, 99.5, 2, kRed}});
    AmiraExport a(sceneFor(state, ViewPlane::Plan, 0, 1, 0, 1));
    ASSERT_TRUE(a.write(path("plot.hx"), AmiraKind::TwoPoint));
    // Each object becomes one index line ending in -1, and the single shot B repeats its vertex (2
    // 2 -1): 2 + 2 + 3 indices plus three -1 ends make 10. Coordinates sit in 14-character
    // columns, and whole numbers end with a point.
    EXPECT_EQ(text(path("plot.hx")),
              "# AmiraMesh ASCII 1.0\r\n\r\n"
              "   define Lines 10\r\n   define Vertices 6\r\n\r\n"
              "   Parameters {\r\n       ContentType \"HxLineSet\"\r\n   }\r\n\r\n"
              "   Vertices { float[3] Coordinates } = @1\r\n"
              "   Vertices { float Data } = @2\r\n"
              "   Lines { int LineIdx } = @3\r\n\r\n"
              "@1 # 6 xyz coordinates\r\n"
              "1000.         2000.         100.\r\n"
              "1000.25       2000.         100.\r\n"
              "1001.         2001.         0.\r\n"
              "1002.         2002.         99.5\r\n"
              "1002.5        2002.         99.5\r\n"
              "1003.         2002.         99.5\r\n"
              "\r\n@2 # 6 data values\r\n"
              " 14 14 14 12 12 12\r\n\r\n"
              "@3 # 10 indices, defining 3 line segments\r\n"
              " 0  1 -1 \r\n 2  2 -1 \r\n 3  4  5 -1 \r\n");
    EXPECT_EQ(text(path("plot-linesetview-colorcodes.hx")),
              "{LineSetView} setLineColor  1 1 0 0\r\n"
              "{LineSetView} setLineColor  1 0 0 1\r\n");
}

TEST_F(Exports, AmiraPointsGroupedByColour) {
    loadShots(state, {{0.25, -3.5, 0, 0, kRed}, {1, 2, 3, 1, kYellow}, {4, 5, 6, 0, kRed}});
    AmiraExport a(sceneFor(state, ViewPlane::Plan, 0, 1, 0, 1));
    ASSERT_TRUE(a.write(path("pts.hx"), AmiraKind::AllPoints));
    const std::string mesh = text(path("pts.hx"));
    EXPECT_NE(mesh.find("   define Lines 0\r\n   define Vertices 3\r\n"), std::string::npos);
    // The two red shots are written before the yellow one, and each colour-file line names a
    // vertex index range: 0 1, then 2 2.
    EXPECT_NE(mesh.find("@1 # 3 xyz coordinates\r\n"
                        ".25           -3.5          0.\r\n"
                        "4.            5.            6.\r\n"
                        "1.            2.            3.\r\n\r\n"
                        "@2 # 3 data values\r\n 85 85 170\r\n@3\r\n"),
              std::string::npos)
        << mesh;
    EXPECT_EQ(text(path("pts-colorcodes.hx")),
              "{VertexView} setColor  0 1  1 0 0\r\n{VertexView} setColor  2 2  1 1 0\r\n");

    ASSERT_TRUE(a.write(path("s0.hx"), AmiraKind::Suffix0));
    // Suffix0 keeps only the shots with suffix 0, two of the three.
    EXPECT_EQ(a.vertices(), 2);
}

TEST_F(Exports, AmiraDataLinesAndPartlyVisibleObjects) {
    // 45 single shots: data lines of 19, 20 and 6 values.
    std::vector<Shot> shots(45, Shot{1, 1, 1, 0});
    loadShots(state, shots);
    AmiraExport a(sceneFor(state, ViewPlane::Plan, 0, 1, 0, 1));
    ASSERT_TRUE(a.write(path("many.hx"), AmiraKind::AllPoints));
    bool crlf = false;
    const auto lines = crlfLines(path("many.hx"), &crlf);
    auto at = std::find(lines.begin(), lines.end(), "@2 # 45 data values");
    ASSERT_NE(at, lines.end());
    // Each value takes four characters, so the line lengths give the counts of values.
    EXPECT_EQ(at[1].size(), 19u * 4);
    EXPECT_EQ(at[2].size(), 20u * 4);
    EXPECT_EQ(at[3].size(), 6u * 4);

    // Objects whose shots are partly off screen or excluded, and a last record off screen.
    CurrentPlotState st;
    loadShots(st, {{1, 1, 1, 0},
                   {2, 2, 2, 1, kYellow, false, false},
                   {3, 3, 3, 0, kYellow, false, false},
                   {4, 4, 4, 1},
                   {5, 5, 5, 2},
                   {6, 6, 6, 0},
                   {7, 7, 7, 1, kYellow, true},
                   {8, 8, 8, 0},
                   {9, 9, 9, 1, kYellow, false, false}});
    AmiraExport b(sceneFor(st, ViewPlane::Plan, 0, 1, 0, 1));
    ASSERT_TRUE(b.write(path("part.hx"), AmiraKind::TwoPoint));
    int vertices = 0, entries = 0;
    checkLineSet(path("part.hx"), &vertices, &entries);
    EXPECT_EQ(vertices, 5);
    // Four objects keep a visible shot (1; 4 and 5; 6; 8), giving five vertices; a lone visible
    // shot is written twice, so each of the four index lines holds three entries.
    EXPECT_EQ(entries, 3 + 3 + 3 + 3);
    EXPECT_EQ(b.segments(), 4);
}

TEST(AmiraNames, ColourFileBesideTheMeshFile) {
    struct Case {
        const char* mesh;
        AmiraKind kind;
        const char* colours;
    };
    // The mesh file name is cut at its first dot, not at a dot in the folder, and colorcodes.hx or
    // linesetview-colorcodes.hx follows, with a hyphen only when the name had an extension.
    const Case cases[] = {
        {"/data/plot.hx", AmiraKind::AllPoints, "/data/plot-colorcodes.hx"},
        {"/data/plot.hx", AmiraKind::TwoPoint, "/data/plot-linesetview-colorcodes.hx"},
        {"/data/site.v2/plot.v2.hx", AmiraKind::Suffix0, "/data/site.v2/plot-colorcodes.hx"},
        {"/data/plot", AmiraKind::AllPoints, "/data/plotcolorcodes.hx"},
        {"plot", AmiraKind::TwoPoint, "plotlinesetview-colorcodes.hx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AmiraExport::colourFilePath(QString::fromLatin1(c.mesh), c.kind),
                  QString::fromLatin1(c.colours));
}

}  // namespace
