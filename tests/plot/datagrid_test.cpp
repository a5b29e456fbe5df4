// The data grid over a workbook plot: its columns from "[gridfields]", picking and
// highlighting from cells, sorting, value counts, the columns remembered per table, and
// reads that fail.

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

#include <sqlite3.h>

#include "plot/datagrid.h"
#include "plot/overlayfixture.h"
#include "plot/tablesource.h"
#include "shell/ini.h"

namespace {

using namespace qx;
using namespace qx::plot;
using ovfixture::jid;

class GridTest : public ovfixture::SiteFixture {
  protected:
    void SetUp() override {
        ovfixture::SiteFixture::SetUp();
        // A second table with a field of the same name, under a name that needs quoting.
        ASSERT_TRUE(
            db.catalogue().addField("tray-box contents", qxtest::fd("Level", db::TypeText, 4)))
            << db.lastError().description.toStdString();
        exec(
            "INSERT INTO [tray-box contents](TrayID, BoxID, Unit, ID, Level) "
            "VALUES('T1', 1, 'A1', ?, 'T9')",
            {jid(3)});
        plotAll();
        ini = dir.filePath("site.ini");
    }
    std::unique_ptr<DataGrid> openGrid(const QString& entries = {}) {
        if (!entries.isEmpty()) qxtest::writeAll(ini, ("[gridfields]\r\n" + entries).toUtf8());
        auto g =
            std::make_unique<DataGrid>(db, state, ini, QStringList{"context", "tray-box contents"});
        EXPECT_EQ(g->open(), DataGrid::Opened::Ok);
        return g;
    }
    int rowOf(DataGrid& g, const QString& unit, int id) {
        for (int r = 0; r < g.model()->rowCount(); ++r)
            if (g.model()->value(r, 1).toString() == unit &&
                g.model()->value(r, 2).toString() == jid(id))
                return r;
        return -1;
    }
    QString ini;
};

TEST_F(GridTest, ColumnsComeFromTheSettingsPerTable) {
    auto keysOnly = openGrid("context=Unit, ID ,suffix\r\n");
    EXPECT_EQ(keysOnly->model()->columnNames(), (QStringList{"recordCounter", "Unit", "ID"}));
    EXPECT_EQ(keysOnly->caption(), "Grid View (6 records)");
    keysOnly.reset();

    auto g = openGrid("Context=level,CODE,NoSuchField\r\ntray-box contents=Level\r\n");
    EXPECT_EQ(g->model()->columnNames(),
              (QStringList{"recordCounter", "Unit", "ID", "Context.Level", "Context.CODE",
                           "tray-box contents.Level"}));
    const int r = rowOf(*g, "A1", 3);
    EXPECT_EQ(g->model()->value(r, 3).toString(), "L2");
    EXPECT_EQ(g->model()->value(r, 5).toString(), "T9");
    EXPECT_TRUE(g->model()->value(rowOf(*g, "A1", 1), 5).isNull());
}

TEST_F(GridTest, ValueClickHighlightsEveryShotSharingIt) {
    auto g = openGrid("context=CODE\r\n");
    const Bgr highlight = 0x00FF00;
    QStringList captions;
    ctl->onCaption = [&captions](const QString& t) { captions << t; };
    // "Flake" and "flake": three shots of two objects (A1-2 has two).
    EXPECT_EQ(g->click(*ctl, rowOf(*g, "A1", 1), 3, highlight), 3);
    ASSERT_GE(captions.size(), 2);
    EXPECT_EQ(captions.first(), "Searching Database ....");
    EXPECT_TRUE(captions.last().startsWith("Highlighting where ")) << captions.last().toStdString();
    EXPECT_TRUE(near(2, 2, highlight));
    EXPECT_TRUE(near(5, 5, highlight));
    EXPECT_TRUE(near(6, 5, highlight));
    EXPECT_FALSE(near(8, 8, highlight));
    EXPECT_EQ(state.points.colour(2), 65535u);  // memory keeps the plot's colours
    EXPECT_TRUE(state.points.selected(3));
    EXPECT_FALSE(state.points.selected(4));

    EXPECT_EQ(g->click(*ctl, rowOf(*g, "B2", 4), 3, highlight), 1);  // o'neil
    EXPECT_FALSE(state.points.selected(3));
    prompts.clear();
    EXPECT_EQ(g->click(*ctl, rowOf(*g, "B2", 5), 3, highlight), 0);
    EXPECT_EQ(prompts.texts(), QStringList{"Can't search on NULL value"});
}

TEST_F(GridTest, UnitOrIdClickPicksTheObjectWithoutComingBack) {
    auto g = openGrid();
    TablePlotSource source(db, state.WorkbookDataTable, 15);
    ctl->setDataSource(&source);
    int askedRow = 0;
    ctl->onDisplayed = [&](const PickedObject& p) { askedRow = g->rowForPick(p.record); };
    const int r = rowOf(*g, "A1", 3);
    g->click(*ctl, r, 2, 255);
    EXPECT_EQ(ctl->picked().record, 4);
    EXPECT_EQ(ctl->markedFirstShot(), 4);
    EXPECT_EQ(askedRow, -1);  // the grid moved the pick: it is not moved back
    EXPECT_EQ(g->rowForPick(4), r);
    EXPECT_EQ(g->rowForPick(99), -1);
}

TEST_F(GridTest, SortsAndCounts) {
    auto g = openGrid("context=CODE\r\n");
    EXPECT_EQ(g->model()->pagesRead(), 0);  // nothing read until shown
    g->sort(3, true);
    EXPECT_EQ(g->model()->value(0, 3).toString(), "o'neil");
    EXPECT_EQ(g->model()->pagesRead(), 1);
    g->sort(2, true);  // ID: "Unit DESC, ID"
    EXPECT_EQ(g->model()->value(0, 1).toString(), "B2");
    EXPECT_EQ(g->model()->value(0, 2).toString(), jid(4));
    EXPECT_EQ(g->rowForPick(5), 0);  // the record counter index follows the order

    QStringList counts;
    for (const auto& [v, n] : g->counts(3))
        counts << (v.isNull() ? QString("null") : v.toString()) + "=" + QString::number(n);
    EXPECT_EQ(counts, (QStringList{"null=1", "blade=1", "Flake=3", "o'neil=1"}));
}

// The default order is Unit, ID whatever the order of the plot table's rows.
TEST_F(GridTest, DefaultOrderIsUnitAndIdWhateverTheStoredOrder) {
    const QString t = "[" + state.WorkbookDataTable + "]";
    const db::Rows first =
        db.fetchAll("SELECT TOP 1 Unit, ID, recordCounter FROM " + t + " ORDER BY Unit, ID");
    ASSERT_EQ(first.rowCount(), 1);
    // The first object's row moves to the end, with the highest record counter.
    for (const QString& sql : {"SELECT * INTO [moved] FROM " + t + " WHERE recordCounter = ?",
                               "DELETE FROM " + t + " WHERE recordCounter = ?"})
        ASSERT_TRUE(db.execute(sql, {first.columns[2][0]})) << sql.toStdString();
    ASSERT_TRUE(db.execute("UPDATE [moved] SET recordCounter = 1000"));
    ASSERT_TRUE(db.execute("INSERT INTO " + t + " SELECT * FROM [moved]"))
        << db.lastError().description.toStdString();
    auto g = openGrid();
    QStringList keys;
    for (int r = 0; r < g->model()->rowCount(); ++r)
        keys << g->model()->value(r, 1).toString().toLower() + "|" +
                    g->model()->value(r, 2).toString();
    QStringList sorted = keys;
    std::stable_sort(sorted.begin(), sorted.end());
    EXPECT_EQ(keys, sorted);
    EXPECT_EQ(keys.value(0).section('|', 1), first.columns[1][0].toString());
}

TEST_F(GridTest, AddedAndRemovedColumnsAreRemembered) {
    const auto siteBytes = [this] { return qxtest::readAll(db.path()); };
    const QByteArray site = siteBytes();
    auto g = openGrid("context=CODE\r\n");
    EXPECT_FALSE(g->add("context", "code"));
    EXPECT_FALSE(g->add("Context", "unit"));
    EXPECT_EQ(prompts.texts(),
              (QStringList{"code already displayed in Grid.", "unit already displayed in Grid."}));
    ASSERT_TRUE(g->add("TRAY-BOX CONTENTS", "level"));
    EXPECT_FALSE(g->remove(1));
    EXPECT_EQ(prompts.texts().last(), "Unit and ID cannot be removed from GridView");
    ASSERT_TRUE(g->remove(3));  // Context.CODE: Context has no column left
    EXPECT_EQ(g->model()->columnNames().size(), 4);
    g->close();
    EXPECT_FALSE(db.catalogue().tableExists(DataGrid::tableName()));
    EXPECT_TRUE(siteBytes() == site);  // the grid is a view: the site file is not written
    EXPECT_EQ(iniValue(ini, "[gridfields]", "context"), "");
    EXPECT_EQ(iniValue(ini, "[gridfields]", "tray-box contents"), "Level");

    auto again = openGrid();
    EXPECT_EQ(again->model()->columnNames(),
              (QStringList{"recordCounter", "Unit", "ID", "tray-box contents.Level"}));
}

// A read the engine cannot finish is said, never shown as a grid with fewer rows.
TEST_F(GridTest, FailedReadsAreSaidAndNoRowsGoMissing) {
    auto g = openGrid("context=CODE\r\n");
    LazyTableModel& m = *g->model();
    const QString firstUnit = m.value(0, 1).toString();
    QStringList pageErrors;
    QObject::connect(&m, &LazyTableModel::pageReadFailed,
                     [&](const QString& e) { pageErrors << e; });
    // The next statement the engine runs is interrupted, as a lock or a damaged page would
    // end it; later ones run.
    bool armed = false;
    sqlite3_progress_handler(
        db.handle(), 1,
        [](void* a) { return std::exchange(*static_cast<bool*>(a), false) ? 1 : 0; }, &armed);

    prompts.clear();
    armed = true;
    EXPECT_FALSE(g->sort(2, false));  // Unit, ID: the one scan of the order
    const QString error = db.lastError().description;
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(prompts.texts(), QStringList{error});
    EXPECT_EQ(m.rowCount(), 6);  // every row, in the order it had
    EXPECT_EQ(m.value(0, 1).toString(), firstUnit);

    // A page that cannot be read shows empty cells, is said once and read again when shown.
    ASSERT_TRUE(g->sort(3, true));
    armed = true;
    EXPECT_TRUE(m.value(0, 1).isNull());
    EXPECT_EQ(m.pageError(), db.lastError().description);
    EXPECT_EQ(m.value(0, 3).toString(), "o'neil");
    EXPECT_EQ(pageErrors.size(), 1);
    sqlite3_progress_handler(db.handle(), 0, nullptr, nullptr);
}

TEST_F(GridTest, OnlyWorkbookPlotsHaveAGrid) {
    state.WorkbookDataTable = "XYZ";
    DataGrid g(db, state, ini, {"context"});
    EXPECT_EQ(g.open(), DataGrid::Opened::NotWorkbook);
    EXPECT_EQ(prompts.texts(), QStringList{"Cannot produce grid on this kind of plot."});
    CurrentPlotState none;
    DataGrid empty(db, none, ini, {"context"});
    EXPECT_EQ(empty.open(), DataGrid::Opened::NoPlot);
    EXPECT_EQ(prompts.texts().last(), "Must load Plotfile first.");
}

}  // namespace
