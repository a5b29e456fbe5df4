// Refit pairs edited series by series, through the logic and through the edit window.

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include "plot/overlayfixture.h"
#include "plot/refitedit.h"
#include "plot/ui/frmrefitedit.h"

namespace qx::plot {
// Google Test finds this printer by argument-dependent lookup because it sits in RefitBoxes'
// namespace. A failing comparison of boxes then prints all five fields joined by '|' instead of
// raw bytes.
void PrintTo(const RefitBoxes& b, std::ostream* os) {
    *os << QStringList{b.parentUnit, b.parentId, b.childUnit, b.childId, b.type}
               .join('|')
               .toStdString();
}
}  // namespace qx::plot

namespace {

using namespace ovfixture;

// The base is constructed first, so the edit logic is built on a database the fixture has already
// filled.
struct RefitEditFixture : SiteFixture {
    RefitEdit edit{db};
    // Pairs of a series as "PARENT-ID>CHILD-ID:Type", IDs trimmed.
    QStringList pairs(const QString& series) {
        QStringList out;
        // The list keeps the order that edit.records returns, so the list comparisons below also
        // check row order.
        for (const RefitRecord& r : edit.records(series))
            out << r.boxes.parentUnit + "-" + r.boxes.parentId.trimmed() + ">" + r.boxes.childUnit +
                       "-" + r.boxes.childId.trimmed() + ":" + r.boxes.type;
        return out;
    }
};

// The cases are checked in order: missing IDs, blank units, unknown parent or child, and an ID too
// wide. Lowercase units are upper-cased before the lookup, as the 'B2-99' message for 'b2' shows.
TEST_F(RefitEditFixture, ChecksRefuseWithTheMessageAndTheBoxToFocusAndAddNothing) {
    const struct {
        RefitBoxes boxes;
        const char* message;
        RefitBox focus;
    } cases[] = {
        {{"A1", "", "B2", "4"},
         "Fill in Unit-IDs for both objects (Parent and Child)",
         RefitBox::ParentId},
        {{"A1", "2", " ", "4"},
         "Fill in Unit-IDs for both objects (Parent and Child)",
         RefitBox::ChildUnit},
        {{"a1", "2", "b2", "99"}, "B2-99 is not an existing Unit-ID.", RefitBox::ChildUnit},
        {{"C3", "2", "B2", "4"}, "C3-2 is not an existing Unit-ID.", RefitBox::ParentUnit},
        // Cut to the ID width this would read as B2-4.
        {{"A1", "2", "B2", "X              4"},
         "The ID 'X              4' is longer than 15 characters.",
         RefitBox::ChildId},
    };
    for (const auto& c : cases) {
        // Prompts are cleared and focus is reset to None for each case. Each refusal must then
        // raise exactly its own message and set the focus itself.
        prompts.clear();
        RefitBox focus = RefitBox::None;
        EXPECT_FALSE(edit.add("S9", c.boxes, &focus)) << c.message;
        EXPECT_EQ(focus, c.focus) << c.message;
        EXPECT_EQ(prompts.texts(), QStringList{c.message});
    }
    // After all these refusals, series S9 must still have no rows at all.
    EXPECT_TRUE(edit.records("S9").empty());
}

// S1 is renamed with apostrophes, and its colour and plotted flag are changed. The add uses the
// lowercase 'o'brien's', so the series name must match without regard to case.
TEST_F(RefitEditFixture, AddStoresUpperCaseUnitsJustifiedIdsAndTheSeriesLook) {
    ASSERT_TRUE(
        db.execute("UPDATE Refits SET SeriesName = ?, Color = 255, Plotted = False WHERE "
                   "SeriesName = 'S1'",
                   {"O'Brien's"}));
    // ' a1 ' is trimmed to A1, and 'BLOCK' becomes 'Block'. The earlier row keeps its lowercase
    // 'a1', so only the added row is normalised.
    ASSERT_TRUE(edit.add("o'brien's", {" a1 ", "3", "b2", " 5", "BLOCK"}));
    EXPECT_TRUE(prompts.texts().isEmpty());
    EXPECT_EQ(pairs("O'Brien's"), (QStringList{"a1-2>B2-4:Refit", "A1-3>B2-5:Block"}));
    // The new row takes the series' stored spelling, its colour 255 and Plotted = False.
    EXPECT_EQ(db.scalar("SELECT SeriesName FROM Refits WHERE ObjUnit = 'A1' AND ObjID = ? AND "
                        "RefID = ? AND Color = 255 AND Plotted = False",
                        {jid(3), jid(5)}),
              "O'Brien's");
    // The new pair is drawn once the plot's refits are loaded.
    plotAll();
    ASSERT_TRUE(scene.refits.load(db, state.WorkbookDataTable));
    // Loading yields one series, holding both the old pair and the new one.
    ASSERT_EQ(scene.refits.series().size(), 1u);
    EXPECT_EQ(scene.refits.series()[0].pairs, 2);
}

TEST_F(RefitEditFixture, SaveChecksBeforeReplacingAndKeepsTheOriginalOnRefusal) {
    const auto before = edit.records("S1");
    ASSERT_EQ(before.size(), 1u);
    const qint64 row = before[0].rowid;
    // The replacement is checked before the old row is touched, so a refused save leaves the
    // stored pair unchanged.
    EXPECT_FALSE(edit.replace("S1", row, {"A1", "2", "B2", "77"}));
    EXPECT_EQ(prompts.texts(), QStringList{"B2-77 is not an existing Unit-ID."});
    EXPECT_EQ(pairs("S1"), QStringList{"a1-2>B2-4:Refit"});
    ASSERT_TRUE(edit.replace("S1", row, {"A1", "3", "B2", "5", "conjoin"}));
    EXPECT_EQ(pairs("S1"), QStringList{"A1-3>B2-5:Conjoin"});
    // Replacing rewrites the row in place, so the table still holds only the S1 and S2 rows.
    EXPECT_EQ(count("Refits"), 2);
}

// Counting starts at the number of distinct series plus one and steps up past taken names,
// ignoring case. With 'series-0002' and 'Series-0003' present, the count is 2, so 0003 is tried
// first; it is taken, which gives 0004. With 0001, 0003 and 0004 present, 0004 is tried and is
// taken, which gives 0005.
TEST_F(RefitEditFixture, NewSeriesNameIsTheFirstUnusedNumberFromCountPlusOne) {
    const struct {
        QStringList existing;
        const char* expected;
    } cases[] = {{{}, "Series-0001"},
                 {{"S1", "S2"}, "Series-0003"},
                 {{"series-0002", "Series-0003"}, "Series-0004"},  // a deleted series left a gap
                 {{"Series-0001", "Series-0003", "Series-0004"}, "Series-0005"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(db.execute("DELETE FROM Refits"));
        for (const QString& s : c.existing)
            ASSERT_TRUE(db.execute("INSERT INTO Refits(SeriesName) VALUES(?)", {s}));
        EXPECT_EQ(edit.newSeriesName(), c.expected) << c.existing.join(",").toStdString();
    }
    // The prompt offers the name; an existing name in other case is taken as stored.
    prompts.pushInput(QString("SERIES-0001"));
    prompts.pushInput(QString("  "));
    EXPECT_EQ(edit.askNewSeries(), "Series-0001");
    EXPECT_EQ(edit.askNewSeries(), std::nullopt);
    ASSERT_FALSE(prompts.calls().empty());
    EXPECT_EQ(prompts.calls()[0].text, "Input New Refit Series Name");
    EXPECT_EQ(prompts.calls()[0].title, "Series Name");
}

TEST_F(RefitEditFixture, DeleteAllAsksAndRemovesOnlyThatSeries) {
    ASSERT_TRUE(db.execute("UPDATE Refits SET SeriesName = ? WHERE SeriesName = 'S1'", {"O'Neil"}));
    // Answering No leaves both series untouched. The apostrophe in the name must survive both the
    // prompt text and the query.
    prompts.pushAnswer(Answer::No);
    EXPECT_FALSE(edit.removeAll("O'Neil"));
    EXPECT_EQ(prompts.texts(), QStringList{"Delete all cases for series 'O'Neil'?"});
    EXPECT_EQ(count("Refits"), 2);
    prompts.pushAnswer(Answer::Yes);
    ASSERT_TRUE(edit.removeAll("O'Neil"));
    EXPECT_EQ(edit.series(), QStringList{"S2"});
}

// The type is kept in every case. With the child moved, the child's Unit-ID becomes the parent's,
// and keepUnit then also keeps the child unit. Without the move, both IDs are cleared, and
// keepUnit keeps both units.
TEST(RefitBoxesAfterAdd, ChildMovesToParentOrBothIdsClearKeepingUnitsOnRequest) {
    const RefitBoxes added{"A1", "2", "B2", "4", "Block"};
    const struct {
        bool moveChild, keepUnit;
        RefitBoxes expected;
    } cases[] = {{true, true, {"B2", "4", "B2", "", "Block"}},
                 {true, false, {"B2", "4", "", "", "Block"}},
                 {false, true, {"A1", "", "B2", "", "Block"}},
                 {false, false, {"", "", "", "", "Block"}}};
    for (const auto& c : cases)
        EXPECT_EQ(RefitEdit::afterAdd(added, c.moveChild, c.keepUnit), c.expected)
            << c.moveChild << c.keepUnit;
}

// The table is dropped first, to show that opening the window recreates it.
TEST_F(RefitEditFixture, WindowAddsEditsAndDeletesPairsOfTheChosenSeries) {
    ASSERT_TRUE(db.execute("DROP TABLE Refits"));
    db.catalogue().refresh();
    frmRefitEdit w(db);
    EXPECT_TRUE(db.catalogue().tableExists("Refits"));  // created on opening
    EXPECT_EQ(w.seriesBox()->count(), 1);               // only "New"
    // Adding with no series asks for one first.
    prompts.pushInput(std::nullopt);
    EXPECT_FALSE(w.addOrSave());
    prompts.pushInput(QString("Hearth"));
    w.setMoveChildToParent(true);
    w.setKeepUnit(true);
    // The boxes show the lowercase text as typed, while the stored rows are upper-cased, as the
    // later pairs show.
    w.setBoxes({"a1", "1", "a1", "2"});
    ASSERT_TRUE(w.addOrSave());
    EXPECT_EQ(w.currentSeries(), "Hearth");
    EXPECT_EQ(w.boxes(), (RefitBoxes{"a1", "2", "a1", ""}));  // child moved up, unit kept
    w.box(RefitBox::ChildId)->setText("3");
    ASSERT_TRUE(w.addOrSave());
    ASSERT_EQ(w.grid()->rowCount(), 2);
    // Column 1 holds the parent ID. It is stored justified, so it is trimmed before the
    // comparison.
    EXPECT_EQ(w.grid()->item(1, 1)->text().trimmed(), "2");
    EXPECT_EQ(w.seriesBox()->itemText(0), "Hearth");
    // Edit: the row's type selects its button; a refused save keeps the row and the mode.
    ASSERT_TRUE(db.execute("UPDATE Refits SET RefitType = 'CONJOIN' WHERE ObjID = ?", {jid(2)}));
    w.setSeries("Hearth");
    w.grid()->setCurrentCell(1, 0);
    ASSERT_TRUE(w.editCurrent());
    EXPECT_TRUE(w.editing());
    // The grid is disabled while editing, so another row cannot be chosen during the edit.
    EXPECT_FALSE(w.grid()->isEnabled());
    EXPECT_EQ(w.boxes(), (RefitBoxes{"A1", "2", "A1", "3", "Conjoin"}));
    w.box(RefitBox::ChildUnit)->setText("Z9");
    prompts.clear();
    EXPECT_FALSE(w.addOrSave());
    EXPECT_EQ(prompts.texts(), QStringList{"Z9-3 is not an existing Unit-ID."});
    EXPECT_TRUE(w.editing());
    EXPECT_EQ(pairs("Hearth"), (QStringList{"A1-1>A1-2:Refit", "A1-2>A1-3:CONJOIN"}));
    w.box(RefitBox::ChildUnit)->setText("b2");
    w.box(RefitBox::ChildId)->setText("4");
    ASSERT_TRUE(w.addOrSave());
    EXPECT_FALSE(w.editing());
    // The save writes the type back as 'Conjoin', replacing the capitals stored directly.
    EXPECT_EQ(pairs("Hearth"), (QStringList{"A1-1>A1-2:Refit", "A1-2>B2-4:Conjoin"}));
    // Deletes: the current row, then the rest of the series after asking.
    w.grid()->setCurrentCell(0, 0);
    // A single-row delete asks nothing, so no answer is queued for it, unlike deleteAll.
    ASSERT_TRUE(w.deleteCurrent());
    EXPECT_EQ(pairs("Hearth"), QStringList{"A1-2>B2-4:Conjoin"});
    prompts.pushAnswer(Answer::Yes);
    ASSERT_TRUE(w.deleteAll());
    EXPECT_EQ(w.grid()->rowCount(), 0);
    EXPECT_EQ(count("Refits"), 0);
}

}  // namespace
