/*
 * Tests the plotting layer against a fresh site database in a temporary folder. Quick plots, value
 * plots and direct table plots load shots into a CurrentPlotState and write WBdef_/WBdata_ tables,
 * and WorkbookStore then reads, repairs, names and drops those tables. Before each test, the
 * PlotDb fixture creates the database and its site tables. Its helpers insert Context objects and
 * XYZ shots, with IDs padded to 15 characters by JustifyID. A ScriptedPrompter is installed
 * through PrompterGuard, so each test checks the exact texts that would have been shown to the
 * user.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "selection/plotcommands.h"
#include "selection/tablelists.h"
#include "selection/workbook.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::sel;
using db::Database;

namespace {

class PlotDb : public ::testing::Test {
  protected:
    // dir is declared before db, so the folder exists when SetUp creates p.mdb in it, and it is
    // destroyed only after db.
    QTemporaryDir dir;
    Database db;
    CurrentPlotState st;
    ScriptedPrompter prompts;
    // Members are built in declaration order, so prompts exists before the guard that points at
    // it, and the guard is destroyed first.
    PrompterGuard guard{&prompts};

    void SetUp() override {
        ASSERT_TRUE(db.create(dir.filePath("p.mdb")));
        ASSERT_TRUE(db::CreateSiteTables(db, {}));
    }
    void shot(const QString& unit, const QString& id, int suffix, double x, double y,
              QVariant z = 1.0) {
        ASSERT_TRUE(
            db.execute("INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES (?, ?, ?, ?, ?, ?)",
                       {unit, db::JustifyID(id, 15), suffix, x, y, z}));
    }
    void object(const QString& unit, const QString& id) {
        ASSERT_TRUE(db.execute("INSERT INTO Context (Unit, ID) VALUES (?, ?)",
                               {unit, db::JustifyID(id, 15)}));
    }
    bool tableExists(const QString& t) {
        // The code under test creates and drops tables behind the catalogue's back, so it is
        // refreshed before each lookup.
        db.catalogue().refresh();
        return db.catalogue().tableExists(t);
    }
};

}  // namespace

TEST_F(PlotDb, AllPointsLoadsEveryShotInRecordOrder) {
    object("A1", "1");
    object("A1", "1");  // listed twice: its shots are still loaded once
    object("B2", "7");
    shot("A1", "1", 1, 10.5, 20.5);
    shot("A1", "1", 0, 10.0, 20.0);
    shot("B2", "7", 0, 12.0, 22.0, QVariant());  // null z: kept but excluded
    // Context lists A1/1 twice, yet rows and recordsLoaded are both 3, so the duplicate object
    // adds no shots.
    const PlotOutcome out = RunQuickPlot(db, st, QuickPlot::AllPoints);
    ASSERT_TRUE(out.ok) << prompts.texts().join("|").toStdString();
    EXPECT_TRUE(out.newPlot);
    EXPECT_EQ(out.rows, 3);
    EXPECT_EQ(st.points.recordsLoaded, 3);
    ASSERT_EQ(st.subsets.size(), 1u);
    const Subset& s = st.subsets[0];
    EXPECT_EQ(s.name, "All Points");
    // Unit, ID, Suffix order: A1/1/0, A1/1/1, B2/7/0.
    EXPECT_EQ(st.points.suffix(s.first), 0);
    EXPECT_DOUBLE_EQ(st.points.x(s.first), 10.0);
    EXPECT_EQ(st.points.suffix(s.first + 1), 1);
    EXPECT_TRUE(st.points.excluded(s.first + 2));
    EXPECT_TRUE(st.points.numbered(s.first));
    // The X data range is only 10.0 to 10.5: the excluded B2 shot at X 12.0 does not widen it.
    EXPECT_EQ(st.data[Axis::X], Range(10.0, 10.5));
    EXPECT_EQ(st.origin, PlotOrigin::Temporary);

    // Closing a temporary plot deletes its tables; running it again raises no error.
    const QString wb = st.WorkbookName;
    // The name is read before closing because the check after it needs the name of the tables that
    // closing removes.
    WorkbookStore(db, st).ClosePlot();
    EXPECT_FALSE(tableExists(WorkbookStore::dataTable(wb)));
    ASSERT_TRUE(RunQuickPlot(db, st, QuickPlot::AllPoints).ok);
    ASSERT_TRUE(RunQuickPlot(db, st, QuickPlot::AllPoints).ok);  // adds to the open plot
    EXPECT_EQ(st.subsets.size(), 2u);
    // The prompter was never asked a question during the three runs or the close.
    EXPECT_TRUE(prompts.calls().empty());
}

TEST_F(PlotDb, QuickPlotNeverReplacesASavedWorkbook) {
    object("A1", "1");
    shot("A1", "1", 0, 1, 2);
    st.WorkbookName = "all points";
    st.origin = PlotOrigin::Opened;
    WorkbookStore store(db, st);
    ASSERT_TRUE(store.CreateWorkbook());
    // reset clears the plot state, so the quick plot starts a new plot instead of adding to the
    // workbook just created.
    st.reset();
    ASSERT_TRUE(RunQuickPlot(db, st, QuickPlot::AllPoints).ok);
    // The default name is taken by a saved workbook, so the quick plot appends " 2" instead of
    // reusing it.
    EXPECT_EQ(st.WorkbookName, "all points 2");
    // Closing the temporary plot drops only its own tables; the saved workbook's definition table
    // is still there.
    WorkbookStore(db, st).ClosePlot();
    EXPECT_TRUE(tableExists("WBdef_all points"));
    EXPECT_FALSE(tableExists("WBdef_all points 2"));
}

TEST_F(PlotDb, EmptyQueryDropsANewPlot) {
    // No objects or shots exist, so the query returns no rows.
    const PlotOutcome out = RunQuickPlot(db, st, QuickPlot::AllPoints);
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(prompts.texts(), QStringList{"No records found"});
    // A failed new plot leaves no data table name in the state, and the loop checks that no
    // WB-prefixed table was left either.
    EXPECT_TRUE(st.WorkbookDataTable.isEmpty());
    for (const QString& t : db.catalogue().tables())
        EXPECT_FALSE(t.startsWith("WB", Qt::CaseInsensitive)) << t.toStdString();

    // clear empties the recorded texts, so the next expectation sees only the second message.
    prompts.clear();
    EXPECT_FALSE(RunQuickPlot(db, st, QuickPlot::AllImagedPoints).ok);
    EXPECT_EQ(prompts.texts(), QStringList{"No imaged artifacts found (or none imported)"});
    // The imaged-points plot also leaves no Wrksite1 table when it finds nothing.
    EXPECT_FALSE(tableExists("Wrksite1"));
}

TEST_F(PlotDb, WorkbookNamesAndSubsetNumbers) {
    // A definition table with no matching data table stands for an orphaned workbook.
    ASSERT_TRUE(db.execute("CREATE TABLE wbdef_workbook1 (a TEXT)"));
    WorkbookStore store(db, st);
    ASSERT_TRUE(store.CreateWorkbook());
    EXPECT_EQ(st.WorkbookName, "workbook1");  // the orphan was deleted and its name reused
    EXPECT_EQ(st.origin, PlotOrigin::UnnamedWorkbook);
    st.reset();
    ASSERT_TRUE(store.CreateWorkbook());
    // After reset the first name belongs to a real workbook, so the counter moves on to 2.
    EXPECT_EQ(st.WorkbookName, "workbook2");

    std::vector<Subset> subsets(2);
    subsets[0].number = 1;
    subsets[1].number = 3;
    // nextSubsetNumber gives the lowest unused number: with 1 and 3 taken it gives 2, and with no
    // subsets it gives 1.
    EXPECT_EQ(WorkbookStore::nextSubsetNumber(subsets), 2);
    EXPECT_EQ(WorkbookStore::nextSubsetNumber({}), 1);

    struct Case {
        QString sql;
        bool ok;
        QString list;
    } cases[] = {
        {"Select a, b\r\nfrom t", true, "Select a, b"},
        {"select [date from], b from t order by b", true, "select [date from], b"},
        {"select (select max(x) from y) from t", true, "select (select max(x) from y)"},
        {"select 1", false, {}},
    };
    // The cases show that the select list stops before a line break, and that FROM inside brackets
    // or a parenthesised subquery is not the split point; with no FROM at all the split fails.
    for (const auto& c : cases) {
        QString list, rest;
        EXPECT_EQ(WorkbookStore::splitAtFrom(c.sql, &list, &rest), c.ok) << c.sql.toStdString();
        // list is compared only when the split succeeds; its value after a failure is not checked.
        if (c.ok) {
            EXPECT_EQ(list, c.list);
        }
    }
    // A query without FROM makes LoadSubset fail with "Invalid SQL statement".
    st.PlotQuery = "select 1";
    EXPECT_FALSE(store.LoadSubset(WorkbookStore::AddSubset, "x"));
    EXPECT_EQ(prompts.texts().last(), "Invalid SQL statement");
}

TEST_F(PlotDb, SubsetsReadByTheirRangeAndRepaired) {
    // Four A1 shots at X 1 to 4 and one B1 shot at X 50 make subsets of four rows and one row.
    for (int i = 1; i <= 4; ++i) {
        object("A1", QString::number(i));
        shot("A1", QString::number(i), 0, i, i);
    }
    object("B1", "1");
    shot("B1", "1", 0, 50, 50);
    PlotRequest a{
        "Select xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix from xyz where unit='A1';", "a",
        PlotOrigin::NewPlot};
    ASSERT_TRUE(PlotValuesPlot(db, st, a).ok);
    // The second request asks for "A", which differs from the first subset's name only in case.
    PlotRequest b{
        "Select xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix from xyz where unit='B1' order "
        "by x",
        "A", PlotOrigin::NewPlot};
    ASSERT_TRUE(PlotValuesPlot(db, st, b).ok);
    ASSERT_EQ(st.subsets.size(), 2u);
    EXPECT_EQ(st.subsets[1].name, "Subset2");  // a name used in another case gets the default
    // Value plots that start a new plot make an unnamed workbook.
    EXPECT_EQ(st.origin, PlotOrigin::UnnamedWorkbook);

    // Rows deleted inside subset 1: reading must not pull in subset 2's rows.
    ASSERT_TRUE(db.execute("DELETE FROM [" + st.WorkbookDataTable + "] WHERE x = 2 OR x = 3"));
    WorkbookStore store(db, st);
    const QString wb = st.WorkbookName;
    // The point arrays are sized to the highest record counter and recordsLoaded is zeroed, so
    // ReadWBdata(0) counts only the rows it reads for subset 0.
    st.points.redim(st.points.maxRecordCounter());
    st.points.recordsLoaded = 0;
    ASSERT_TRUE(store.ReadWBdata(0));
    // Of subset 1's four rows, X 2 and 3 were deleted, which leaves 2; the B1 row is not counted.
    EXPECT_EQ(st.points.recordsLoaded, 2);
    // The extents still span 1 to 4 because the surviving rows are at X 1 and X 4.
    EXPECT_EQ(st.subsets[0].extents[Axis::X], Range(1, 4));

    // The repair renumbers the subsets into contiguous ranges from 1 and keeps every row;
    // repeated (every Remove or Keep of the colours window), the counters do not climb.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(store.FixWorkbook(wb)) << prompts.texts().join("|").toStdString();
        const db::Rows r =
            db.fetchAll("SELECT [Subset Number], [Starting Record], [N Records] FROM [WBdef_" + wb +
                        "] ORDER BY [Subset Number]");
        ASSERT_EQ(r.rowCount(), 2);
        // After repair subset 1 starts at record 1 with 2 rows and subset 2 starts at 3 with 1
        // row, so the highest counter is 2 + 1 = 3 on both passes.
        EXPECT_EQ(r.columns[1][0].toInt(), 1);
        EXPECT_EQ(r.columns[2][0].toInt(), 2);
        EXPECT_EQ(r.columns[2][1].toInt(), 1);
        EXPECT_EQ(r.columns[1][1].toInt(), 3);
        EXPECT_EQ(db.scalar("SELECT Max(recordcounter) FROM [WBdata_" + wb + "]").toInt(), 3);
    }

    // An unnamed workbook is offered for saving on closing; "No" deletes it.
    store.ClosePlot([] { return false; });
    EXPECT_FALSE(tableExists("WBdata_" + wb));
}

TEST_F(PlotDb, RecordOrderRebuildKeepsEveryRow) {
    // The shots go in out of Unit, ID, Suffix order: suffix 1 before 0, and a later A after B.
    shot("A", "1", 1, 1, 1);
    shot("A", "1", 0, 2, 2);
    shot("B", "2", 0, 3, 3);
    shot("A", "1", 0, 2, 2);  // a duplicate shot is kept
    // recordOrderOk is false until RecordOrderCheck rebuilds the table.
    EXPECT_FALSE(recordOrderOk(db, "XYZ"));
    ASSERT_TRUE(RecordOrderCheck(db, "XYZ"));
    EXPECT_TRUE(recordOrderOk(db, "XYZ"));
    const db::Rows r =
        db.fetchAll("SELECT RecordCounter, Unit, Suffix FROM XYZ ORDER BY RecordCounter");
    ASSERT_EQ(r.rowCount(), 4);
    // After the rebuild, rows 0 and 1 are the two A/1 suffix 0 shots, row 2 is A/1 suffix 1 and
    // row 3 is B.
    EXPECT_EQ(r.columns[2][0].toInt(), 0);
    EXPECT_EQ(r.columns[2][2].toInt(), 1);
    EXPECT_EQ(r.columns[1][3].toString(), "B");
    // The four counters are consecutive, so the last minus the first is 3.
    EXPECT_EQ(r.columns[0][3].toLongLong() - r.columns[0][0].toLongLong(), 3);
    // The rebuild recreates SqidSuffixIndex and leaves no $temptable$ behind.
    EXPECT_TRUE(db::IndexExists(db, "XYZ", "SqidSuffixIndex"));
    EXPECT_FALSE(tableExists("$temptable$"));
}

// "Optimize Performance" says what it changed: the first run puts XYZ in order and adds the
// indexes it lacks (also to the rebuilt table), the second finds nothing to do.
TEST_F(PlotDb, OptimizeReportsWhatItChanged) {
    shot("B", "2", 0, 3, 3);
    shot("A", "1", 0, 2, 2);
    // Deleting sqidindex gives the first run a missing index to add back.
    ASSERT_TRUE(db.catalogue().deleteIndex("XYZ", "sqidindex"));
    // Counts the indexes of every table after a refresh, so the count includes tables that were
    // rebuilt.
    auto indexCount = [this] {
        db.catalogue().refresh();
        int n = 0;
        for (const QString& t : db.catalogue().tables()) n += int(db.catalogue().indexes(t).size());
        return n;
    };
    const int indexesBefore = indexCount();
    OptimizeSummary first;
    ASSERT_TRUE(OptimizePerformance(db, {}, silentProgress(), &first));
    EXPECT_GE(first.tables, 1);
    EXPECT_TRUE(first.reordered.contains("XYZ")) << first.reordered.join(",").toStdString();
    // indexesAdded must equal the net growth in the index count, so it reports exactly what was
    // created.
    EXPECT_EQ(first.indexesAdded, indexCount() - indexesBefore);
    EXPECT_TRUE(db::IndexExists(db, "XYZ", "sqidindex"));

    OptimizeSummary second;
    ASSERT_TRUE(OptimizePerformance(db, {}, silentProgress(), &second));
    // The second run checks the same number of tables but has nothing to add or reorder.
    EXPECT_EQ(second.tables, first.tables);
    EXPECT_EQ(second.indexesAdded, 0);
    EXPECT_TRUE(second.reordered.isEmpty());
    EXPECT_EQ(optimizeMessage(second),
              QStringLiteral("Optimizing is finished: %1 tables checked.\nNo index was missing.\n"
                             "Every table's records were already in Unit, ID, Suffix order.")
                  .arg(second.tables));
    // A summary with one table checked, one index added, two reordered tables and the stop flag
    // set gives the wording for a stopped run, with "index" in the singular.
    EXPECT_EQ(optimizeMessage({1, 1, {"XYZ", "Finds"}, true}),
              "Optimizing was stopped after 1 of the tables.\n1 index was added.\n"
              "Records put back into Unit, ID, Suffix order in: XYZ, Finds.");
}

TEST_F(PlotDb, DirectPlotReadsByCounterRange) {
    // Finds keeps its own RecordCounter, which is set explicitly to 5 through 9.
    ASSERT_TRUE(db.execute(
        "CREATE TABLE Finds (Unit TEXT(15), ID TEXT(15), Suffix INTEGER, X REAL, Y REAL, Z REAL, "
        "RecordCounter COUNTER)"));
    for (int i = 5; i <= 9; ++i)
        ASSERT_TRUE(
            db.execute("INSERT INTO Finds (Unit, ID, Suffix, X, Y, Z, RecordCounter) VALUES ('A', "
                       "?, 0, ?, 1, 1, ?)",
                       {QString::number(i), i, i}));
    // Deleting counter 7 leaves a gap in the range.
    ASSERT_TRUE(db.execute("DELETE FROM Finds WHERE RecordCounter = 7"));
    const PlotOutcome out = PlotTableDirectly(db, st, "finds");
    ASSERT_TRUE(out.ok);
    EXPECT_TRUE(prompts.calls().empty());
    // The subset spans the counter range 5 to 9 (first 5, count 5), although only 4 rows remain
    // and the missing 7 is marked excluded.
    EXPECT_EQ(st.subsets[0].first, 5);
    EXPECT_EQ(st.subsets[0].count, 5);
    EXPECT_EQ(st.points.recordsLoaded, 4);
    EXPECT_TRUE(st.points.excluded(7));
    // A directly plotted table gets origin Opened.
    EXPECT_EQ(st.origin, PlotOrigin::Opened);
}

TEST_F(PlotDb, RecordedSinceUsesTheDateField) {
    object("A", "1");
    shot("A", "1", 0, 1, 1);
    object("A", "2");
    shot("A", "2", 0, 2, 2);
    // A date field is added to Context so that RecordedSince has a field to filter on.
    db::FieldDef d;
    d.name = "Found On";
    d.type = db::TypeDate;
    ASSERT_TRUE(db.catalogue().addField("Context", d));
    ASSERT_TRUE(db.execute("UPDATE Context SET [Found On] = #12/10/2026# WHERE ID = ?",
                           {db::JustifyID("1", 15)}));
    ASSERT_TRUE(db.execute("UPDATE Context SET [Found On] = #11/01/2026# WHERE ID = ?",
                           {db::JustifyID("2", 15)}));
    // ThisYear cuts off at the first day of today's year; Weeks2 cuts off fourteen days before
    // today.
    const QDate today(2026, 12, 12);
    EXPECT_EQ(sinceCutoff(SincePeriod::ThisYear, today), QDate(2026, 1, 1));
    EXPECT_EQ(sinceCutoff(SincePeriod::Weeks2, today), QDate(2026, 11, 28));
    // Only object 1's date falls within a week of today, so one row is plotted, in a subset titled
    // "Last Week".
    PlotOutcome out = RecordedSince(db, st, "Context.Found On", SincePeriod::Week1, today);
    ASSERT_TRUE(out.ok) << prompts.texts().join("|").toStdString();
    EXPECT_EQ(out.rows, 1);
    EXPECT_EQ(st.subsets[0].name, "Last Week");
    WorkbookStore(db, st).ClosePlot();

    // A field that does not exist makes it fail with a message asking the user to identify the
    // variable first.
    EXPECT_FALSE(RecordedSince(db, st, "Context.Nothing", SincePeriod::Day1, today).ok);
    EXPECT_TRUE(prompts.texts().last().startsWith("You must first identify which variable"));
}

TEST_F(PlotDb, CatalogueSortsTables) {
    // workbook7 has both its tables, so it is listed as a workbook and sets lastWorkbookNumber to
    // 7.
    ASSERT_TRUE(db.execute("CREATE TABLE wbdef_workbook7 (a TEXT)"));
    ASSERT_TRUE(db.execute("CREATE TABLE wbdata_workbook7 (Unit TEXT, id TEXT)"));
    ASSERT_TRUE(db.execute("CREATE TABLE Lithics (Unit TEXT, ID TEXT, Weight REAL)"));
    ASSERT_TRUE(db.execute("CREATE TABLE Shapes (x REAL, y REAL, z REAL, suffix INTEGER)"));
    // Walls is named in the list passed to refresh; it is left out of dataTables yet still appears
    // in unitIdTables.
    ASSERT_TRUE(db.execute("CREATE TABLE Walls (Unit TEXT, ID TEXT, X REAL)"));
    ASSERT_TRUE(db.execute("CREATE TABLE Notes (Text TEXT)"));
    ASSERT_TRUE(db.execute("CREATE TABLE [$$x] (Unit TEXT, id TEXT)"));
    // Plotfile tables are listed under plotfiles, which also holds "last import" with lastImport
    // set, and neither counts as a data table.
    ASSERT_TRUE(db::CreatePlotfileTable(db, "Wrksite9", {}));
    ASSERT_TRUE(db::CreatePlotfileTable(db, "Picks", {}));
    TableListCache cat;
    const TableLists& l = cat.refresh(db, {"Walls"});
    EXPECT_EQ(l.workbooks, QStringList{"workbook7"});
    EXPECT_EQ(l.lastWorkbookNumber, 7);
    EXPECT_TRUE(l.plotfiles.contains("picks"));
    EXPECT_TRUE(l.plotfiles.contains("last import"));
    EXPECT_TRUE(l.lastImport);
    // Table names are compared in lower case.
    for (const char* t : {"xyz", "context", "lithics", "shapes"})
        EXPECT_TRUE(l.dataTables.contains(t)) << t;
    for (const char* t :
         {"walls", "notes", "sighter_units", "wrksite9", "$$x", "picks", "artifactimages"})
        EXPECT_FALSE(l.dataTables.contains(t)) << t;
    EXPECT_TRUE(l.unitIdTables.contains("walls"));
    EXPECT_TRUE(l.unitIdTables.contains("wbdata_workbook7"));
    // $$x has Unit and ID columns but is kept out of unitIdTables.
    EXPECT_FALSE(l.unitIdTables.contains("$$x"));
}

// A plot's ids are judged from the stored text as idIsNumbered judges them, other scripts
// included; the table extents of a new plot ignore a missing coordinate.
TEST_F(PlotDb, ReadIdsAndTableExtentsMatchTheStoredRows) {
    // The IDs mix digits, letters, signs, decimal points, Arabic-Indic digits and an accented
    // letter, so numbered() is checked against idIsNumbered over many forms.
    const QString ids[] = {"12", "12A", "A12", "0",  "-3",      "0.5",
                           "+4", "7.",  "١٢",  "1١", "5\u00e9", "X"};
    for (int i = 0; i < int(std::size(ids)); ++i) {
        object("U", ids[i]);
        // Shot i has X 100+i, Y 200-i and Z 5+i, so Z runs from 5.0 (i 0) to 16.0 (i 11); the
        // missing Z at i 3 lies between these and is ignored.
        shot("U", ids[i], 0, 100.0 + i, 200.0 - i, i == 3 ? QVariant() : QVariant(5.0 + i));
    }
    ASSERT_TRUE(RunQuickPlot(db, st, QuickPlot::AllPoints).ok)
        << prompts.texts().join("|").toStdString();
    const db::Rows r =
        db.fetchAll("SELECT recordCounter, ID FROM " + db::jetIdent(st.WorkbookDataTable));
    ASSERT_EQ(r.rowCount(), int(std::size(ids)));
    for (int i = 0; i < r.rowCount(); ++i) {
        const QString id = r.columns[1][i].toString();
        // IDs are read back as stored, with their padding, and each point is looked up by its
        // recordCounter.
        EXPECT_EQ(st.points.numbered(r.columns[0][i].toInt()), idIsNumbered(id))
            << id.toStdString();
    }
    const TableExtents e = ReadExtents(db, st.WorkbookDataTable);
    // The state's table extents must equal what ReadExtents computes from the same data table.
    EXPECT_EQ(st.table[Axis::X], Range(e.minX, e.maxX));
    EXPECT_EQ(st.table[Axis::Y], Range(e.minY, e.maxY));
    EXPECT_EQ(st.table[Axis::Z], Range(e.minZ, e.maxZ));
    EXPECT_EQ(st.table[Axis::Z], Range(5.0, 16.0));
}
