/*
 * Exercises the unit editor and the export of unit data to a field database, each test on a
 * freshly built fixture site. Units are built with rect() and checked for overlap refusal, shape
 * round trips, last-ID rules and copying by name. Every question the editor asks goes to a
 * scripted prompter, whose recorded texts and queued answers the tests check.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "fieldexchange/units.h"
#include "fieldfixture.h"
#include "shell/prompter.h"

namespace {

using namespace qx;
using fixture::exec;
using qxtest::fd;

// Renders query rows as text, columns joined by '|', rows by ';' and NULL as \N as the
// expectations show. A failing query becomes ERROR plus its description, so it shows in the diff
// instead of as an empty result.
QString rows(db::Database& d, const QString& sql) {
    return qxtest::rowsText(d, sql, [](const db::Error& e) { return "ERROR " + e.description; });
}

// Copies a rectangle with another shape, so a table entry can be otherwise valid with only its
// shape wrong, as in the Select type of unit case.
struct Rect : field::UnitDef {
    Rect withShape(field::UnitShape s) const {
        Rect r = *this;
        r.shape = s;
        return r;
    }
};

// Takes the lower-left corner (x1, y1) and upper-right corner (x2, y2); the name may be lower
// case, empty or too long on purpose.
Rect rect(const char* unit, double x1, double y1, double x2, double y2) {
    Rect u;
    u.unit = QString::fromLatin1(unit);
    u.shape = field::UnitShape::Rectangle;
    u.x1 = x1;
    u.y1 = y1;
    u.x2 = x2;
    u.y2 = y2;
    return u;
}

// The temporary folder is declared before the database, so it is destroyed after it and the site
// file outlives the connection; the guard likewise follows the prompter it points at.
class Units : public ::testing::Test {
  protected:
    void SetUp() override { fixture::makeSite(site, dir.filePath("cave7.mdb")); }
    QTemporaryDir dir;
    db::Database site;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
};

// Against A12 [100,101]x[200,201], B3 (a circle at 110, 210) and C1 (no limits).
TEST_F(Units, OverlapRefusesOnlyIntersectingRectangles) {
    // D1 touches A12 only along x = 101 and is expected to pass, so a shared edge is no overlap.
    // D7 lies over the circle B3 and is still expected to pass.
    const struct {
        Rect unit;
        bool accepted;
    } cases[] = {
        {rect("D1", 101, 200, 102, 201), true},           // beside, sharing an edge
        {rect("D2", 100, 500, 101, 501), true},           // same X range, far away in Y
        {rect("D3", 100.5, 500, 101.5, 501), true},       // overlapping X only
        {rect("D4", 100, 200, 101, 201), false},          // identical
        {rect("D5", 99, 199, 102, 202), false},           // containing A12
        {rect("D6", 100.5, 200.5, 101.5, 201.5), false},  // a corner inside
        {rect("D7", 109.9, 209.9, 110.1, 210.1), true},   // over the circle B3
    };
    field::UnitsEditor ed(site);
    for (const auto& c : cases) {
        const field::UnitOutcome o = ed.add(c.unit);
        EXPECT_EQ(o.ok, c.accepted) << c.unit.unit.toStdString();
        if (!c.accepted) {
            EXPECT_EQ(o.message,
                      "Unit boundaries overlap with another unit.  Re-enter coordinates.");
        }
        if (o.ok) ed.remove(c.unit.unit);  // each case against the fixture alone
    }
}

TEST_F(Units, ShapesReadBackAsSavedAndRefusedOverwriteKeepsTheOldUnit) {
    field::UnitsEditor ed(site);
    field::UnitDef u = rect("e7", 120, 220, 121, 221);
    u.lastId = "3";
    ASSERT_TRUE(ed.add(u).ok);
    u.shape = field::UnitShape::Circle;
    u.cx = 130;
    u.cy = 230;
    u.radius = 0.5;
    ASSERT_TRUE(ed.update(u).ok);
    EXPECT_EQ(ed.read("E7")->shape, field::UnitShape::Circle);
    u.shape = field::UnitShape::NoLimits;
    ASSERT_TRUE(ed.update(u).ok);
    // NoLimits writes -99999 into all four bounds and NULL into the circle fields, while the ID
    // stays justified as '     3'.
    EXPECT_EQ(rows(site,
                   "SELECT Unit, ID, SUFFIX, MinX, MinY, MaxX, MaxY, CenterX, CenterY, "
                   "Radius FROM Sighter_Units WHERE Unit = 'E7'"),
              "E7|     3|0|-99999|-99999|-99999|-99999|\\N|\\N|\\N");
    EXPECT_EQ(ed.read("e7")->shape, field::UnitShape::NoLimits);
    u.shape = field::UnitShape::Rectangle;
    // Back as a rectangle, the row takes u's corners again and the radius stays NULL.
    ASSERT_TRUE(ed.update(u).ok);
    EXPECT_EQ(rows(site,
                   "SELECT MinX, MinY, MaxX, MaxY, Radius FROM Sighter_Units WHERE Unit "
                   "= 'E7'"),
              "120|220|121|221|\\N");

    // "Yes" to the overwrite, then the overlap refusal: A12 stays as it was.
    prompts.pushAnswer(Answer::Yes);
    // This A12 would overlap E7's [120,121]x[220,221], so it is refused even after the Yes, and
    // the stored ID 41 and X range 100–101 remain.
    const field::UnitOutcome o = ed.add(rect("A12", 120.5, 220.5, 121.5, 221.5));
    EXPECT_FALSE(o.ok);
    EXPECT_EQ(prompts.texts(), QStringList({"Unit already defined -- overwrite?"}));
    EXPECT_EQ(rows(site, "SELECT ID, MinX, MaxX FROM Sighter_Units WHERE Unit = 'A12'"),
              "    41|100|101");
    const struct {
        Rect unit;
        const char* message;
    } refused[] = {
        {rect("", 1, 1, 2, 2), "Input Unit Name."},
        {rect("F1", 1, 1, 2, 2).withShape(field::UnitShape::None), "Select type of unit"},
        {rect("ABCDEFG", 1, 1, 2, 2), "Unit Name too long. Maximum of 6 characters allowed"},
        {rect("F1", 2, 1, 2, 2), "Invalid range:  X1 corner is lower left boundary in plan view."},
        {rect("F1", 1, 2, 2, 2), "Invalid range:  Y1 corner is lower left boundary in plan view."},
    };
    // A seven-letter name exceeds the six-character limit, and corners count as invalid when X1 or
    // Y1 is not below X2 or Y2, as with X1 = X2 = 2.
    for (const auto& r : refused) EXPECT_EQ(ed.add(r.unit).message, r.message);
}

// XYZ holds '    60' and an unjustified '7', and Context holds '    57'. The last ID is the
// numeric maximum, 60, and the lookup also writes it justified into Sighter_Units.
TEST_F(Units, LastIdsComeFromTheDataAndAreNeverLoweredSilently) {
    exec(site, "INSERT INTO XYZ(Unit, ID, Suffix) VALUES('A12', '    60', 0)");
    exec(site, "INSERT INTO XYZ(Unit, ID, Suffix) VALUES('A12', '7', 0)");
    exec(site, "INSERT INTO Context(Unit, ID) VALUES('A12', '    57')");
    field::UnitsEditor ed(site);
    long long last = 0;
    ASSERT_TRUE(ed.lookupLastId("A12", &last).ok);
    EXPECT_EQ(last, 60);
    EXPECT_EQ(rows(site, "SELECT ID FROM Sighter_Units WHERE Unit = 'A12'"), "    60");

    EXPECT_TRUE(ed.updateLastId("A12", "60").ok);  // unchanged: nothing asked
    EXPECT_TRUE(prompts.texts().isEmpty());
    EXPECT_TRUE(ed.updateLastId("A12", "75").ok);
    EXPECT_FALSE(ed.updateLastId("A12", "59").ok);  // below the data: refused, not asked
    // 70 lies between the data's 60 and the stored 75, so lowering is asked first; the queued No
    // leaves 75 and marks the outcome declined.
    prompts.pushAnswer(Answer::No);
    EXPECT_TRUE(ed.updateLastId("A12", "70").declined);
    EXPECT_EQ(rows(site, "SELECT ID FROM Sighter_Units WHERE Unit = 'A12'"), "    75");
    EXPECT_EQ(prompts.texts(), QStringList({"Lower the last ID of unit A12 from 75 to 70?"}));
}

// The field copy starts with A12's ID at 30. After the export it carries the site's 41, B3 takes
// 42 from its Context row, and Z9, which the site lacks, only adds a note.
TEST_F(Units, OutputUnitDataCopiesByNameAndKeepsNewerFieldData) {
    db::Database field;
    fixture::makeField(field, dir.filePath("field.mdb"));
    exec(field, "UPDATE Sighter_units SET id = '    30' WHERE unit = 'A12'");
    exec(site, "INSERT INTO Context(Unit, ID) VALUES('B3', '    42')");
    // Closed so the export opens the file by path with no connection held here; it is reopened
    // below to read the result.
    field.close();
    const field::OutputUnitsResult r =
        field::OutputUnitData(site, dir.filePath("field.mdb"), {"B3", "A12", "Z9"}, true, true);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_TRUE(field.open(dir.filePath("field.mdb")));
    EXPECT_EQ(rows(field,
                   "SELECT unit, minx, maxx, miny, maxy, id, centerx, centery, radius "
                   "FROM Sighter_units ORDER BY unit"),
              "A12|100|101|200|201|    41|\\N|\\N|\\N;B3|\\N|\\N|\\N|\\N|    42|110|210|0.5;"
              "E7|120|121|220|221|     3|\\N|\\N|\\N");
    EXPECT_EQ(rows(site, "SELECT ID FROM Sighter_Units WHERE Unit IN ('A12', 'B3') ORDER BY Unit"),
              "    41;    42");
    // North Pin is newer in the field (kept); South Pin older there (replaced); West Pin new.
    EXPECT_EQ(rows(field, "SELECT name, day, x FROM Sighter_datums ORDER BY name"),
              "East Pin|2004-07-15|9;North Pin|2004-07-15|1000.5;South Pin|2004-07-12|\\N;"
              "West Pin|2004-07-01|5");
    EXPECT_EQ(rows(field, "SELECT name, height FROM Sighter_poles ORDER BY name"),
              "STD|0.15;TALL|2");
    EXPECT_TRUE(r.notes.contains("Unknown error -- Unit not found: Z9"));
    EXPECT_EQ(field::OutputUnitData(site, dir.filePath("none.mdb"), {"A12"}, false, false).error,
              "Datafile not found");
}

}  // namespace
