// Spatial analysis: the grid's cells and their bounds, the statistics' counting rules and
// the binning of shots into cells with the rescaled radii.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "analyses/spatial.h"
#include "database/auxtables.h"
#include "database/catalogue.h"
#include "database/coretables.h"
#include "database/database.h"
#include "database/transaction.h"

using namespace qx::analyses;

namespace {

TEST(SpatialGrid, CellsCentresAndBoundsOfTheDefaultExtents) {
    struct Case {
        double half;
        int cells, k;
        double cx, cy;
    };
    const Case cases[] = {
        {0.5, 96, 1, 999.5, 1000.5},        {0.5, 96, 2, 999.5, 1001.5},
        {0.5, 96, 13, 1000.5, 1000.5},      {0.5, 96, 96, 1006.5, 1011.5},
        {0.25, 384, 384, 1006.75, 1011.75}, {0.1, 2400, 1, 999.1, 1000.1},
        {0.1, 2400, 2400, 1006.9, 1011.9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.k);
        const SpatialGrid g(GridExtents{}, c.half);
        EXPECT_EQ(g.cellCount(), c.cells);
        EXPECT_DOUBLE_EQ(g.centreX(c.k), c.cx);
        EXPECT_DOUBLE_EQ(g.centreY(c.k), c.cy);
        // A shot at the centre of the cell is found in it.
        EXPECT_EQ(g.cellOf(c.cx, c.cy), c.k);
    }
    const SpatialGrid g(GridExtents{}, 0.5);
    EXPECT_EQ(g.cellOf(1000.0, 1001.0), 1);  // upper bounds belong to the cell
    EXPECT_EQ(g.cellOf(1000.0000001, 1001.0), 13);
    EXPECT_EQ(g.cellOf(999.0, 1000.5), 0);    // the lower edge of the grid is outside
    EXPECT_EQ(g.cellOf(1007.0, 1012.0), 96);  // the far corner is the last cell
    EXPECT_EQ(g.cellOf(1007.0001, 1012.0), 0);
    // 0.2 m cells: 999.4 is the upper bound of column 2 and stays there.
    const SpatialGrid fine(GridExtents{}, 0.1);
    EXPECT_EQ(fine.cellOf(999.4, 1000.2), 60 + 1);
    EXPECT_EQ(fine.cellOf(999.4000001, 1000.2), 120 + 1);
    // Moved over another site: 10 x 8 m at (1000, 2000).
    const SpatialGrid moved(GridExtents{1000, 2000, 1010, 2008}, 0.5);
    EXPECT_EQ(moved.cellCount(), 10 * 8);
    EXPECT_EQ(moved.cellOf(1000.3, 2000.2), 1);
}

ObjectValues val(const char* v, const char* cls = "", const char* third = "",
                 const char* fourth = "") {
    return {QString::fromLatin1(v), QString::fromLatin1(cls), QString::fromLatin1(third),
            QString::fromLatin1(fourth)};
}

std::optional<double> run(Statistic s, const std::vector<ObjectValues>& v) {
    StatisticAccumulator a(s);
    for (const ObjectValues& o : v) a.add(o);
    return a.value();
}

TEST(SpatialStatistics, CountingRulesAndMeansInDouble) {
    // Eleven flakes of 1.4 g: a running sum rounded to whole grams would give 1.0.
    EXPECT_NEAR(
        *run(Statistic::FlakeWeight, std::vector<ObjectValues>(11, val("1.4", "compflake"))), 1.4,
        1e-12);
    // 11 shots, 4 burned.
    std::vector<ObjectValues> burned(7, val("unburned"));
    for (int i = 0; i < 4; ++i) burned.push_back(val("burned"));
    EXPECT_NEAR(*run(Statistic::PercentBurned, burned), 4.0 / 11, 1e-12);
    // Tools are not in the denominator: the ratio may exceed 1.
    EXPECT_EQ(*run(Statistic::ToolToFlake, {val("comptool"), val("proxtool"), val("compflake")}),
              2.0);
    EXPECT_FALSE(run(Statistic::ToolToFlake, {val("comptool")}).has_value());
    EXPECT_EQ(*run(Statistic::Cortex, {val("40-60%", "compflake"), val("100%", "comptool"),
                                       val("lots", "compflake"), val("100%", "core")}),
              0.75);
    EXPECT_EQ(*run(Statistic::PercentTF, {val("64"), val("10", "64"), val("10", "3"), val("38")}),
              2.0 / 3);
    EXPECT_EQ(
        *run(Statistic::ReductionIndex, {val("9"), val("17"), val("6"), val("23"), val("24")}),
        1.0);
    // Surface Area: 10 x 20 and 6 x 6 flakes; a 5-wide tool and a core are not used.
    EXPECT_EQ(
        *run(Statistic::SurfaceArea, {val("compflake", "10", "20"), val("compflake", "6", "6"),
                                      val("comptool", "5", "20"), val("core", "10", "10")}),
        118.0);
    // New Cortex: the core's area counts in the denominator only; "0%" adds area only.
    EXPECT_NEAR(*run(Statistic::NewCortex,
                     {val("40-60%", "compflake", "10", "20"), val("100%", "core", "10", "10")}),
                100.0 / 300, 1e-12);
    EXPECT_EQ(*run(Statistic::NewCortex, {val("0%", "compflake", "10", "20")}), 0.0);
    EXPECT_FALSE(run(Statistic::NewCortex, {val("100%", "compflake", "5", "20")}).has_value());
}

TEST(SpatialStatistics, MissingCodes) {
    // No codes set: one empty code; a numeric value below 1 is missing.
    const MissingCodes none = MissingCodes::parse(QString(), true);
    EXPECT_EQ(none.apply(QStringLiteral("0.5")), QString());
    EXPECT_EQ(none.apply(QStringLiteral(" 12.5 ")), QStringLiteral("12.5"));
    const MissingCodes text =
        MissingCodes::parse(QStringLiteral("unknown, n/a ,a,b,c,d,e,f,g,h,i,Last"), false);
    EXPECT_EQ(text.codes.size(), 12);  // more than ten codes are all kept
    EXPECT_EQ(text.apply(QStringLiteral("N/A")), QString());
    EXPECT_EQ(text.apply(QStringLiteral("last")), QString());
    EXPECT_EQ(text.apply(QStringLiteral(" Burned ")), QStringLiteral("burned"));
}

TEST(SpatialBinning, CellsMinimumCountsOutsideShotsAndRadii) {
    const SpatialGrid g(GridExtents{}, 0.5);
    const ObjectValues burned = val("burned"), clean = val("unburned");
    std::vector<SpatialShot> shots;
    // Cell 1: 11 shots on its upper corner, 4 burned -> a row.
    for (int i = 0; i < 11; ++i)
        shots.push_back({1000.0, 1001.0, std::nullopt, i < 4 ? &burned : &clean});
    // Cell 96: exactly 10 shots -> no row for a minimum of 10.
    for (int i = 0; i < 10; ++i) shots.push_back({1006.6, 1011.6, std::nullopt, &burned});
    // Cell 13: 12 shots, all burned; one object in no table counts nowhere.
    for (int i = 0; i < 12; ++i) shots.push_back({1000.2, 1000.2, std::nullopt, &burned});
    shots.push_back({1000.2, 1000.2, std::nullopt, nullptr});
    // Outside: on the lower edge and beyond the far edge.
    shots.push_back({999.0, 1000.5, std::nullopt, &burned});
    shots.push_back({1008.0, 1005.0, std::nullopt, &burned});
    const SpatialResult r = binStatistic(g, Statistic::PercentBurned, shots);
    EXPECT_EQ(r.shotsOutside, 2);
    EXPECT_EQ(r.shotsInside, 11 + 10 + 13);
    ASSERT_EQ(r.cells.size(), 2u);
    EXPECT_EQ(r.cells[0].k, 1);
    EXPECT_NEAR(r.cells[0].value, 4.0 / 11, 1e-12);
    EXPECT_EQ(r.cells[0].radius, 0);
    EXPECT_EQ(r.cells[1].k, 13);
    EXPECT_EQ(r.cells[1].x, 1000.5);
    EXPECT_EQ(r.cells[1].radius, 0.5);

    // One written cell: no spread, a full circle.
    std::vector<SpatialShot> one(shots.begin(), shots.begin() + 11);
    const SpatialResult single = binStatistic(g, Statistic::PercentBurned, one);
    ASSERT_EQ(single.cells.size(), 1u);
    EXPECT_EQ(single.cells[0].radius, 0.5);
    EXPECT_EQ(binStatistic(g, Statistic::PercentBurned, {}).cells.size(), 0u);
}

TEST(SpatialBinning, HighestZBelowMinus100AndNullElevations) {
    const SpatialGrid g(GridExtents{}, 0.5);
    std::vector<SpatialShot> shots = {{999.5, 1000.5, -150.0, nullptr},
                                      {999.6, 1000.4, -150.25, nullptr},
                                      {999.5, 1001.5, std::nullopt, nullptr},
                                      {1006.5, 1011.5, -180.0, nullptr}};
    const SpatialResult r = binHighestZ(g, shots);
    ASSERT_EQ(r.cells.size(), 2u);
    EXPECT_EQ(r.cells[0].k, 1);
    EXPECT_EQ(r.cells[0].value, -150.0);
    EXPECT_EQ(r.cells[0].radius, 0.5);
    EXPECT_EQ(r.cells[1].k, 96);
    EXPECT_EQ(r.cells[1].radius, 0);
}

TEST(SpatialBinning, TitleAndCaptions) {
    EXPECT_EQ(spatialTitle({QStringLiteral("3"), QStringLiteral("4")},
                           definitionOf(Statistic::PercentBurned)),
              QStringLiteral("Spatial-Level 3, 4: Burned"));
    ASSERT_NE(statisticByCaption(QStringLiteral("Scrapers/Flake ratio")), nullptr);
    EXPECT_EQ(statisticByCaption(QStringLiteral("Scrapers/Flake ratio"))->id,
              Statistic::ScrapersToFlake);
    for (std::size_t i = 0; i < statistics().size(); ++i)
        EXPECT_EQ(std::size_t(statistics()[i].id), i);
}

}  // namespace

namespace {

// An empty site with Context levels and both analysis tables.
void makeAnalysisSite(const QTemporaryDir& dir, qx::db::Database& d) {
    ASSERT_TRUE(d.create(dir.filePath(QStringLiteral("s.mdb"))));
    ASSERT_TRUE(qx::db::CreateSiteTables(d, qx::db::KeyWidths{}, false));
    ASSERT_TRUE(d.catalogue().addField(QStringLiteral("Context"),
                                       qx::db::FieldDef::text(QStringLiteral("LEVEL"), 10)));
    for (const char* t : {"lithics", "lithic Inventory"})
        ASSERT_TRUE(d.execute(QStringLiteral("CREATE TABLE [%1] (Unit TEXT(15), ID TEXT(15), "
                                             "Alteration TEXT(12), weight DOUBLE, dataclass "
                                             "TEXT(12))")
                                  .arg(QLatin1String(t))));
}

// A site with Context levels, shots and both analysis tables: an object in both tables takes
// the values of "lithics"; levels are matched without regard to case and bound as values.
TEST(SpatialData, LevelsLookupsMissingCodesAndTheScratchTable) {
    QTemporaryDir dir;
    qx::db::Database d;
    ASSERT_NO_FATAL_FAILURE(makeAnalysisSite(dir, d));
    struct Obj {
        const char* unit;
        const char* id;
        const char* level;
        double x, y;
    };
    const Obj objs[] = {{"A1", "1", "3", 999.5, 1000.5},
                        {"a1", "2", "3b", 999.5, 1000.5},
                        {"A1", "3", "O'Neil", 999.5, 1000.5},
                        {"A1", "4", "3B", 1000.5, 1000.5},
                        {"A1", "5", "3", 1010.0, 1000.5}};
    for (const Obj& o : objs) {
        ASSERT_TRUE(
            d.execute(QStringLiteral("INSERT INTO Context (Unit, ID, [LEVEL]) VALUES (?, ?, ?)"),
                      {QString::fromLatin1(o.unit), QString::fromLatin1(o.id),
                       QString::fromLatin1(o.level)}));
        ASSERT_TRUE(d.execute(
            QStringLiteral("INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES (?, ?, 0, ?, ?, 1)"),
            {QString::fromLatin1(o.unit), QString::fromLatin1(o.id), o.x, o.y}));
    }
    ASSERT_TRUE(d.execute(
        QStringLiteral("INSERT INTO lithics VALUES ('A1', '1', 'Burned', 2.5, 'compflake')")));
    ASSERT_TRUE(d.execute(QStringLiteral(
        "INSERT INTO [lithic Inventory] VALUES ('A1', '1', 'unburned', 9, 'core')")));
    ASSERT_TRUE(d.execute(QStringLiteral(
        "INSERT INTO [lithic Inventory] VALUES ('A1', '2', 'n/a', 0.5, 'compflake')")));
    ASSERT_TRUE(d.execute(QStringLiteral(
        "INSERT INTO [lithic Inventory] VALUES ('A1', '4', 'burned', 3, 'compflake')")));
    const QString ini = dir.filePath(QStringLiteral("s.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(
            "[Missing values]\r\nAlteration=unknown, N/A\r\n"
            "[Spatial Analysis]\r\nMinX=999\r\nMinY=1000\r\nMaxX=1001\r\nMaxY=1002\r\n");
    }
    SpatialData data;
    QString error;
    ASSERT_TRUE(loadSpatialData(d, ini, {QStringLiteral("3"), QStringLiteral("3B")},
                                definitionOf(Statistic::PercentBurned), &data, &error))
        << error.toStdString();
    ASSERT_EQ(data.shots.size(), 4u);  // A1-3 (level O'Neil) is not picked
    const SpatialGrid grid(readGridExtents(ini), 0.5);
    EXPECT_EQ(grid.cellCount(), 2 * 2);
    StatisticAccumulator cell1(Statistic::PercentBurned);
    int outside = 0, unknown = 0;
    for (const SpatialShot& s : data.shots) {
        if (grid.cellOf(s.x, s.y) == 0) ++outside;
        if (!s.values) ++unknown;
        if (grid.cellOf(s.x, s.y) == 1 && s.values) cell1.add(*s.values);
    }
    EXPECT_EQ(outside, 1);
    EXPECT_EQ(unknown, 1);  // A1-5 is in neither table
    // A1-1 from "lithics" (burned), A1-2's "n/a" is a missing code: 1 of 1.
    EXPECT_EQ(cell1.j(), 1);
    EXPECT_EQ(*cell1.value(), 1.0);

    const SpatialResult r = binStatistic(grid, Statistic::PercentBurned, data.shots);
    EXPECT_EQ(r.shotsOutside, 1);
    ASSERT_TRUE(writeSpatialTable(d, qx::db::KeyWidths{}, r, &error)) << error.toStdString();
    ASSERT_TRUE(writeSpatialTable(d, qx::db::KeyWidths{}, r, &error)) << error.toStdString();
    EXPECT_TRUE(d.catalogue().tableExists(QString::fromLatin1(kSpatialTable)));
    EXPECT_EQ(readGridExtents(dir.filePath(QStringLiteral("none.ini"))).maxY, 1012);
    EXPECT_TRUE(missingAnalysisTables(d).isEmpty());
}

// More objects than one look-up batch holds, so batches end mid-table and mid-object: every
// shot must get its own object's values, "lithics" before "lithic Inventory", the first row
// of an object listed twice.
TEST(SpatialData, ValuesFollowTheirObjectsAcrossLookupBatches) {
    QTemporaryDir dir;
    qx::db::Database d;
    ASSERT_NO_FATAL_FAILURE(makeAnalysisSite(dir, d));
    const int objects = 150;
    std::vector<QString> expected;  // per shot, in the order the shots are stored
    qx::db::Transaction tx(d);
    for (int i = 0; i < objects; ++i) {
        const QString unit = i % 2 ? QStringLiteral("B7") : QStringLiteral("b7");
        const QString id = QString::number(i);
        ASSERT_TRUE(d.execute(QStringLiteral("INSERT INTO Context (Unit, ID, [LEVEL]) VALUES "
                                             "(?, ?, ?)"),
                              {unit, id, i % 10 == 9 ? QStringLiteral("2") : QStringLiteral("3")}));
        // In "lithics" (every third object, listed twice), in the inventory only, or in neither.
        QString value;
        if (i % 3 == 0) {
            value = QStringLiteral("v%1").arg(i % 4);
            for (const QString& v : {value, QStringLiteral("second")})
                ASSERT_TRUE(
                    d.execute(QStringLiteral("INSERT INTO lithics VALUES (?, ?, ?, 1, 'a')"),
                              {unit.toUpper(), id, v}));
        }
        if (i % 3 != 2) {
            const QVariant inv = i % 6 == 1 ? QVariant() : QVariant(QStringLiteral("inv"));
            ASSERT_TRUE(d.execute(QStringLiteral("INSERT INTO [lithic Inventory] VALUES "
                                                 "(?, ?, ?, 1, 'a')"),
                                  {unit, QStringLiteral(" %1 ").arg(id), inv}));
            if (i % 3 == 1) value = inv.toString();
        }
        if (i % 3 == 2) value = QStringLiteral("<none>");
        for (int shot = 0; shot < 1 + i % 3; ++shot) {
            ASSERT_TRUE(d.execute(QStringLiteral("INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) "
                                                 "VALUES (?, ?, ?, ?, 1000, 1)"),
                                  {unit, id, shot, 999.0 + i}));
            if (i % 10 != 9) expected.push_back(value);
        }
    }
    ASSERT_TRUE(tx.commit());
    d.catalogue().refresh();

    SpatialData data;
    QString error;
    ASSERT_TRUE(loadSpatialData(d, QString(), {QStringLiteral("3")},
                                definitionOf(Statistic::PercentBurned), &data, &error))
        << error.toStdString();
    ASSERT_EQ(data.shots.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        const SpatialShot& s = data.shots[k];
        const QString got = s.values ? s.values->value : QStringLiteral("<none>");
        EXPECT_EQ(got.toStdString(), expected[k].toStdString()) << "shot " << k;
    }
    // Objects with the same stored texts share their entry.
    EXPECT_LE(data.objects.size(), 6u);
}

}  // namespace
