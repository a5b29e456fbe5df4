// Workbooks, the workbook clipboard and the query windows through the main window's menus.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QListWidget>

#include "app/programfixture.h"
#include "plot/ui/frmgrid.h"
#include "plot/ui/frmplot.h"
#include "selection/ui/frmplotfileedit.h"
#include "selection/ui/querywindows.h"
#include "selection/ui/workbookwindows.h"

using namespace qx;

namespace {

class WorkbooksFlow : public ProgramFixture {};

}  // namespace

TEST_F(WorkbooksFlow, SaveCopyPasteAndReopenThroughTheMenus) {
    main->startUp(summary.databasePath);
    ASSERT_TRUE(session->site().isOpen()) << prompts.texts().join("|").toStdString();
    db::Database& db = *session->site().MainDB;

    // The demo's saved query, plotted from "Select Data".
    main->action("Plot|Plotfile, Query, or Overlay")->trigger();
    auto* select = main->findChild<sel::frmDataSelect*>();
    ASSERT_NE(select, nullptr);
    auto* queries = select->list(sel::frmDataSelect::Queries);
    ASSERT_EQ(queries->count(), 1);
    select->choose(sel::frmDataSelect::Queries, 0);
    select->Plot();
    ASSERT_NE(session->plotWindow(), nullptr) << prompts.texts().join("|").toStdString();
    const qint64 bones =
        db.scalar(
              "SELECT count(*) FROM XYZ INNER JOIN Context ON XYZ.Unit = Context.Unit AND "
              "XYZ.ID = Context.ID WHERE Context.CODE = 'BONE'")
            .toLongLong();
    EXPECT_EQ(session->plot().points.recordsLoaded, bones);
    ASSERT_EQ(session->plot().subsets.size(), 1u);
    EXPECT_EQ(session->plot().subsets[0].name, "Bones");

    // Kept under a name the user gives.
    prompts.pushInput(QString("Bone finds"));
    main->action("File|Save Current Plot as Workbook")->trigger();
    EXPECT_EQ(session->plot().WorkbookName, "bone finds");
    EXPECT_TRUE(db.catalogue().tableExists("WBdata_bone finds"));

    // The whole view to the clipboard, pasted back as a second subset of the same objects.
    prompts.clear();
    main->action("Edit|Copy Current Plot Data to WorkBook Clipboard")->trigger();
    ASSERT_EQ(prompts.texts().size(), 1);
    EXPECT_TRUE(prompts.texts()[0].endsWith(" records sent to clipboard"))
        << prompts.texts()[0].toStdString();
    main->action("Edit|Paste WorkBook Data")->trigger();
    ASSERT_EQ(session->plot().subsets.size(), 2u);
    EXPECT_LE(session->plot().subsets[1].count, session->plot().subsets[0].count);
    EXPECT_GT(session->plot().subsets[1].count, 0);

    // Closed, then opened again from the workbook list.
    ASSERT_TRUE(session->closePlot());
    main->action("File|Open Workbook")->trigger();
    auto* list = main->findChild<sel::frmShowWorkbooks*>();
    ASSERT_NE(list, nullptr) << prompts.texts().join("|").toStdString();
    const auto items = list->workbookList()->findItems("bone finds", Qt::MatchFixedString);
    ASSERT_EQ(items.size(), 1);
    list->workbookList()->setCurrentItem(items[0]);
    list->Plot();
    ASSERT_NE(session->plotWindow(), nullptr) << prompts.texts().join("|").toStdString();
    EXPECT_EQ(session->plot().WorkbookName, "bone finds");
    EXPECT_EQ(session->plot().subsets.size(), 2u);

    // The subset manager's "Grid View": the grid over that subset's shots only; the plot's
    // "Grid Form" then takes its place with every shot.
    main->action("View|Subset Manager")->setChecked(true);
    auto* manager = main->findChild<sel::frmPlotOverlays*>();
    ASSERT_NE(manager, nullptr);
    const Subset second = session->plot().subsets[1];
    Q_EMIT manager->gridRequested(1);
    QPointer<plot::frmGrid> grid = main->findChild<plot::frmGrid*>("frmGrid");
    ASSERT_TRUE(grid) << prompts.texts().join("|").toStdString();
    plot::LazyTableModel* rows = grid->grid().model();
    const QString table = "[" + session->plot().WorkbookDataTable + "]";
    ASSERT_EQ(rows->rowCount(),
              db.scalar("SELECT count(*) FROM " + table + " WHERE [Subset Number] = ?",
                        {int(second.number)})
                  .toLongLong());
    ASSERT_GT(rows->rowCount(), 0);
    for (int r = 0; r < rows->rowCount(); ++r) {
        ASSERT_GE(rows->recordAt(r), second.first) << r;
        ASSERT_LE(rows->recordAt(r), second.last()) << r;
    }
    Q_EMIT manager->gridRequested(1);  // the same subset again: the same window
    EXPECT_EQ(main->findChildren<plot::frmGrid*>("frmGrid").size(), 1);
    main->action("View|Grid Form")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(grid.isNull() || !grid->isVisible());
    const QPointer<plot::frmGrid> subsetGrid = grid;
    grid = nullptr;
    for (plot::frmGrid* g : main->findChildren<plot::frmGrid*>("frmGrid"))
        if (g != subsetGrid) grid = g;
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->grid().model()->rowCount(),
              db.scalar("SELECT count(*) FROM " + table).toLongLong());

    // The plotfile editor and the query builder open on the site.
    main->action("Edit|Edit PlotFiles")->trigger();
    ASSERT_NE(main->findChild<sel::frmPlotFileEdit*>(), nullptr);
    main->action("Plot|Build Query (SQL)")->trigger();
    ASSERT_NE(main->findChild<sel::frmBuildQuery*>(), nullptr);
}
