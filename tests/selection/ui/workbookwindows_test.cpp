// The query, plotfile and workbook windows, headless: what their buttons hand on and change.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/site.h"
#include "selection/plotcommands.h"
#include "selection/savedqueries.h"
#include "selection/ui/frmplotfileedit.h"
#include "selection/ui/querywindows.h"
#include "selection/ui/workbookwindows.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::sel;

namespace {

// Fixture with a temporary site database: XYZ holds three rows, two in unit A1 and one in B2, and
// a plain lithics table holds one row whose ID matches the second A1 row. It also creates an empty
// plotfile table named finds. Windows and plot commands share one CurrentPlotState, and a scripted
// prompter records every message and supplies scripted answers and input.
class Windows : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    db::Site site;
    db::Database& db = *(site.MainDB = std::make_unique<db::Database>());
    CurrentPlotState plot;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};

    void SetUp() override {
        ASSERT_TRUE(db.create(dir.filePath("site.mdb")));
        ASSERT_TRUE(db::CreateSiteTables(db, {}));
        for (const auto& [unit, id] :
             {std::pair{"A1", "1"}, std::pair{"A1", "2"}, std::pair{"B2", "7"}})
            ASSERT_TRUE(
                db.execute("INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES (?, ?, 0, 1, 1, 1)",
                           {unit, db::JustifyID(id, 15)}));
        // Created by plain SQL instead of the site schema, so it reaches the catalogue only
        // through the refresh below.
        ASSERT_TRUE(db.execute("CREATE TABLE lithics (Unit TEXT(15), ID TEXT(15), Code TEXT(10))"));
        ASSERT_TRUE(
            db.execute("INSERT INTO lithics VALUES ('A1', ?, 'flake')", {db::JustifyID("2", 15)}));
        ASSERT_TRUE(db::CreatePlotfileTable(db, "finds", {15, 15}));
        // Re-read so that later catalogue lookups see the tables added above.
        db.catalogue().refresh();
    }
    static int row(QListWidget* l, const QString& text) {
        // MatchFixedString compares case-insensitively, unlike the exact match in the
        // select-window test.
        const auto items = l->findItems(text, Qt::MatchFixedString);
        return items.isEmpty() ? -1 : l->row(items.first());
    }
};

}  // namespace

TEST_F(Windows, BuilderSavesAndHandsOnItsStatement) {
    // Held through a QPointer because Plot may delete or hide the window; deleting a null pointer
    // at the end does nothing.
    QPointer<frmBuildQuery> w = new frmBuildQuery(db, nullptr);
    w->chooseTable(1, "lithics");
    w->showCurrentValues("lithics.code");
    ASSERT_NE(w->currentValues(), nullptr);
    // lithics has one row, so its Code column shows a single current value.
    ASSERT_EQ(w->currentValues()->count(), 1);
    // Choosing a value there enters it as if typed.
    Q_EMIT w->currentValues()->itemActivated(w->currentValues()->item(0));
    EXPECT_EQ(w->whereBox()->toPlainText(), "WHERE ([lithics].[Code] = 'flake'");
    // Test prompts on success and returns true.
    EXPECT_TRUE(w->Test());
    EXPECT_EQ(prompts.texts(), QStringList{"Valid SQL statement"});
    w->saveAsQuery()->setChecked(true);
    w->nameBox()->setText("Flakes");
    QStringList plotted;
    QObject::connect(w.data(), &frmBuildQuery::plotRequested,
                     [&](const QString& sql, const QString& title) { plotted << sql << title; });
    // With "save as query" checked, Plot stores the statement under the typed name and emits it
    // with that name as title.
    w->Plot();
    ASSERT_EQ(plotted.size(), 2);
    EXPECT_EQ(plotted[1], "Flakes");
    const QString sql = plotted[0];
    // Looked up in lower case, so query names match case-insensitively.
    EXPECT_EQ(db.catalogue().query("flakes")->sql, sql);
    // The handed-on statement loads one record into the shared plot state.
    EXPECT_TRUE(PlotValuesPlot(db, plot, {sql, "Flakes", PlotOrigin::NewPlot}).ok);
    EXPECT_EQ(plot.points.recordsLoaded, 1);
    EXPECT_TRUE(w.isNull() || !w->isVisible());
    delete w.data();
}

TEST_F(Windows, DataSelectListsPlotsEditsAndDeletes) {
    ASSERT_TRUE(storeQuery(db, "Flakes", "SELECT *\r\nFROM lithics"));
    ASSERT_TRUE(storeQuery(db, "Cross",
                           "TRANSFORM count(*) AS n SELECT Unit FROM lithics GROUP BY "
                           "Unit PIVOT Code"));
    QPointer<frmDataSelect> w = new frmDataSelect(site, {"Features"}, nullptr);
    // The two plotfiles are finds and the last import table.
    EXPECT_EQ(w->list(frmDataSelect::Plotfiles)->count(), 2);  // finds, last import
    // Two queries are stored but only one is listed; the TRANSFORM crosstab is not.
    EXPECT_EQ(w->list(frmDataSelect::Queries)->count(), 1);
    // Plot stays disabled until an entry is chosen.
    EXPECT_FALSE(w->plotButton()->isEnabled());
    w->choose(frmDataSelect::Tables, 0);
    EXPECT_FALSE(w->editButton()->isEnabled());
    // Edit is enabled only for a query, and choosing in one list clears the selection in the
    // others.
    w->choose(frmDataSelect::Queries, 0);
    EXPECT_TRUE(w->editButton()->isEnabled());
    EXPECT_TRUE(w->list(frmDataSelect::Tables)->selectedItems().isEmpty());
    QStringList edit;
    QObject::connect(w.data(), &frmDataSelect::editQuery, [&](const QString& q) { edit << q; });
    w->Edit();
    EXPECT_EQ(edit, QStringList{"Flakes"});

    frmViewQuery v(db, "Flakes", nullptr);
    v.text()->setPlainText("SELECT * FROM lithics WHERE code = 'x'");
    // Save is disabled until the edited text has been tested.
    EXPECT_FALSE(v.saveButton()->isEnabled());
    v.Test();
    EXPECT_TRUE(v.saveButton()->isEnabled());
    v.Save();
    EXPECT_EQ(db.catalogue().query("flakes")->sql, "SELECT * FROM lithics WHERE code = 'x'");

    prompts.clear();
    // The queued OK answers the removal prompt, so the chosen query is deleted.
    prompts.pushAnswer(Answer::OK);
    w->Delete();
    EXPECT_EQ(prompts.texts(), QStringList{"Remove Query 'Flakes'?"});
    EXPECT_FALSE(db.catalogue().query("flakes"));
    w->choose(frmDataSelect::Plotfiles, row(w->list(frmDataSelect::Plotfiles), "finds"));
    QStringList plotfile;
    QObject::connect(w.data(), &frmDataSelect::plotPlotfile,
                     [&](const QString& p) { plotfile << p; });
    // For a chosen plotfile, Plot emits its name instead of a statement.
    w->Plot();
    EXPECT_EQ(plotfile, QStringList{"finds"});
    delete w.data();
}

TEST_F(Windows, PlotfileEditorAddsTypedObjectsAndDeletesTheCurrentRow) {
    auto* w = new frmPlotFileEdit(site, plot, nullptr);
    // Loading makes finds, the only plotfile table, the current one.
    w->load();
    EXPECT_EQ(w->current(), "finds");
    w->unitBox()->setText("a1");
    w->idBox()->setText("1-3");
    // The lower-case unit is upper-cased. IDs 1 to 3 are tried, the two that exist in XYZ are
    // added, and the missing one is reported.
    w->addTyped();
    EXPECT_EQ(prompts.texts(), QStringList{"A1-3 is not an existing Unit-ID."});
    EXPECT_EQ(w->recordCount()->text(), "2");
    EXPECT_EQ(w->grid()->item(1, 1)->text(), "2");
    w->grid()->setCurrentCell(1, 0);
    // Deleting the last row moves the current row up to the new last row.
    w->deleteCurrent();
    EXPECT_EQ(w->recordCount()->text(), "1");
    EXPECT_EQ(w->grid()->currentRow(), 0);  // the new last row
    w->setPlotOpen(false);
    EXPECT_TRUE(w->plotFrame()->isHidden());
    delete w;
}

TEST_F(Windows, WorkbookListAndSubsetManagerChangeTheWorkbook) {
    // Two new plots leave two subsets, A1 at index 0 and B2 at index 1.
    ASSERT_TRUE(PlotValuesPlot(db, plot,
                               {"select xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix from xyz "
                                "where xyz.Unit = 'A1'",
                                "A1", PlotOrigin::NewPlot})
                    .ok);
    ASSERT_TRUE(PlotValuesPlot(db, plot,
                               {"select xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix from xyz "
                                "where xyz.Unit = 'B2'",
                                "B2", PlotOrigin::NewPlot})
                    .ok);
    auto* m = new frmPlotOverlays(site, plot, nullptr);
    ASSERT_NE(m->checkBox(1), nullptr);
    EXPECT_EQ(m->nameLabel(1)->text(), "B2");
    int changed = 0;
    QObject::connect(m, &frmPlotOverlays::plotChanged, [&] { ++changed; });
    // A tick by hand is announced after the plot has been redrawn, with the subset.
    QStringList ticks;
    QObject::connect(m, &frmPlotOverlays::subsetTicked, [&](int index, bool on) {
        // Records how many redraws had happened when each tick arrived, to check the signal order.
        ticks << QString("%1 %2 after %3").arg(index).arg(on).arg(changed);
    });
    m->checkBox(1)->click();
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(plot.subsets[1].plotted);
    // Recolouring changes the subset colour but emits no subsetTicked.
    m->ColorUnique();
    EXPECT_EQ(plot.subsets[1].colour, 65280);
    EXPECT_EQ(ticks, QStringList{"1 0 after 1"});  // recolouring is no tick
    delete m;

    // The kept workbook is closed from the plot so the workbook list reads it back from the
    // database with its two subsets.
    ASSERT_TRUE(WorkbookStore(db, plot).KeepWorkbook("kept"));
    WorkbookStore(db, plot).ClosePlot();
    auto* w = new frmShowWorkbooks(site, plot, nullptr);
    ASSERT_EQ(w->workbookList()->count(), 1);
    w->workbookList()->setCurrentRow(0);
    EXPECT_EQ(w->subsetList()->count(), 2);
    // Rename takes the new name from the queued input.
    prompts.pushInput(QString("renamed"));
    w->Rename();
    EXPECT_EQ(w->workbookList()->item(0)->text(), "renamed");
    w->workbookList()->setCurrentRow(0);
    QStringList open;
    QObject::connect(w, &frmShowWorkbooks::plotWorkbook, [&](const QString& wb) { open << wb; });
    // Plot emits the chosen workbook's current name.
    w->Plot();
    EXPECT_EQ(open, QStringList{"renamed"});
    delete w;
}
