// Workbook commands, the subset manager's changes and the workbook clipboard, checked by
// the tables and rows before and after.

#include "selection/workbookcommands.h"
#include "selection/clipboard.h"
#include "selection/plotcommands.h"
#include "selection/sitefixture.h"

using namespace qx;
using namespace qx::sel;

namespace {

// Builds the value-plot SQL for one unit by placing the unit inside single quotes; test 554
// compares this exact text with the stored query.
QString unitQuery(const QString& unit) {
    return "select xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix from xyz where xyz.Unit = '" +
           unit + "'";
}

// Test fixture built on SiteFixture: SetUp adds five shots in units A1, B2 and C3, and the helpers
// plot one subset per unit, save and close a workbook, or read a workbook's data and definition
// rows back as strings.
class Workbooks : public test::SiteFixture {
  protected:
    void SetUp() override {
        SiteFixture::SetUp();
        // A1 has object 1 with suffixes 0 and 1, and object 2; B2 and C3 have one shot each.
        shot("A1", "1", 0, 1, 1);
        shot("A1", "1", 1, 1.5, 1.5);
        shot("A1", "2", 0, 2, 2);
        shot("B2", "7", 0, 7, 7);
        shot("C3", "9", 0, 10, 10);  // on the edge of the copied window
    }
    // A plot of one subset per unit (titled by the unit), as a new unnamed workbook.
    void plot(const QStringList& units) {
        for (const QString& u : units)
            ASSERT_TRUE(PlotValuesPlot(db, st, {unitQuery(u), u, PlotOrigin::NewPlot}).ok)
                << texts().join("|").toStdString();
    }
    // A saved workbook `name` holding one subset per unit; the plot is closed afterwards.
    void saved(const QString& name, const QStringList& units) {
        plot(units);
        // The workbook is kept under the given name before ClosePlot, so closing does not drop its
        // tables.
        ASSERT_TRUE(WorkbookStore(db, st).KeepWorkbook(name));
        WorkbookStore(db, st).ClosePlot();
    }
    // Each row comes back as Unit|ID|suffix|Subset Number, in record order.
    QStringList data(const QString& wb) {
        return rows("SELECT Unit, ID, suffix, [Subset Number] FROM [WBdata_" + wb +
                    "] ORDER BY recordCounter");
    }
    // Each row comes back as Name|Number|Starting Record|N Records, ordered by subset number.
    QStringList defs(const QString& wb) {
        return rows(
            "SELECT [Subset Name], [Subset Number], [Starting Record], [N Records] FROM "
            "[WBdef_" +
            wb + "] ORDER BY [Subset Number]");
    }
};

}  // namespace

TEST_F(Workbooks, SavingAsksUntilTheNameIsFreeAndNeverReplaces) {
    saved("kept", {"C3"});
    plot({"A1"});
    const QString temp = st.WorkbookName;
    ASSERT_EQ(st.origin, PlotOrigin::UnnamedWorkbook);
    WorkbookCommands wc(db, st);
    prompts.pushInput(QString(" "));     // empty: asked again
    prompts.pushInput(QString("KEPT"));  // in use: refused, asked again
    prompts.pushInput(QString("a.b"));   // invalid: asked again
    prompts.pushInput(std::nullopt);     // Cancel: nothing happens
    // Of the three rejected names, only KEPT produced "Duplicate File Name", because "kept" is
    // already saved and names are compared without case.
    EXPECT_EQ(wc.SaveCurrentPlotAsWorkbook(), WorkbookCommands::SaveResult::Cancelled);
    EXPECT_EQ(texts().filter("Duplicate File Name").size(), 1);
    // After Cancel, the saved workbook still holds its one row and the temporary tables are still
    // there.
    EXPECT_EQ(data("kept"), QStringList{"C3|9|0|1"});
    EXPECT_TRUE(tableExists("WBdata_" + temp));

    prompts.pushInput(QString("Trench A"));
    EXPECT_EQ(wc.SaveCurrentPlotAsWorkbook(), WorkbookCommands::SaveResult::Saved);
    // Saving renames the temporary tables: the old name is gone, and the rows appear under the
    // lower-cased "trench a", which is now the opened workbook.
    EXPECT_FALSE(tableExists("WBdata_" + temp));
    EXPECT_EQ(data("trench a"), (QStringList{"A1|1|0|1", "A1|1|1|1", "A1|2|0|1"}));
    EXPECT_EQ(st.WorkbookName, "trench a");
    EXPECT_EQ(st.origin, PlotOrigin::Opened);
}

TEST_F(Workbooks, ClosingAnUnnamedPlotKeepsItUnlessTheUserSaysNo) {
    struct Case {
        std::vector<Answer> answers;
        std::vector<std::optional<QString>> names;
        WorkbookCommands::CloseChoice choice;
        bool tablesRenamed;
    };
    using C = WorkbookCommands::CloseChoice;
    // Each case scripts the Yes/No/Cancel answer and any name input; tablesRenamed says whether
    // the tables moved to WBdata_final.
    const std::vector<Case> cases = {
        {{Answer::Cancel}, {}, C::KeepOpen, false},
        {{Answer::Yes}, {std::nullopt}, C::KeepOpen, false},  // Cancel of the name: still open
        {{Answer::No}, {}, C::Drop, false},
        {{Answer::Yes}, {QString("final")}, C::Keep, true},
    };
    for (const Case& c : cases) {
        plot({"B2"});
        const QString temp = st.WorkbookName;
        for (Answer a : c.answers) prompts.pushAnswer(a);
        for (const auto& n : c.names) prompts.pushInput(n);
        EXPECT_EQ(WorkbookCommands(db, st).askSaveOnClose(), c.choice);
        EXPECT_EQ(tableExists("WBdata_" + temp), !c.tablesRenamed);
        EXPECT_EQ(tableExists("WBdata_final"), c.tablesRenamed);
        // The close callback returns false only for Drop, so only that choice deletes the
        // temporary tables; after Keep they had already been renamed.
        WorkbookStore(db, st).ClosePlot([&] { return c.choice != C::Drop; });
        EXPECT_EQ(tableExists("WBdata_" + temp), c.choice == C::KeepOpen);
        // Any leftover temporary tables are removed by hand so that the next case starts with only
        // its own plot.
        if (tableExists("WBdata_" + temp)) {
            ASSERT_TRUE(db.catalogue().deleteTable("WBdata_" + temp));
            ASSERT_TRUE(db.catalogue().deleteTable("WBdef_" + temp));
        }
    }
}

TEST_F(Workbooks, ADirectlyPlottedTableIsNotSavedAsAWorkbook) {
    ASSERT_TRUE(
        db.execute("CREATE TABLE finds (Unit TEXT(15), ID TEXT(15), x DOUBLE, y DOUBLE, "
                   "z DOUBLE, suffix INTEGER, recordCounter COUNTER)"));
    ASSERT_TRUE(
        db.execute("INSERT INTO finds (Unit, ID, x, y, z, suffix) VALUES ('A', '1', 1, "
                   "1, 1, 0)"));
    db.catalogue().refresh();
    ASSERT_TRUE(PlotTableDirectly(db, st, "finds").ok) << texts().join("|").toStdString();
    prompts.pushInput(QString("finds2"));
    // A directly plotted table is opened without WB tables, so saving fails; finds is left as it
    // was and no WBdata_finds2 is made.
    EXPECT_EQ(WorkbookCommands(db, st).SaveCurrentPlotAsWorkbook(),
              WorkbookCommands::SaveResult::Failed);
    EXPECT_TRUE(tableExists("finds"));
    EXPECT_FALSE(tableExists("WBdata_finds2"));
}

TEST_F(Workbooks, RenameAndDeleteMoveBothTablesOrNone) {
    saved("one", {"A1", "B2"});
    saved("two", {"C3"});
    WorkbookCommands wc(db, st);
    const QStringList before = data("one");
    // "TWO" clashes with the existing "two" regardless of case.
    EXPECT_FALSE(wc.renameWorkbook("one", "TWO"));
    EXPECT_FALSE(wc.renameWorkbook("one", "a/b"));
    ASSERT_TRUE(db.execute("CREATE TABLE [WBdata_half] (a TEXT)"));  // an orphaned half
    db.catalogue().refresh();
    // A name is refused when either of its two tables exists, here only the data half.
    EXPECT_FALSE(wc.renameWorkbook("one", "half"));
    EXPECT_EQ(texts(),
              (QStringList{"Duplicate File Name", "A workbook name cannot contain / or \\.",
                           "Duplicate File Name"}));
    // The three refusals leave workbook "one" untouched.
    EXPECT_EQ(data("one"), before);

    ASSERT_TRUE(wc.renameWorkbook("one", "Renamed"));
    EXPECT_FALSE(tableExists("WBdef_one"));
    EXPECT_EQ(data("renamed"), before);
    // subsetNames reads the names back from the renamed definition table.
    EXPECT_EQ(wc.subsetNames("renamed"), (QStringList{"A1", "B2"}));

    // deleteWorkbook asks first; the answer No keeps both tables and returns false.
    prompts.pushAnswer(Answer::No);
    EXPECT_FALSE(wc.deleteWorkbook("renamed"));
    EXPECT_TRUE(tableExists("WBdata_renamed"));
    prompts.pushAnswer(Answer::Yes);
    EXPECT_TRUE(wc.deleteWorkbook("renamed"));
    EXPECT_FALSE(tableExists("WBdata_renamed"));
    EXPECT_FALSE(tableExists("WBdef_renamed"));
    // Deleting one workbook leaves the other workbook's tables in place.
    EXPECT_TRUE(tableExists("WBdef_two"));
}

TEST_F(Workbooks, SubsetsMoveAndCopyBetweenWorkbooks) {
    saved("src", {"A1", "B2"});
    saved("dst", {"C3"});
    // The target's rows use numbers 1 and 4 (4 without a definition left).
    ASSERT_TRUE(db.execute("UPDATE [WBdata_dst] SET [Subset Number] = 4"));
    ASSERT_TRUE(
        db.execute("INSERT INTO [WBdata_dst] (Unit, ID, x, y, z, suffix, [Subset Number]) "
                   "VALUES ('Z', '1', 0, 0, 0, 0, 1)"));
    WorkbookCommands wc(db, st);
    // The copy gets number 5, one past the highest number in dst's rows (4) even though no
    // definition has 4, and it starts at record 3, after dst's two rows.
    ASSERT_TRUE(wc.moveSubset("src", "B2", "dst", /*copy=*/true));
    EXPECT_EQ(defs("dst"), (QStringList{"C3|1|1|1", "B2|5|3|1"}));
    EXPECT_EQ(data("dst").last(), "B2|7|0|5");
    EXPECT_EQ(defs("src"), (QStringList{"A1|1|1|3", "B2|2|4|1"}));  // a copy leaves it
    // A second move of B2 fails because dst now holds a subset with that name.
    EXPECT_FALSE(wc.moveSubset("src", "B2", "dst", false));
    EXPECT_EQ(
        texts(),
        QStringList{"Duplicate Subset Name -- Rename Subset before moving into this Workbook"});
    ASSERT_TRUE(wc.moveSubset("src", "A1", "dst", false));
    // A1 gets number 6 and starts at record 4, after dst's three rows, with 3 records.
    EXPECT_EQ(defs("dst").last(), "A1|6|4|3");
    EXPECT_EQ(data("dst").mid(3), (QStringList{"A1|1|0|6", "A1|1|1|6", "A1|2|0|6"}));
    // The move takes A1's definition and rows out of src; B2 keeps number 2 and starting record 4
    // there.
    EXPECT_EQ(defs("src"), QStringList{"B2|2|4|1"});
    EXPECT_EQ(data("src"), QStringList{"B2|7|0|2"});

    // "c3" clashes with C3 regardless of case.
    EXPECT_FALSE(wc.renameSubset("dst", "A1", "c3"));
    EXPECT_TRUE(wc.renameSubset("dst", "A1", "Flakes"));
    prompts.pushAnswer(Answer::Yes);
    // Deleting a subset that does not exist still asks first, then reports an internal error.
    EXPECT_FALSE(wc.deleteSubset("dst", "nothing"));
    prompts.pushAnswer(Answer::Yes);
    EXPECT_TRUE(wc.deleteSubset("dst", "Flakes"));
    EXPECT_EQ(
        texts().mid(1),
        (QStringList{"Duplicate Subset Name", "Delete Subset 'nothing' from Workbook 'dst'?",
                     "Internal Error in Remove", "Delete Subset 'Flakes' from Workbook 'dst'?"}));
    // What remains is C3 (renumbered to 4 above), the added Z row and the copied B2.
    EXPECT_EQ(data("dst"), (QStringList{"C3|9|0|4", "Z|1|0|1", "B2|7|0|5"}));

    // A move that fails after its rows went in (the definition cannot be written) leaves
    // both workbooks as they were.
    ASSERT_TRUE(wc.deleteSubset("dst", "B2", false));
    ASSERT_TRUE(db.catalogue().deleteField("WBdef_dst", "Notes"));
    prompts.clear();
    EXPECT_FALSE(wc.moveSubset("src", "B2", "dst", false));
    // Exactly one message is shown for the failed move.
    EXPECT_EQ(texts().size(), 1);
    EXPECT_EQ(data("dst"), (QStringList{"C3|9|0|4", "Z|1|0|1"}));
    EXPECT_EQ(data("src"), QStringList{"B2|7|0|2"});
    EXPECT_EQ(defs("src"), QStringList{"B2|2|4|1"});
}

TEST_F(Workbooks, ColoursPlottedFlagsAndProperties) {
    // Nine subsets of the same unit, more than the seven colours colorUnique assigns before
    // repeating.
    for (int i = 0; i < 9; ++i)
        ASSERT_TRUE(
            PlotValuesPlot(db, st, {unitQuery("A1"), QString("S%1").arg(i), PlotOrigin::NewPlot})
                .ok);
    WorkbookCommands wc(db, st);
    ASSERT_TRUE(wc.colorUnique());
    // The list repeats after seven entries: subsets 8 and 9 get the first two values again.
    const QStringList expected = {"16711680", "65280",    "16776960", "255",  "16711935",
                                  "65535",    "16777215", "16711680", "65280"};
    EXPECT_EQ(
        rows("SELECT [Plot Color] FROM [WBdef_" + st.WorkbookName + "] ORDER BY [Subset Number]"),
        expected);
    // The points of subset 3 take the stored colour value 255.
    EXPECT_EQ(st.points.colour(st.subsets[3].first), 255u);
    ASSERT_TRUE(wc.colorDefault());
    // colorDefault puts the points back to the default colour of LoadColours.
    EXPECT_EQ(st.points.colour(st.subsets[3].first), LoadColours{}.defaultPointColor);

    // setSubsetPlotted takes the subset's index; index 1 is S1.
    ASSERT_TRUE(wc.setSubsetPlotted(1, false));
    EXPECT_EQ(rows("SELECT Plotted FROM [WBdef_" + st.WorkbookName + "] WHERE [Subset Name]='S1'"),
              QStringList{"0"});
    auto p = wc.readProperties(st.WorkbookName, "S2");
    ASSERT_TRUE(p);
    // 3 records is the shot count of unit A1.
    EXPECT_EQ(p->records, 3);
    EXPECT_EQ(p->query, unitQuery("A1"));
    p->name = "s3";
    // "s3" differs from the existing S3 only in case, so it counts as a duplicate.
    EXPECT_FALSE(wc.writeProperties(st.WorkbookName, "S2", *p));
    EXPECT_EQ(texts(), QStringList{"Duplicate Subset Name"});
    p->name = "Blades";
    p->notes = "retouched";
    p->colour = 255;
    ASSERT_TRUE(wc.writeProperties(st.WorkbookName, "S2", *p));
    EXPECT_EQ(st.subsets[2].name, "Blades");
    EXPECT_EQ(st.points.colour(st.subsets[2].first), 255u);
    EXPECT_EQ(rows("SELECT Notes, [Plot Color] FROM [WBdef_" + st.WorkbookName +
                   "] WHERE [Subset Name]='blades'"),
              QStringList{"retouched|255"});
    // After the rename, no subset is called S2, so readProperties returns nothing.
    EXPECT_FALSE(wc.readProperties(st.WorkbookName, "S2"));
}

TEST_F(Workbooks, RebuildAllKeepsSubsetsWithoutAQuery) {
    plot({"A1", "B2"});
    const QString wb = st.WorkbookName;
    // B2 becomes a pasted subset (no query); A1 gains a shot that a rebuild must pick up.
    ASSERT_TRUE(db.execute("UPDATE [WBdef_" + wb + "] SET Query = ' ' WHERE [Subset Name] = 'B2'"));
    shot("A1", "3", 0, 3, 3);
    WorkbookCommands wc(db, st);
    ASSERT_TRUE(wc.rebuildAll()) << texts().join("|").toStdString();
    // The subset without a query is skipped with a message that quotes its notes, which are empty
    // here.
    EXPECT_EQ(texts(), QStringList{"This subset is not based on a query and cannot be rebuilt.  "
                                   "The notes contains the following:\n\n"});
    // The rebuilt A1 has four rows, and B2, now after it, starts at record 5.
    EXPECT_EQ(data(wb), (QStringList{"A1|1|0|1", "A1|1|1|1", "A1|2|0|1", "A1|3|0|1", "B2|7|0|2"}));
    EXPECT_EQ(defs(wb), (QStringList{"A1|1|1|4", "B2|2|5|1"}));
    EXPECT_EQ(st.points.recordsLoaded, 5);

    // A query that fails leaves the subset's rows as they were.
    ASSERT_TRUE(db.execute("UPDATE [WBdef_" + wb +
                           "] SET Query = 'select Unit from nowhere' WHERE [Subset Name] = 'A1'"));
    prompts.clear();
    // Both rebuild calls fail on the broken query, and the check below confirms that the rows did
    // not change.
    EXPECT_FALSE(wc.rebuildSubset(0));
    EXPECT_FALSE(wc.rebuildAll());
    EXPECT_EQ(data(wb), (QStringList{"A1|1|0|1", "A1|1|1|1", "A1|2|0|1", "A1|3|0|1", "B2|7|0|2"}));
}

TEST_F(Workbooks, ClipboardCopiesTheVisibleWindowAndPastesEachObjectOnce) {
    plot({"A1", "B2", "C3"});
    // Nothing plotted: nothing copied, no table made.
    for (Subset& s : st.subsets) s.plotted = false;
    // A return of 0 means no rows were copied, and clipboardExists confirms that no table was
    // made.
    EXPECT_EQ(CopyToClipboard(db, st, "x", "y", Range(0, 10), Range(0, 10)), 0);
    EXPECT_FALSE(clipboardExists(db));
    for (Subset& s : st.subsets) s.plotted = s.name != "B2";
    // C3 lies on the right and upper edges: excluded (strict comparisons).
    EXPECT_EQ(CopyToClipboard(db, st, "x", "y", Range(0, 10), Range(0, 10)), 3);
    // A1 object 1 has two shots, so its Unit and ID appear twice.
    EXPECT_EQ(rows("SELECT Unit, id FROM [$$clipboard$$] ORDER BY Unit, id"),
              (QStringList{"A1|1", "A1|1", "A1|2"}));

    // Pasted as a subset of the open plot: A1-1's two shots once each, query blank.
    const PlotOutcome out = PasteWorkbookData(db, st);
    ASSERT_TRUE(out.ok) << texts().join("|").toStdString();
    // Three rows were pasted, one for each shot on the clipboard.
    EXPECT_EQ(out.rows, 3);
    // Pasting consumes the clipboard, so the second paste below finds it empty.
    EXPECT_FALSE(clipboardExists(db));
    // The paste became subset number 4, after the three plotted subsets, with a blank query.
    EXPECT_EQ(rows("SELECT Query FROM [WBdef_" + st.WorkbookName + "] WHERE [Subset Number] = 4"),
              QStringList{""});
    EXPECT_FALSE(PasteWorkbookData(db, st).ok);
    EXPECT_EQ(texts(), QStringList{"The WorkBook clipboard is empty."});

    // Pasted into B2: the union of B2 and the clipboard, same name and number.
    st.subsets[3].plotted = false;  // the pasted copy of A1
    // With B2 and the pasted copy hidden, the window from X 1.2 to 2.5 catches A1's shots at 1.5
    // and 2 (two rows); the shot at X 1 lies outside it.
    ASSERT_EQ(CopyToClipboard(db, st, "x", "y", Range(1.2, 2.5), Range(0, 10)), 2);
    const Subset b2 = st.subsets[1];
    ASSERT_TRUE(PasteIntoSubset(db, st, 1)) << texts().join("|").toStdString();
    EXPECT_EQ(st.subsets[1].name, "B2");
    EXPECT_EQ(st.subsets[1].number, b2.number);
    // Only A1-1 suffix 1 and A1-2 were copied, yet all three A1 shots arrive, because the paste
    // brings in every shot of each copied object.
    EXPECT_EQ(rows("SELECT Unit, ID, suffix FROM [" + st.WorkbookDataTable +
                   "] WHERE [Subset Number] = 2 ORDER BY recordCounter"),
              (QStringList{"A1|1|0", "A1|1|1", "A1|2|0", "B2|7|0"}));
    // The point at B2's old first record is excluded after the paste.
    EXPECT_TRUE(st.points.excluded(b2.first));
    EXPECT_FALSE(clipboardExists(db));
}
