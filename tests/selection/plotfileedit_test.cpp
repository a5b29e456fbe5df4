// The plotfile editor's adds and deletes: the plotfile's rows before and after.

#include "selection/plotfileedit.h"
#include "selection/clipboard.h"
#include "selection/plotcommands.h"
#include "selection/sitefixture.h"

using namespace qx;
using namespace qx::sel;

namespace {

// The editor works on the fixture's database, built with the same 15, 15 pair that the plotfile
// tables below are created with.
class Plotfiles : public test::SiteFixture {
  protected:
    PlotfileEditor ed{db, 15, 15};
    Progress progress;

    void SetUp() override {
        SiteFixture::SetUp();
        // A12 5, 6 and 8 exist; 7 does not.
        shot("A12", "5", 0, 5, 5);
        shot("A12", "6", 0, 6, 6);
        shot("A12", "6", 1, 6.5, 6);
        shot("A12", "8", 0, 8, 8);
        shot("O'N", "1", 0, 1, 1);
        ASSERT_TRUE(db::CreatePlotfileTable(db, "finds", {15, 15}));
        ASSERT_TRUE(db.execute("INSERT INTO finds (Unit, ID) VALUES ('A12', ?)", {id("6")}));
        db.catalogue().refresh();
    }
    QStringList plotfileRows(const QString& p = "finds") {
        return rows("SELECT Unit, ID FROM [" + p + "] ORDER BY Unit, ID");
    }
};

}  // namespace

TEST_F(Plotfiles, TypedRangesAddEachExistingObjectOnce) {
    prompts.clear();
    // The unit "a12" is taken as A12. From 5 to 8: 5 and 8 are added, 6 is already in, and 7 has
    // no shots, so it is reported once as missing.
    auto r = ed.addTyped("finds", "a12", "5-8", progress);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.added, 2);  // 6 was there already
    EXPECT_EQ(r.missing, QStringList{"A12-7"});
    EXPECT_EQ(texts(), QStringList{"A12-7 is not an existing Unit-ID."});
    EXPECT_EQ(plotfileRows(), (QStringList{"A12|5", "A12|6", "A12|8"}));
    EXPECT_EQ(rows("SELECT ID FROM finds WHERE ID = ?", {id("8")}), QStringList{"8"});
    EXPECT_EQ(ed.objectCount("finds"), 3);

    const struct {
        // Refused: a range that runs backwards, an end that is not a number, a missing start, and
        // "6.0", which gives the parity message.
        QString ids, message;
    } refused[] = {{"8-5", "Invalid ID range"},
                   {"5-x", "Invalid ID range"},
                   {"-5", "Invalid ID range"},
                   {"6.0", "Parity error -- rescan"}};
    for (const auto& c : refused) {
        prompts.clear();
        r = ed.addTyped("finds", "A12", c.ids, progress);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(texts(), QStringList{c.message}) << c.ids.toStdString();
    }
    // A long range is confirmed first; No adds nothing.
    prompts.clear();
    prompts.pushAnswer(Answer::No);
    EXPECT_FALSE(ed.addTyped("finds", "A12", "1-10001", progress).ok);
    EXPECT_EQ(texts(), QStringList{"Add the 10001 IDs from 1 to 10001?"});
    prompts.clear();
    // At the limit nothing is asked; every object of the range is in already.
    r = ed.addTyped("finds", "A12", "1-10000", progress);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.added, 0);
    EXPECT_EQ(r.missing.size(), 9997);
    EXPECT_EQ(texts().size(), 1);  // one box for all the missing objects
    EXPECT_EQ(plotfileRows(), (QStringList{"A12|5", "A12|6", "A12|8"}));
}

TEST_F(Plotfiles, NewRefusesDataTablesAndAsksBeforeReplacingAPlotfile) {
    const struct {
        QString name;
        QStringList messages;
    } cases[] = {
        {"xyz", {"Input Name of Plotfile", "A data table with this name exists"}},
        {"Context", {"Input Name of Plotfile", "A data table with this name exists"}},
        {"Finds", {"Input Name of Plotfile", "Plotfile already exists.  Overwrite?"}},  // kept
    };
    for (const auto& c : cases) {
        prompts.clear();
        prompts.pushInput(c.name);
        prompts.pushAnswer(Answer::No);
        EXPECT_EQ(ed.createPlotfile(), QString());
        EXPECT_EQ(texts(), c.messages);
    }
    EXPECT_EQ(rows("SELECT count(*) FROM xyz"), QStringList{"5"});
    EXPECT_EQ(plotfileRows(), QStringList{"A12|6"});

    prompts.clear();
    prompts.pushInput(QString("Finds"));
    prompts.pushAnswer(Answer::Yes);
    EXPECT_EQ(ed.createPlotfile(), "Finds");
    EXPECT_EQ(plotfileRows(), QStringList{});

    prompts.clear();
    prompts.pushInput(QString("Level 3"));
    prompts.pushInput(QString("3a,3b->3"));
    // In level mode the plotfile takes the "Old->New" text as its name, after the prompts listed
    // below.
    EXPECT_EQ(ed.createPlotfile(/*levelMode=*/true), "3a,3b->3");
    EXPECT_EQ(texts(),
              (QStringList{"Input Name of Plotfile", "Enter as OldLevelNames->NewLevelName",
                           "Input Name of Plotfile"}));
    EXPECT_EQ(ed.plotfiles(true), QStringList{"3a,3b->3"});
    EXPECT_EQ(ed.plotfiles(), (QStringList{"3a,3b->3", "finds", "last import"}));
}

TEST_F(Plotfiles, HighlightedAndPastedObjectsAreAddedOnce) {
    // All five shots are plotted, so record numbers 1 to 5 follow the order given below.
    ASSERT_TRUE(PlotValuesPlot(db, st,
                               {"select xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix from xyz",
                                "all", PlotOrigin::NewPlot})
                    .ok);
    // Record order: A12 5, A12 6/0, A12 6/1, A12 8, O'N 1.
    PointSet& ps = st.points;
    const Bgr red = 255;
    for (std::int32_t rc : {1, 3, 4, 5}) ps.setColour(rc, red);  // 3 is a second shot
    ps.set(1, PointSet::OnScreen, true);
    ps.set(3, PointSet::OnScreen, true);
    ps.set(5, PointSet::OnScreen, true);
    // Only the red points on screen count: records 1, 3 and 5. Record 3 is A12 6, which is in
    // already, so A12 5 and O'N 1 are added.
    auto r = ed.addHighlighted("finds", st, st.PlotTable, red, /*screenOnly=*/true);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.added, 2);
    EXPECT_EQ(plotfileRows(), (QStringList{"A12|5", "A12|6", "O'N|1"}));
    // Without the screen limit, red record 4 (A12 8) is the only object still new.
    r = ed.addHighlighted("finds", st, st.PlotTable, red, false);
    EXPECT_EQ(r.added, 1);
    EXPECT_EQ(plotfileRows(), (QStringList{"A12|5", "A12|6", "A12|8", "O'N|1"}));

    r = ed.pasteClipboard("finds");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(texts(), QStringList{"The WorkBook clipboard is empty."});
    ASSERT_TRUE(db::CreatePlotfileTable(db, "other", {15, 15}));
    // The x,y box 0 to 7 holds four shots (A12 8 at 8,8 lies outside). The two shots of A12 6
    // paste as one object, giving three adds, and pasting again adds none.
    ASSERT_EQ(CopyToClipboard(db, st, "x", "y", Range(0, 7), Range(0, 7)), 4);
    r = ed.pasteClipboard("other");
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.added, 3);
    EXPECT_EQ(plotfileRows("other"), (QStringList{"A12|5", "A12|6", "O'N|1"}));
    EXPECT_EQ(ed.pasteClipboard("other").added, 0);
}

TEST_F(Plotfiles, DeletesAndIdChangesTakeEveryRowOfTheObject) {
    // Two more O'N 1 rows give three rows but still two objects.
    ASSERT_TRUE(db.execute("INSERT INTO finds (Unit, ID) VALUES ('O''N', ?)", {id("1")}));
    ASSERT_TRUE(db.execute("INSERT INTO finds (Unit, ID) VALUES ('O''N', ?)", {id("1")}));
    const auto objects = ed.objects("finds");
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[1], (PlotfileObject{"O'N", id("1")}));
    // Changing the ID rewrites every row of the object, so both O'N rows become 6.
    ASSERT_TRUE(ed.changeId("finds", objects[1], "6"));
    EXPECT_EQ(plotfileRows(), (QStringList{"A12|6", "O'N|6", "O'N|6"}));
    // A 16-character ID is refused against the width of 15.
    EXPECT_FALSE(ed.changeId("finds", {"O'N", id("6")}, "1234567890123456"));
    EXPECT_EQ(texts(), QStringList{"The ID is longer than 15 characters."});
    ASSERT_TRUE(ed.deleteObject("finds", {"O'N", id("6")}));
    EXPECT_EQ(plotfileRows(), QStringList{"A12|6"});
    prompts.pushAnswer(Answer::No);
    // deleteAll asks first; No leaves the rows in place.
    EXPECT_FALSE(ed.deleteAll("finds"));
    prompts.pushAnswer(Answer::Yes);
    EXPECT_TRUE(ed.deleteAll("finds"));
    EXPECT_EQ(texts().last(), "Delete all cases from 'finds'?");
    EXPECT_EQ(plotfileRows(), QStringList{});
}
