/*
 * Tests the record-maintenance functions against a fresh site database. The fixture builds five
 * Context objects and a plotfile. Each test runs a global change or a level change through the
 * check, count, preview or apply functions, then reads whole columns back in ID order to compare.
 * Each apply writes its old values into the shared UndoStore, so a test that undoes must call undo
 * after that apply and before any later one. A failed apply leaves the earlier undo in place. The
 * engine compares text without regard to case, and several expected counts depend on that.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "records/maintenance.h"
#include "support/testfiles.h"

using namespace qx;
using namespace qx::rec;
using qxtest::fd;

namespace {

// Context objects A-1 .. A-5 with Level and Material; plotfile "pf" lists
// (A-4 twice).
class Maintenance : public ::testing::Test {
  protected:
    // Owns the temporary folder, so the database file goes away when the fixture is destroyed.
    QTemporaryDir dir;
    db::Database db;
    // Receives the old values from each apply call it is passed to; undo.undo writes them back.
    UndoStore undo;
    void SetUp() override {
        ASSERT_TRUE(db.create(dir.filePath("s.mdb")));
        ASSERT_TRUE(db::CreateSiteTables(db, {}));
        auto& c = db.catalogue();
        ASSERT_TRUE(c.addField("Context", fd("Level", db::TypeText, 4)));
        ASSERT_TRUE(c.addField("Context", fd("SubLevel", db::TypeText, 4)));
        ASSERT_TRUE(c.addField("Context", fd("Material", db::TypeText, 20)));
        ASSERT_TRUE(c.addField("Context", fd("Weight", db::TypeDouble)));
        // Each row gives ID, Level, SubLevel and Material. A-2's "l1" and "Flint" test case-blind
        // matching, A-5's null SubLevel tests nulls in level updates, and "O'Neil" tests a quote
        // inside a value.
        const QVariantList rows[] = {{"1", "L1", "S1", "flint"},
                                     {"2", "l1", "S1", "Flint"},
                                     {"3", "L2", "S2", "bone"},
                                     {"4", "L2", "S2", "flint"},
                                     {"5", "L3", QVariant(), "O'Neil"}};
        for (const auto& r : rows)
            ASSERT_TRUE(
                db.execute("INSERT INTO Context (Unit, ID, Level, SubLevel, Material) VALUES ('A', "
                           "?, ?, ?, ?)",
                           {db::JustifyID(r[0].toString(), 15), r[1], r[2], r[3]}));
        ASSERT_TRUE(db::CreatePlotfileTable(db, "pf", {}));
        // A-4 is listed twice so the tests can show that a plotted object is counted and changed
        // once.
        for (const char* id : {"2", "4", "4"})
            ASSERT_TRUE(
                db.execute("INSERT INTO pf (Unit, ID) VALUES ('A', ?)", {db::JustifyID(id, 15)}));
    }
    // Returns one field of every Context row in ID order, writing nulls as the word null so they
    // can be told apart from empty text. The field name is pasted in brackets because a column
    // name cannot be bound.
    QStringList column(const QString& f) {
        QStringList out;
        db.forEachRow("SELECT [" + f + "] FROM Context ORDER BY ID", {},
                      [&](const db::Statement& s) {
                          out << (s.isNull(0) ? QString("null") : s.textValue(0));
                          return true;
                      });
        return out;
    }
};

}  // namespace

// Names are lowered so the checks hold however the catalogue spells them. Weight is a double, so
// it is left out along with Unit and ID.
TEST_F(Maintenance, ChangeableFieldsAreTextOtherThanUnitAndId) {
    QStringList names;
    for (const TextField& f : changeableFields(db, "context")) names << f.name.toLower();
    EXPECT_TRUE(names.contains("level"));
    EXPECT_TRUE(names.contains("material"));
    EXPECT_FALSE(names.contains("unit"));
    EXPECT_FALSE(names.contains("id"));
    EXPECT_FALSE(names.contains("weight"));

    // Each case gives the message checkGlobalChange returns; an empty message means the change may
    // go ahead.
    struct Case {
        const char* field;
        QStringList values;
        const char* newValue;
        const char* message;
    } cases[] = {
        {"ID", {"x"}, "y", "Unit and ID cannot be changed by a global change."},
        {"Weight", {"1"}, "2", "Only text fields can be changed by a global change."},
        {"Level", {}, "L9", "No values selected"},
        {"Level", {"L1"}, "L123", ""},  // exactly the field's four characters
        {"Level", {"L1"}, "L1234", "The new value exceeds the field size 4."},
    };
    // Streaming the field and the new value tags each failure with the case that caused it.
    for (const Case& c : cases)
        EXPECT_EQ(checkGlobalChange(db, {"Context", c.field, c.values, c.newValue, {}}), c.message)
            << c.field << " " << c.newValue;
}

TEST_F(Maintenance, GlobalChangeCountsChangesAndUndoesOnce) {
    // The new value holds a quote and an SQL fragment, so a change built by pasting text would
    // also rewrite Level. The Level check below shows the value is stored as given.
    const GlobalChange c{"Context", "Material", {"flint", "O'Neil"}, "x', Level='zz", {}};
    // "flint" matches "Flint" too, as the engine compares text without regard to case.
    EXPECT_EQ(countGlobalChange(db, c), 4);
    const ChangeResult r = applyGlobalChange(db, c, &undo);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.rows, 4);
    // Two values fit within the forty that one statement takes, so one statement runs.
    EXPECT_EQ(r.statements, 1);
    // The new value is stored literally and touches no other field.
    const QString v = "x', Level='zz";
    EXPECT_EQ(column("Material"), QStringList({v, v, "bone", v, v}));
    EXPECT_EQ(column("Level"), QStringList({"L1", "l1", "L2", "L2", "L3"}));
    ASSERT_TRUE(undo.available(db));
    qint64 restored = 0;
    // restored reports how many rows undo wrote back: the same four that were changed.
    ASSERT_TRUE(undo.undo(db, &restored)) << db.lastError().description.toStdString();
    EXPECT_EQ(restored, 4);
    EXPECT_EQ(column("Material"), QStringList({"flint", "Flint", "bone", "flint", "O'Neil"}));
    EXPECT_FALSE(undo.available(db));
    EXPECT_FALSE(undo.undo(db));  // once only
}

TEST_F(Maintenance, GlobalChangeOfPlottedObjectsAndEmptyValue) {
    // The empty new value applies only to objects listed in plotfile pf, that is A-2 and A-4.
    const GlobalChange c{"Context", "Level", {"L1", "L2"}, "", "pf"};
    // A-4 appears twice in pf but counts once, giving 2 rather than 3.
    EXPECT_EQ(countGlobalChange(db, c), 2);  // each once
    QVector<QStringList> rows;
    // Each preview row holds the Unit, the ID without its padding, and the field's current value,
    // in ID order.
    ASSERT_TRUE(previewGlobalChange(db, c, &rows));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], QStringList({"A", "2", "l1"}));
    EXPECT_EQ(rows[1], QStringList({"A", "4", "L2"}));
    ASSERT_TRUE(applyGlobalChange(db, c, &undo).ok);
    // The changed rows now hold empty text, not null.
    EXPECT_EQ(column("Level"), QStringList({"L1", "", "L2", "", "L3"}));
    ASSERT_TRUE(undo.undo(db));
    EXPECT_EQ(column("Level"), QStringList({"L1", "l1", "L2", "L2", "L3"}));
}

// 44 made-up values plus "L1" make 45, more than one statement's forty, so two statements run: 40
// values, then 5.
TEST_F(Maintenance, GlobalChangeRunsFortyValuesPerStatement) {
    // 45 values: A-1's "L1" is the 45th, so a lost second statement leaves it unchanged.
    QStringList values;
    for (int i = 0; i < 44; ++i) values << QString("v%1").arg(i);
    values << "L1";
    const ChangeResult r = applyGlobalChange(db, {"Context", "Level", values, "NEW", {}}, &undo);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.statements, 2);
    // Two rows change: A-1, and A-2, whose "l1" matches "L1" without regard to case.
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(column("Level"), QStringList({"NEW", "NEW", "L2", "L2", "L3"}));
}

// A successful change first sets an undo point, so the test can show the failed apply does not
// replace it.
TEST_F(Maintenance, FailedChangeKeepsRowsAndThePreviousUndo) {
    ASSERT_TRUE(applyGlobalChange(db, {"Context", "Material", {"bone"}, "antler", {}}, &undo).ok);
    // A plotfile that is not there fails inside the transaction.
    const ChangeResult r =
        applyGlobalChange(db, {"Context", "Level", {"L1"}, "Q", "missing"}, &undo);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.error.isEmpty());
    // Level is unchanged, so the failed update was rolled back.
    EXPECT_EQ(column("Level"), QStringList({"L1", "l1", "L2", "L2", "L3"}));
    ASSERT_TRUE(undo.available(db));
    ASSERT_TRUE(undo.undo(db));
    // Undo restores the first change (A-3's "bone"), so the failed apply left the earlier undo in
    // place.
    EXPECT_EQ(column("Material"), QStringList({"flint", "Flint", "bone", "flint", "O'Neil"}));
}

TEST_F(Maintenance, LevelChangesFromArrowPlotfiles) {
    // Of the fixture's added fields only Level and SubLevel qualify; Material and Weight do not.
    EXPECT_EQ(levelFields(db), QStringList({"Level", "SubLevel"}));
    // The new level is the upper-cased text after the first arrow: "l1,l2->b" gives B, "a->b->c"
    // gives B->C, and a name with no arrow gives an empty string.
    EXPECT_EQ(newLevelOf("l1,l2->b"), "B");
    EXPECT_EQ(newLevelOf("a->b->c"), "B->C");
    EXPECT_EQ(newLevelOf("plain"), "");
    QStringList skipped;
    // A plotfile name without an arrow yields no new level, so it goes to skipped instead of
    // becoming a step.
    const QVector<LevelStep> steps = levelSteps({"pf->b", "pf"}, &skipped);
    ASSERT_EQ(steps.size(), 1);
    EXPECT_EQ(skipped, QStringList({"pf"}));

    // After the rename, the arrow plotfile still holds A-2 and A-4 (A-4 twice).
    ASSERT_TRUE(db.catalogue().renameTable("pf", "x->b"));
    const QVector<LevelStep> one{{"x->b", "B"}};
    // 2 counts the objects A-2 and A-4, not the field updates; A-4's duplicate entry is not
    // counted twice.
    EXPECT_EQ(countLevelChanges(db, one, {"Level", "SubLevel"}), 2);
    const ChangeResult r = applyLevelChanges(db, one, {"Level", "SubLevel"}, &undo);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.statements, 2);  // one per field
    EXPECT_EQ(r.rows, 2);
    EXPECT_EQ(column("Level"), QStringList({"L1", "B", "L2", "B", "L3"}));
    // A-5 is not in the plotfile, so its null SubLevel stays null.
    EXPECT_EQ(column("SubLevel"), QStringList({"S1", "B", "S2", "B", "null"}));
    ASSERT_TRUE(undo.undo(db));
    EXPECT_EQ(column("Level"), QStringList({"L1", "l1", "L2", "L2", "L3"}));
    EXPECT_EQ(column("SubLevel"), QStringList({"S1", "S1", "S2", "S2", "null"}));
}

TEST_F(Maintenance, UpdateAllUndoesToTheValuesBeforeTheRun) {
    // A second arrow plotfile holding A-4 and A-5 puts A-4 under both steps.
    ASSERT_TRUE(db::CreatePlotfileTable(db, "q->c", {}));
    for (const char* id : {"4", "5"})
        ASSERT_TRUE(
            db.execute("INSERT INTO [q->c] (Unit, ID) VALUES ('A', ?)", {db::JustifyID(id, 15)}));
    ASSERT_TRUE(db.catalogue().renameTable("pf", "p->b"));
    // A-4 is in both: B first, then C; undo must give back L2, not B.
    const ChangeResult r = applyLevelChanges(db, {{"p->b", "B"}, {"q->c", "C"}}, {"Level"}, &undo);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // Steps run in the order given, so A-4 ends with C from the second step, and A-5 takes C from
    // q->c.
    EXPECT_EQ(column("Level"), QStringList({"L1", "B", "L2", "C", "C"}));
    ASSERT_TRUE(undo.undo(db));
    EXPECT_EQ(column("Level"), QStringList({"L1", "l1", "L2", "L2", "L3"}));
    // A level longer than the field is refused and nothing changes.
    EXPECT_FALSE(applyLevelChanges(db, {{"p->b", "TOOLONG"}}, {"Level"}, &undo).ok);
    EXPECT_EQ(column("Level"), QStringList({"L1", "l1", "L2", "L2", "L3"}));
    // An empty field list is refused with this message.
    EXPECT_EQ(applyLevelChanges(db, {{"p->b", "B"}}, {}, &undo).error,
              "Select Level field to update");
}

// Adds three XYZ shots, one for A-2 and two for A-5, so the plot query returns shot rows rather
// than object rows.
TEST_F(Maintenance, PlotQueryFindsTheShotsOfTheChosenValues) {
    for (const char* id : {"2", "5", "5"})
        ASSERT_TRUE(db.execute("INSERT INTO XYZ (Unit, ID, Suffix, X) VALUES ('A', ?, 0, 1)",
                               {db::JustifyID(id, 15)}));
    GlobalChange c{"Context", "Material", {"O'Neil"}, {}, {}};
    // "O'Neil" selects A-5, whose two shots give 2 rows; the quote in the value has to survive in
    // the query text.
    EXPECT_EQ(db.fetchAll(globalChangePlotQuery(c)).rowCount(), 2);
    c.values = QStringList{"flint"};  // A-1, A-2 (Flint), A-4: only A-2 has a shot
    EXPECT_EQ(db.fetchAll(globalChangePlotQuery(c)).rowCount(), 1);
    // With a single value, the title is that value.
    EXPECT_EQ(globalChangePlotTitle(c), "flint");
    // Adding 40 values makes 41, one over the limit.
    for (int i = 0; i < 40; ++i) c.values << "v";
    EXPECT_TRUE(globalChangePlotQuery(c).isEmpty());  // 41 values: "Too many values selected"
}

TEST_F(Maintenance, UndoKeepsTheFirstOldValueWhenALaterBatchMatchesAgain) {
    // "L1" is in the first batch of 40, "new" in the second: the rows changed to "NEW" by the
    // first match the second batch too (text compares without regard to case).
    QStringList values{"L1"};
    for (int i = 0; i < 39; ++i) values << QString("v%1").arg(i);
    values << "new";
    const ChangeResult r = applyGlobalChange(db, {"Context", "Level", values, "NEW", {}}, &undo);
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(column("Level"), QStringList({"NEW", "NEW", "L2", "L2", "L3"}));
    ASSERT_TRUE(undo.undo(db));
    // Undo gives back "L1" and "l1", the values from before the first batch, not the "NEW" that
    // the second batch matched.
    EXPECT_EQ(column("Level"), QStringList({"L1", "l1", "L2", "L2", "L3"}));
}
