// Surfaces on a grid and charts of a variable.

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "analyses/surface.h"
#include "database/catalogue.h"
#include "database/database.h"
#include "selection/pointset.h"

using namespace qx;
using namespace qx::analyses;

namespace {

// One record to plot; onScreen defaults to true, so only the shots that must be left out spell it
// out.
struct Shot {
    double x, y, z;
    bool onScreen = true;
};

// Record numbers start at 1, so shots[0] becomes record 1. Each row's OnScreen flag is copied from
// the shot, which lets a test hide a record from the surface.
PointSet points(const std::vector<Shot>& shots) {
    PointSet ps;
    ps.redim(std::int32_t(shots.size()));
    for (std::size_t i = 0; i < shots.size(); ++i) {
        const auto rc = std::int32_t(i + 1);
        ps.setRow(rc, shots[i].x, shots[i].y, shots[i].z, 0, 0, true);
        ps.set(rc, PointSet::OnScreen, shots[i].onScreen);
    }
    return ps;
}

// Z is fixed at 0..200, yet the 9999 shot below still gets a cell. The surface therefore does not
// clip shots by their Z.
Box3 extents(double x0, double x1, double y0, double y1) {
    Box3 b;
    b[Axis::X] = Range(x0, x1);
    b[Axis::Y] = Range(y0, y1);
    b[Axis::Z] = Range(0, 200);
    return b;
}

// With 0.5 spacing the first shot sits in cell (1, 1). The second and third share a cell in column
// 2, and the last lies in the far corner. The off-screen 50.0 would be the lowest in column 2 if
// it counted.
TEST(Surface, GridFromTableExtentsKeepsTheLowestOrHighestOnScreenShot) {
    const PointSet ps = points({{10.2, 20.1, 99.0},         // first record, cell (1, 1)
                                {10.6, 20.3, 99.5},         // column 2
                                {10.7, 20.4, 99.2},         // same cell, lower
                                {10.9, 20.2, 50.0, false},  // off screen: ignored
                                {13.7, 23.9, 9999}});       // last record, the far cell; z is the
                                                            // old start value and still counts
    const SurfaceResult bottom =
        computeSurface(ps, extents(10.2, 13.7, 20.1, 23.9), 0.5, 0.5, true);
    ASSERT_TRUE(bottom.ok);
    // The grid starts at 10, below the smallest shot X of 10.2.
    EXPECT_EQ(bottom.x0, 10);
    // (13.7 - 10) / 0.5 = 7.4 widths, so the last shot needs column 8. Y works the same way: (23.9
    // - 20) / 0.5 = 7.8 gives 8 rows.
    EXPECT_EQ(bottom.nx, 8);
    EXPECT_EQ(bottom.ny, 8);
    // There are three cells because the two column-2 shots merge and the off-screen one adds none.
    ASSERT_EQ(bottom.cells.size(), 3u);
    EXPECT_EQ(bottom.cells[0].z, 99.0);
    // The bottom surface keeps the lower of 99.5 and 99.2, and the hidden 50.0 is not used.
    EXPECT_EQ(bottom.cells[1].z, 99.2);
    EXPECT_EQ(bottom.cells[2].z, 9999);
    const SurfaceResult top = computeSurface(ps, extents(10.2, 13.7, 20.1, 23.9), 0.5, 0.5, false);
    ASSERT_EQ(top.cells.size(), 3u);
    // The top surface keeps 99.5 from the same column-2 cell.
    EXPECT_EQ(top.cells[1].z, 99.5);
}

TEST(Surface, SpacingsThatDoNotDivideAndBadSpacings) {
    // 0.3 over 10..14: 14 columns so that the shot at 13.95 has a cell.
    const PointSet ps = points({{13.95, 20.5, 1}, {10.0, 20.0, 2}});
    const SurfaceResult r = computeSurface(ps, extents(10.0, 13.95, 20.0, 20.5), 0.3, 0.25, true);
    ASSERT_TRUE(r.ok);
    // (13.95 - 10) / 0.3 is about 13.17 widths, so column 14 must exist for the last shot.
    EXPECT_EQ(r.nx, 14);
    EXPECT_EQ(r.cells.size(), 2u);
    // 10.7 on a boundary of 0.1 spacing stays in column 8, not 7.
    const PointSet edge = points({{10.7, 20.0, 1}, {10.65, 20.0, 2}});
    // In floating point (10.7 - 10) / 0.1 comes out just under 7. Plain truncation would therefore
    // drop 10.7 into column 7, the same column as 10.65 at 6.5 widths.
    const SurfaceResult e = computeSurface(edge, extents(10.0, 10.7, 20.0, 20.0), 0.1, 0.1, true);
    // Two cells show the two shots were not merged into one column.
    ASSERT_EQ(e.cells.size(), 2u);
    EXPECT_EQ(e.cells[0].x, 10.65);
    EXPECT_EQ(e.cells[1].x, 10.7);
    // A zero, negative or NaN spacing each makes the result not ok.
    for (double bad : {0.0, -0.5, std::nan("")})
        EXPECT_FALSE(computeSurface(ps, extents(10, 14, 20, 21), bad, 0.5, true).ok);
}

TEST(Chart, SharesLabelsAndClipText) {
    const auto rows =
        chartRows({{QStringLiteral("b"), 1}, {QStringLiteral("a"), 2}, {QStringLiteral("c"), 1}});
    ASSERT_EQ(rows.size(), 3u);
    // "a" comes first although "b" led the input. Each label is the value followed by its count in
    // brackets.
    EXPECT_EQ(rows[0].label(), QStringLiteral("a (2)"));
    // Each share is count over total: 2 / 4 = 0.5 and 1 / 4 = 0.25.
    EXPECT_EQ(rows[0].share, 0.5);
    EXPECT_EQ(rows[2].share, 0.25);
    // Each clip line quotes the label up to its last "(", keeping the trailing space, then a tab
    // and the count.
    EXPECT_EQ(chartClipText(rows), QStringLiteral("\"a \"\t2\n\"b \"\t1\n\"c \"\t1\n"));
    // A value holding "(" keeps it: the split is at the last one.
    EXPECT_EQ(chartClipText(chartRows({{QStringLiteral("x (y)"), 3}})),
              QStringLiteral("\"x (y) \"\t3\n"));
    // Empty counts give no rows.
    EXPECT_TRUE(chartRows({}).empty());
}

TEST(Chart, ObjectsCountOnceCaseIgnoredNullsLeftOut) {
    QTemporaryDir dir;
    db::Database d;
    ASSERT_TRUE(d.create(dir.filePath(QStringLiteral("c.mdb"))));
    // The apostrophe in the table name and the space in the column name test the quoting of both
    // names.
    ASSERT_TRUE(d.execute(
        QStringLiteral("CREATE TABLE [Obj's] (Unit TEXT(15), ID TEXT(15), [Kind x] TEXT(20))")));
    ASSERT_TRUE(d.execute(
        QStringLiteral("CREATE TABLE Plotdata (Unit TEXT(15), ID TEXT(15), Suffix INTEGER)")));
    const char* objs[][3] = {{"A1", "1", "Flake"},
                             {"a1", "2", "flake"},
                             {"A1", "3", "core"},
                             {"A1", "4", nullptr},
                             {"B2", "1", "Blade"}};
    // A null pointer becomes a null QVariant, so object A1-4 has no kind.
    for (const auto& o : objs)
        ASSERT_TRUE(d.execute(QStringLiteral("INSERT INTO [Obj's] VALUES (?, ?, ?)"),
                              {QString::fromLatin1(o[0]), QString::fromLatin1(o[1]),
                               o[2] ? QVariant(QString::fromLatin1(o[2])) : QVariant()}));
    // Plotted: A1-1 with three shots, A1-2 (as "A1"), A1-3, A1-4; B2-1 is not plotted.
    const char* shots[][3] = {{"A1", "1", "0"}, {"A1", "1", "1"}, {"A1", "1", "2"},
                              {"A1", "2", "0"}, {"A1", "3", "0"}, {"A1", "4", "0"}};
    for (const auto& s : shots)
        ASSERT_TRUE(d.execute(QStringLiteral("INSERT INTO Plotdata VALUES (?, ?, ?)"),
                              {QString::fromLatin1(s[0]), QString::fromLatin1(s[1]),
                               QString::fromLatin1(s[2]).toInt()}));
    std::vector<std::pair<QString, std::int64_t>> counts;
    QString error;
    ASSERT_TRUE(countObjectValues(d, QStringLiteral("Obj's"), QStringLiteral("Kind x"),
                                  QStringLiteral("Plotdata"), &counts, &error))
        << error.toStdString();
    const auto rows = chartRows(counts);
    // There are only two rows: B2-1 "Blade" is not plotted and the null kind is left out. A1-1
    // counts once despite its three shots, and "a1"/"flake" joins "A1"/"Flake".
    ASSERT_EQ(rows.size(), 2u);
    // "core (1)" comes before "Flake (2)", so the count does not set the order.
    EXPECT_EQ(rows[0].label(), QStringLiteral("core (1)"));
    EXPECT_EQ(rows[1].label(), QStringLiteral("Flake (2)"));

    // The grid's "Graph" counts shots.
    ASSERT_TRUE(
        countColumnValues(d, QStringLiteral("Plotdata"), QStringLiteral("ID"), &counts, &error));
    // The IDs 1, 2, 3 and 4 give four values; ID 1's three shots make the first count 3.
    ASSERT_EQ(counts.size(), 4u);
    EXPECT_EQ(counts[0].second, 3);
    // A missing table makes the count fail.
    EXPECT_FALSE(
        countColumnValues(d, QStringLiteral("NoSuchTable"), QStringLiteral("ID"), &counts, &error));
}

}  // namespace
