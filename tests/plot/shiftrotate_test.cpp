// Shift and rotate: the arithmetic on exact coordinates, and writing the points into XYZ
// (all or nothing) or taking them back from it.

#include <gtest/gtest.h>

#include "database/plotqueries.h"
#include "plot/overlayfixture.h"
#include "plot/shiftrotate.h"

namespace {

using namespace qx;
using namespace qx::plot;
using ovfixture::jid;

TEST(ShiftRotate, ReadsAmountsAndTotals) {
    struct Case {
        const char* text;
        double value;
    };
    for (const Case& c : {Case{"12.5cm", 12.5}, Case{" -3", -3}, Case{"abc", 0}, Case{"", 0},
                          Case{"1.2.3", 1.2}, Case{"+.5", 0.5}, Case{"7 8", 7}})
        EXPECT_EQ(leadingNumber(c.text), c.value) << c.text;
    EXPECT_EQ(leadingNumber(QString(400, '9')), 0);  // no finite number
    struct Decimal {
        const char* text;
        std::optional<double> value;
    };
    for (const Decimal& d :
         {Decimal{" -2.5 ", -2.5}, Decimal{"1e3", 1000}, Decimal{"1,5", {}}, Decimal{"5mm", {}},
          Decimal{"", {}}, Decimal{"inf", {}}, Decimal{"nan", {}}, Decimal{"1e40", {}}})
        EXPECT_EQ(decimalNumber(d.text), d.value) << d.text;
    EXPECT_EQ(toMetres(5, LengthUnit::Millimetres), 0.005);
    EXPECT_EQ(toMetres(5, LengthUnit::Centimetres), 0.05);
    EXPECT_EQ(toMetres(5, LengthUnit::Metres), 5);
    EXPECT_EQ(totalText(0.005), "0.005");
    EXPECT_EQ(totalText(-12.3456), "-12.346");
    EXPECT_EQ(totalText(-0.0001), "0.000");
}

class ShiftPoints : public ::testing::Test {
  protected:
    void SetUp() override {
        st.points.redim(3);
        st.points.setRow(1, 1, 0, 5, 0, 1, true);
        st.points.setRow(2, 3, 4, 6, 0, 1, true);
        st.points.setRow(3, -2, 2, 7, 1, 1, true);
        st.subsets = {{"s", 1, -1, 1, 3, true, false, {}}};
        st.finishSubset(0);
    }
    CurrentPlotState st;
};

TEST_F(ShiftPoints, MovesAlongTheViewsAxes) {
    // "Right" 5 mm: X in plan and front view, Y in side view; "Up": Y in plan, Z otherwise.
    struct Case {
        ViewPlane plane;
        ShiftAction action;
        Axis moved;
    };
    const Case cases[] = {{ViewPlane::Plan, ShiftAction::Horizontal, Axis::X},
                          {ViewPlane::Side, ShiftAction::Horizontal, Axis::Y},
                          {ViewPlane::Front, ShiftAction::Horizontal, Axis::X},
                          {ViewPlane::Plan, ShiftAction::Vertical, Axis::Y},
                          {ViewPlane::Side, ShiftAction::Vertical, Axis::Z},
                          {ViewPlane::Front, ShiftAction::Vertical, Axis::Z}};
    for (const Case& c : cases) {
        SetUp();
        const float amount = float(toMetres(5, LengthUnit::Millimetres));
        ShifTurn(st, c.plane, c.action, amount, 0, 0, nullptr, silentProgress());
        for (std::int32_t rc : {1, 3})
            for (Axis a : {Axis::X, Axis::Y, Axis::Z}) {
                const double before = rc == 1 ? (a == Axis::X   ? 1
                                                 : a == Axis::Y ? 0
                                                                : 5)
                                              : (a == Axis::X   ? -2
                                                 : a == Axis::Y ? 2
                                                                : 7);
                EXPECT_DOUBLE_EQ(st.points.coord(a, rc),
                                 before + (a == c.moved ? double(amount) : 0.0))
                    << int(c.plane) << " rc " << rc << " axis " << int(a);
            }
    }
}

TEST_F(ShiftPoints, RotatesClockwiseAboutTheOrigin) {
    ShifTurn(st, ViewPlane::Plan, ShiftAction::Rotate, 90, 0, 0, nullptr, silentProgress());
    EXPECT_NEAR(st.points.x(1), 0, 1e-6);  // (1, 0) -> (0, -1)
    EXPECT_NEAR(st.points.y(1), -1, 1e-6);
    EXPECT_NEAR(st.points.x(2), 4, 1e-6);  // (3, 4) -> (4, -3)
    EXPECT_NEAR(st.points.y(2), -3, 1e-6);
    EXPECT_EQ(st.points.z(2), 6);

    // About the centre of the data: x -2..3, y 0..4 -> (0.5, 2); -90 turns back round it.
    SetUp();
    ShifTurn(st, ViewPlane::Plan, ShiftAction::Rotate, -90, kMidpointOrigin, kMidpointOrigin,
             nullptr, silentProgress());
    EXPECT_NEAR(st.points.x(1), 0.5 + 2, 1e-6);  // d = (0.5, -2) -> (2, 0.5)
    EXPECT_NEAR(st.points.y(1), 2 + 0.5, 1e-6);
}

// XYZ and the plot agree at first; every change to XYZ is checked against its rows.
class CoordinatesInXyz : public ovfixture::SiteFixture {
  protected:
    void SetUp() override {
        ovfixture::SiteFixture::SetUp();
        plotAll();
    }
    QString xyz() {
        return qxtest::rowsText(
            db, "SELECT Unit, ID, Suffix, X, Y, Z FROM XYZ ORDER BY Unit, ID, Suffix",
            [](const db::Error& e) { return e.description; });
    }
    ShiftOutcome run(ShiftAction a, float amount = 0) {
        return ShifTurn(state, ViewPlane::Plan, a, amount, 0, 0, &db, silentProgress());
    }
};

TEST_F(CoordinatesInXyz, SaveWritesEveryPointAndResetReadsThemBack) {
    const QString before = xyz();
    run(ShiftAction::Horizontal, 0.5f);
    EXPECT_EQ(xyz(), before);  // moving changes the point set only
    state.points.exclude(6);   // B2-5: excluded, so never written
    const ShiftOutcome saved = run(ShiftAction::Save);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_EQ(saved.rows, 5);
    const QString after = xyz();
    EXPECT_TRUE(after.contains(jid(1) + "|0|2.5|2|100")) << after.toStdString();
    EXPECT_TRUE(after.contains(jid(2) + "|1|6.5|5|100")) << after.toStdString();
    EXPECT_TRUE(after.contains(jid(5) + "|0|3|8|100")) << after.toStdString();

    // Moved again, then reset: the points take XYZ's coordinates (not the data table's).
    run(ShiftAction::Vertical, 2.0f);
    const ShiftOutcome reset = run(ShiftAction::Reset);
    ASSERT_TRUE(reset.ok);
    EXPECT_EQ(reset.rows, 5);
    const double x[] = {2.5, 5.5, 6.5, 8.5, 7.5}, y[] = {2, 5, 5, 8, 3};
    for (std::int32_t rc = 1; rc <= 5; ++rc) {
        EXPECT_EQ(state.points.x(rc), x[rc - 1]) << rc;
        EXPECT_EQ(state.points.y(rc), y[rc - 1]) << rc;
    }
    EXPECT_EQ(state.points.y(6), 10);  // excluded: left as moved
}

TEST_F(CoordinatesInXyz, AFailedSaveWritesNothing) {
    const QString before = xyz();
    run(ShiftAction::Horizontal, 1.0f);
    // XYZ refuses the last object's row: the rows written before it are taken back too.
    db::Statement trigger = db.prepare(
        "CREATE TRIGGER refuse BEFORE UPDATE ON XYZ WHEN NEW.Unit = 'B2' AND NEW.Y = 8 "
        "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    ASSERT_TRUE(trigger.exec());
    const ShiftOutcome r = run(ShiftAction::Save);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.error.contains("refused")) << r.error.toStdString();
    EXPECT_EQ(xyz(), before);
    EXPECT_FALSE(db.inTransaction());
}

// A large write rebuilds XYZ's coordinate indexes: they are there afterwards, also when the
// write failed, and the rows are as written (or as before).
TEST_F(CoordinatesInXyz, LargeWritesKeepTheCoordinateIndexes) {
    auto indexes = [this] {
        QStringList out;
        for (const db::IndexDef& ix : db.catalogue().indexes("XYZ"))
            out << ix.name + "=" + ix.fields;
        out.sort();
        return out;
    };
    const QStringList before = indexes();
    ASSERT_TRUE(before.join(",").contains("=X")) << before.join(",").toStdString();
    const QString rows = xyz();
    shiftHorizontal(state.points, ViewPlane::Plan, 1.0);
    auto write = [this] {
        db::PlotTableQueries q(db);
        q.rebuildIndexesFrom = 1;
        return q.writeShotCoordinates(
            state.WorkbookDataTable,
            [this](std::int32_t rc) -> std::optional<db::ShotPosition> {
                const PointSet& ps = state.points;
                return db::ShotPosition{ps.suffix(rc), ps.x(rc), ps.y(rc), ps.z(rc)};
            },
            silentProgress());
    };
    ASSERT_TRUE(db.prepare("CREATE TRIGGER refuse BEFORE UPDATE ON XYZ WHEN NEW.Unit = 'B2' "
                           "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                    .exec());
    EXPECT_FALSE(write().ok);
    EXPECT_EQ(xyz(), rows);
    EXPECT_EQ(indexes(), before);
    ASSERT_TRUE(db.prepare("DROP TRIGGER refuse").exec());
    const db::CoordinateOutcome ok = write();
    ASSERT_TRUE(ok.ok) << ok.error.description.toStdString();
    EXPECT_EQ(ok.rows, 6);
    EXPECT_EQ(indexes(), before);
    EXPECT_TRUE(xyz().contains(jid(1) + "|0|3|2|100")) << xyz().toStdString();
    db::Statement check = db.prepare("PRAGMA integrity_check");  // indexes agree with rows
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.textValue(0), "ok");
}

// The plot's rows find their XYZ rows as the site compares text (letters in any case), and
// only the coordinates that moved are written: a horizontal shift in plan leaves Y and Z.
TEST_F(CoordinatesInXyz, SaveMatchesKeysInAnyCaseAndWritesOnlyMovedAxes) {
    ASSERT_TRUE(
        db.execute("UPDATE " + db::jetIdent(state.WorkbookDataTable) + " SET Unit = LCase(Unit)"));
    ASSERT_TRUE(db.prepare("CREATE TRIGGER keep BEFORE UPDATE OF Y, Z ON XYZ "
                           "BEGIN SELECT RAISE(ABORT, 'Y or Z written'); END")
                    .exec());
    run(ShiftAction::Horizontal, 0.5f);
    const ShiftOutcome saved = run(ShiftAction::Save);
    ASSERT_TRUE(saved.ok) << saved.error.toStdString();
    EXPECT_EQ(saved.rows, 6);
    EXPECT_TRUE(xyz().contains(jid(1) + "|0|2.5|2|100")) << xyz().toStdString();
    // Saving again changes nothing and still counts every shot.
    const ShiftOutcome again = run(ShiftAction::Save);
    ASSERT_TRUE(again.ok) << again.error.toStdString();
    EXPECT_EQ(again.rows, 6);

    // Reset finds the rows alike; a second XYZ row of a shot's key (later in the file) and
    // a row of another suffix are not taken.
    ASSERT_TRUE(db.prepare("DROP TRIGGER keep").exec());
    ASSERT_TRUE(db.execute("INSERT INTO XYZ(Unit, ID, Suffix, X, Y, Z) VALUES(?,?,0,99,99,99)",
                           {"A1", jid(1)}));
    ASSERT_TRUE(db.execute("INSERT INTO XYZ(Unit, ID, Suffix, X, Y, Z) VALUES(?,?,7,98,98,98)",
                           {"B2", jid(4)}));
    run(ShiftAction::Vertical, 3.0f);
    const ShiftOutcome reset = run(ShiftAction::Reset);
    ASSERT_TRUE(reset.ok) << reset.error.toStdString();
    EXPECT_EQ(reset.rows, 6);
    const double x[] = {2.5, 5.5, 6.5, 8.5, 7.5, 3.5}, y[] = {2, 5, 5, 8, 3, 8};
    for (std::int32_t rc = 1; rc <= 6; ++rc) {
        EXPECT_EQ(state.points.x(rc), x[rc - 1]) << rc;
        EXPECT_EQ(state.points.y(rc), y[rc - 1]) << rc;
        EXPECT_EQ(state.points.z(rc), 100) << rc;
    }
}

}  // namespace
