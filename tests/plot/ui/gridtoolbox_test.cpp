// The Grid View window driven by clicks on its cells and headings, the whole-table grid,
// and the tool box's palette and colour targets, headless.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>

#include "plot/overlayfixture.h"
#include "plot/tablesource.h"
#include "plot/ui/frmgrid.h"
#include "plot/ui/frmtoolbox.h"
#include "shell/ini.h"
#include "shell/surface.h"
#include "shell/twips.h"

namespace {

using namespace qx;
using namespace qx::plot;
using ovfixture::jid;

// scrollTo first so the cell's visual rectangle lies in the viewport; press carries the left
// button as held, release carries none.
void clickCell(QTableView* v, int row, int column) {
    const QModelIndex i = v->model()->index(row, column);
    v->scrollTo(i);
    const QPoint at = v->visualRect(i).center();
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, at, v->viewport()->mapToGlobal(at), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QCoreApplication::sendEvent(v->viewport(), &e);
    }
}

// Loads every point through a quick plot, shows it with a table-backed source, writes an ini
// listing CODE as the grid field of context and opens the grid with 0x00FF00 as its highlight
// colour.
class GridWindowTest : public ovfixture::SiteFixture {
  protected:
    void SetUp() override {
        ovfixture::SiteFixture::SetUp();
        ASSERT_TRUE(sel::RunQuickPlot(db, state, sel::QuickPlot::AllPoints).ok);
        plot = std::make_unique<frmPlot>(state);
        plot->resize(400, 300);
        source = std::make_unique<TablePlotSource>(db, state.WorkbookDataTable, 15);
        plot->controller().setDataSource(source.get());
        plot->controller().setClientSize(plot->size());
        plot->controller().showPlot();
        ini = dir.filePath("site.ini");
        qxtest::writeAll(ini, "[gridfields]\r\ncontext=CODE\r\n");
        // The grid is held by the unique_ptr from here on.
        grid.reset(frmGrid::open(db, state, ini, {"context"}, *plot, 0x00FF00));
        ASSERT_TRUE(grid);
        grid->resize(600, 400);
        grid->show();
    }
    // Whether colour c appears within a pixel of the world position in the plot's picture.
    bool near(double x, double y, Bgr c) const {
        const QImage& img = plot->controller().image();
        const QPointF d = plot->controller().viewport().toDevice(x, y);
        for (int j = -1; j <= 1; ++j)
            for (int i = -1; i <= 1; ++i) {
                const QPoint p(std::clamp(int(d.x()) + i, 0, img.width() - 1),
                               std::clamp(int(d.y()) + j, 0, img.height() - 1));
                if (img.pixel(p) == bgrToPixel(c)) return true;
            }
        return false;
    }
    // Scans column 1 for the unit and column 2 for the ID as jid formats it; -1 if no row matches.
    int rowOf(const QString& unit, int id) {
        LazyTableModel* m = grid->grid().model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (m->value(r, 1).toString() == unit && m->value(r, 2).toString() == jid(id)) return r;
        return -1;
    }
    std::unique_ptr<TablePlotSource> source;
    std::unique_ptr<frmPlot> plot;
    std::unique_ptr<frmGrid> grid;
    QString ini;
};

TEST_F(GridWindowTest, CellClicksPickOrHighlight) {
    EXPECT_EQ(grid->windowTitle(), "Grid View (6 records)");
    EXPECT_TRUE(grid->view()->isColumnHidden(0));
    // As wide as its columns, at least 5900 twips, at most the main window less 200 twips.
    const double dpi = grid->logicalDpiX();
    QWidget owner;
    owner.resize(800, 600);
    grid->widenToFit(&owner);
    EXPECT_GE(grid->width(), twipsToPixels(5900, dpi));
    EXPECT_LT(grid->width(), 800 - twipsToPixels(200, dpi));
    // A 1000 px column pushes the natural width past the cap, so the width equals the cap exactly.
    grid->view()->setColumnWidth(3, 1000);
    grid->widenToFit(&owner);
    EXPECT_EQ(grid->width(), 800 - twipsToPixels(200, dpi));
    // With no owner there is no cap and the window takes its full natural width.
    grid->widenToFit(nullptr);
    EXPECT_GT(grid->width(), 1000 + 3 * grid->view()->columnWidth(1) / 2);
    clickCell(grid->view(), rowOf("B2", 4), 2);  // the ID cell picks B2-4
    EXPECT_EQ(plot->controller().picked().record, 5);
    EXPECT_EQ(plot->controller().markedFirstShot(), 5);
    // Picking on the plot moves the grid's current row.
    plot->controller().getSquid("A1", "3", 0);
    grid->GetObjRow(plot->controller().picked().record);
    EXPECT_EQ(grid->view()->currentIndex().row(), rowOf("A1", 3));

    clickCell(grid->view(), rowOf("A1", 2), 3);  // "flake": A1-1 and both shots of A1-2
    EXPECT_TRUE(near(2, 2, 0x00FF00));
    EXPECT_TRUE(near(6, 5, 0x00FF00));
    EXPECT_FALSE(near(7, 3, 0x00FF00));
    EXPECT_TRUE(grid->button("Graph")->isEnabled());
    EXPECT_TRUE(grid->button("Remove")->isEnabled());

    QString graphed;
    qint64 total = 0;
    // The callback gets the column and value-count pairs; the counts add up to the six records.
    grid->onGraph = [&](const QString& c, const std::vector<std::pair<QVariant, qint64>>& n) {
        graphed = c;
        for (const auto& v : n) total += v.second;
    };
    grid->press("Graph");
    EXPECT_EQ(graphed, "Context.CODE");
    EXPECT_EQ(total, 6);

    // With a whole column selected Remove is off and sorting is offered.
    grid->selectColumn(1);
    EXPECT_FALSE(grid->button("Remove")->isEnabled());
    EXPECT_TRUE(grid->button("Sort Down")->isEnabled());
    grid->press("Sort Down");
    EXPECT_EQ(grid->grid().model()->value(0, 1).toString(), "B2");

    // The chosen table and field add a fifth column; on close the field list is written back to
    // the ini and the working table is dropped.
    grid->chooseField = [] {
        return std::make_optional(std::make_pair(QString("context"), QString("level")));
    };
    grid->press("Add");
    EXPECT_EQ(grid->grid().model()->columnCount(), 5);
    grid->close();
    EXPECT_EQ(iniValue(ini, "[gridfields]", "Context"), "CODE,Level");
    EXPECT_FALSE(db.catalogue().tableExists(DataGrid::tableName()));
}

TEST_F(GridWindowTest, WholeTableGrid) {
    // Loads a whole table read-only: the five rows of Context and its CODE column.
    frmGridView v(db);
    v.Tablename = "Context";
    v.LoadTable();
    EXPECT_EQ(v.view()->model()->rowCount(), 5);
    EXPECT_EQ(v.view()->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(v.model()->columnNames().contains("CODE"), true);
}

TEST(ToolBox, PaletteIsKeptAndTargetsTakeDrops) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("quarrix.ini");
    {
        frmToolBox tb(ini);
        EXPECT_EQ(tb.swatch(0)->colour(), defaultSwatches()[0]);
        tb.swatch(0)->setColour(0x123456);
        tb.swatch(27)->setColour(0xABCDEF);
        tb.close();
    }
    // Swatch 0 is saved as Color1, in decimal.
    EXPECT_EQ(iniValue(ini, "[DrawToolsColors]", "Color1"), QString::number(0x123456));
    frmToolBox again(ini);
    EXPECT_EQ(again.swatch(0)->colour(), 0x123456u);
    EXPECT_EQ(again.swatch(27)->colour(), 0xABCDEFu);
    // A swatch never changed keeps its default.
    EXPECT_EQ(again.swatch(1)->colour(), defaultSwatches()[1]);

    // A swatch dropped on "Foreground" is offered; the target keeps its colour until saved.
    Bgr offered = 0;
    QObject::connect(&again, &frmToolBox::foregroundDropped, [&](Bgr c) { offered = c; });
    again.setTargets(255, 65535, 986895);
    QMimeData mime;
    // A QColor of red 0x56, green 0x34, blue 0x12 arrives as the Bgr value 0x123456, blue in the
    // high byte.
    mime.setColorData(QColor(0x56, 0x34, 0x12));
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Straight to the target: the application passes drops only during a real drag.
    static_cast<QObject*>(again.target(0))->event(&drop);
    EXPECT_EQ(offered, 0x123456u);
    // The target keeps 65535, the foreground passed to setTargets.
    EXPECT_EQ(again.target(0)->colour(), 65535u);

    // This first mirror runs before the connection, the second after it; neither emits viewChosen.
    again.mirror(ViewPlane::Side, DrawOption::TwoShots, MouseAction::Highlight);
    int chosen = 0;
    QObject::connect(&again, &frmToolBox::viewChosen, [&](ViewPlane) { ++chosen; });
    again.mirror(ViewPlane::Front, DrawOption::Pixels, MouseAction::Pick);
    EXPECT_EQ(chosen, 0);  // mirroring triggers nothing
}

}  // namespace
