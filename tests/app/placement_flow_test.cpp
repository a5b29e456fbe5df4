// Every window the program opens on a 1366 x 768 screen lies fully on it, whether it is
// new (centred on the main window) or was last left partly off the screen.

#include <QApplication>
#include <QDockWidget>
#include <QTreeWidget>

#include "plot/ui/legenddock.h"
#include "programfixture.h"
#include "shell/formposition.h"
#include "shell/twips.h"
#include "shell/ui/placement.h"

namespace {

using namespace qx;

class PlacementFlow : public ProgramFixture {
  protected:
    void SetUp() override {
        ProgramFixture::SetUp();
        formPositions().clear();
        placer = std::make_unique<WindowPlacer>(main.get());
        placer->setScreenArea(kScreen);
        qApp->installEventFilter(placer.get());
    }
    void TearDown() override {
        qApp->removeEventFilter(placer.get());
        ProgramFixture::TearDown();
        formPositions().clear();
    }
    static constexpr QRect kScreen{0, 0, 1366, 768};
    std::unique_ptr<WindowPlacer> placer;
};

TEST_F(PlacementFlow, EveryWindowOpensOnTheScreen) {
    main->startUp(summary.databasePath);
    main->setGeometry(0, 30, 1366, 700);
    // The New Plot window was last left beyond the right edge and below the bottom.
    const double dpi = main->logicalDpiX();
    formPositions().record("frmSelect", pixelsToTwips(1300, dpi), pixelsToTwips(700, dpi),
                           pixelsToTwips(500, dpi), pixelsToTwips(400, dpi), WindowShape::Normal);
    main->action("Plot|All Points")->trigger();
    ASSERT_TRUE(session->plotWindow());
    for (const char* item :
         {"Plot|New Plot", "Edit|Show Edit Form", "Edit|Edit Refits", "View|Legend"}) {
        QAction* a = main->action(item);
        ASSERT_TRUE(a) << item;
        a->trigger();
    }
    main->action("View|Subset Manager")->setChecked(true);
    QStringList seen;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w == main.get()) continue;
        seen << QString::fromLatin1(w->metaObject()->className());
        QRect frame = w->frameGeometry();
        frame.setTop(frame.top() - 28);  // the title bar a window manager adds
        EXPECT_TRUE(kScreen.contains(frame))
            << seen.last().toStdString() << " at " << frame.x() << "," << frame.y() << " "
            << frame.width() << "x" << frame.height();
    }
    for (const char* name : {"qx::sel::frmSelect", "qx::rec::frmEdit", "qx::sel::frmPlotOverlays",
                             "qx::plot::frmRefitEdit"})
        EXPECT_TRUE(seen.contains(name)) << name << " in " << seen.join(",").toStdString();
    // The legend sits beside the plot and lists the plot's subset with its points.
    auto* legend = main->findChild<plot::LegendDock*>();
    ASSERT_TRUE(legend);
    EXPECT_TRUE(legend->isVisible());
    QTreeWidgetItem* subset = legend->item(plot::LegendGroup::Subset, 0);
    ASSERT_TRUE(subset);
    const auto drawn = session->plotWindow()->controller().counters().pointsOnScreen;
    EXPECT_GT(drawn, 0);
    EXPECT_EQ(subset->text(1).toLongLong(), drawn);
    // Unticked there, the subset is no longer drawn, as from the subset manager.
    subset->setCheckState(0, Qt::Unchecked);
    EXPECT_FALSE(session->plot().subsets[0].plotted);
    EXPECT_EQ(session->plotWindow()->controller().counters().pointsOnScreen, 0);
    EXPECT_EQ(legend->item(plot::LegendGroup::Subset, 0)->text(1), "0");
}

}  // namespace
