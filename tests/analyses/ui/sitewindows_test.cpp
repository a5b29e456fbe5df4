// The analyses windows that read a site, headless: "Prepare Analysis Table", the calculated
// values and the surface window, each through its check boxes and buttons on a small site.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include "analyses/ui/calculatewindow.h"
#include "analyses/ui/spatialwindow.h"
#include "analyses/ui/surfacewindow.h"
#include "database/auxtables.h"
#include "database/catalogue.h"
#include "database/coretables.h"
#include "database/site.h"
#include "database/transaction.h"
#include "selection/plotcommands.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::analyses;

namespace {

// A site with Context levels and both analysis tables; its settings file sets the grid.
class AnalysisSite : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    db::Site site;
    db::Database& db = *(site.MainDB = std::make_unique<db::Database>());
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};

    void SetUp() override {
        ASSERT_TRUE(db.create(dir.filePath(QStringLiteral("site.mdb"))));
        ASSERT_TRUE(db::CreateSiteTables(db, site.keys, false));
        ASSERT_TRUE(db.catalogue().addField(QStringLiteral("Context"),
                                            db::FieldDef::text(QStringLiteral("LEVEL"), 10)));
        for (const char* t : {"lithics", "lithic Inventory"})
            ASSERT_TRUE(db.execute(QStringLiteral("CREATE TABLE [%1] (Unit TEXT(15), ID TEXT(15), "
                                                  "Alteration TEXT(12), Dataclass TEXT(12))")
                                       .arg(QLatin1String(t))));
        site.paths.DatabaseINIFile = dir.filePath(QStringLiteral("site.ini"));
    }
    void writeIni(const QByteArray& text) {
        QFile f(site.paths.DatabaseINIFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    // One object of one shot; `table` "" puts it in neither analysis table.
    void object(const QString& unit, int id, const QString& level, double x, double y, double z,
                const char* table = "", const QString& alteration = {},
                const QString& dataclass = {}) {
        const QString sid = QString::number(id);
        ASSERT_TRUE(
            db.execute(QStringLiteral("INSERT INTO Context (Unit, ID, [LEVEL]) VALUES (?, ?, ?)"),
                       {unit, db::JustifyID(sid, site.keys.IDWidth), level}));
        ASSERT_TRUE(db.execute(
            QStringLiteral("INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES (?, ?, 0, ?, ?, ?)"),
            {unit, db::JustifyID(sid, site.keys.IDWidth), x, y, z}));
        if (*table) {
            ASSERT_TRUE(db.execute(
                QStringLiteral("INSERT INTO [%1] VALUES (?, ?, ?, ?)").arg(QLatin1String(table)),
                {unit, sid, alteration, dataclass}));
        }
    }
    // The scratch table of the spatial analysis as "ID x y radius" lines, by cell.
    QStringList spatialRows() {
        QStringList rows;
        db::Statement st = db.prepare(QStringLiteral(
            "SELECT Unit, trim(ID), X, Y, Z, Suffix FROM \"$$SpatialAnalysis$$\" ORDER BY X, Y"));
        while (st.next())
            rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                        .arg(st.textValue(0), st.textValue(1))
                        .arg(st.doubleValue(2))
                        .arg(st.doubleValue(3))
                        .arg(st.doubleValue(4))
                        .arg(st.intValue(5));
        return rows;
    }
};

// A grid of two full squares over X 0..2, Y 0..1: cell 1 holds eleven objects (one exactly
// on its upper X bound, so a "<" bound would move it to cell 2), four of them burned; cell
// 2 eleven burned objects of "lithic Inventory"; one object lies beyond the grid and one of
// another level sits in cell 2.
TEST_F(AnalysisSite, SpatialAnalysisBinsThePickedLevelsAndPlotsTheCells) {
    writeIni("[Spatial Analysis]\r\nMinX=0\r\nMinY=0\r\nMaxX=2\r\nMaxY=1\r\n");
    db::Transaction tx(db);  // one write of the file instead of one per row
    for (int i = 1; i <= 11; ++i)
        object(QStringLiteral("A1"), i, i == 2 ? QStringLiteral("3b") : QStringLiteral("3"),
               i == 1 ? 1.0 : 0.5, 0.5, i == 5 ? 1.25 : 1.0, "lithics",
               i <= 4 ? QStringLiteral("Burned") : QStringLiteral("unburned"));
    for (int i = 12; i <= 22; ++i)
        object(QStringLiteral("A1"), i, QStringLiteral("3"), 1.5, 0.5, i == 22 ? 2.0 : 1.5,
               "lithic Inventory", QStringLiteral("burned"));
    object(QStringLiteral("A1"), 23, QStringLiteral("3"), 2.5, 0.5, 9.0, "lithics",
           QStringLiteral("burned"));
    object(QStringLiteral("B1"), 1, QStringLiteral("4"), 1.5, 0.5, 7.0, "lithics",
           QStringLiteral("unburned"));
    object(QStringLiteral("B1"), 2, QStringLiteral("none"), 1.5, 0.5, 8.0);
    ASSERT_TRUE(tx.commit());

    frmSpatialAnalysis w(site);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Prepare Analysis Table"));
    QListWidget* levels = w.levels();
    ASSERT_EQ(levels->count(), 3);  // "none" is not offered; "3b" and "3" are two levels
    EXPECT_EQ(levels->item(0)->text(), QStringLiteral("3"));
    EXPECT_EQ(levels->item(1)->text(), QStringLiteral("3b"));
    EXPECT_EQ(levels->item(2)->text(), QStringLiteral("4"));
    QStringList titles;
    w.plotTable = [&titles](const QString& t) { titles << t; };

    auto* burned = w.findChild<QCheckBox*>(QStringLiteral("Percent Burned"));
    ASSERT_NE(burned, nullptr);
    burned->click();
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Select Level for analysis")});
    EXPECT_TRUE(titles.isEmpty());

    levels->item(0)->setSelected(true);
    levels->item(1)->setSelected(true);
    w.show();
    burned->click();
    ASSERT_EQ(titles, QStringList{QStringLiteral("Spatial-Level 3, 3b: Burned")});
    EXPECT_FALSE(w.isVisible());  // hidden while the bubble map is drawn
    EXPECT_EQ(w.outsideText(), QStringLiteral("1 shots outside the grid"));
    // Cell 1: 4 of 11 burned, the smallest value (radius 0); cell 2: 11 of 11, radius 0.5.
    EXPECT_EQ(spatialRows(), (QStringList{QStringLiteral("Spatl 1 0.5 0.5 0 0"),
                                          QStringLiteral("Spatl 2 1.5 0.5 0.5 0")}));
    // The last cell's centre and value are shown.
    QStringList shown;
    for (QLabel* l : w.findChildren<QLabel*>()) shown << l->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("1.5")));
    EXPECT_TRUE(shown.contains(QStringLiteral("0.5")));
    EXPECT_TRUE(shown.contains(QStringLiteral("1")));

    // "Highest Z" takes every shot of the levels, those in no analysis table too. The
    // "Quarter Square" cells are 0.5 wide (4 x 2): X 0.5 -> cell 1, 1.0 -> 3, 1.5 -> 5.
    for (QRadioButton* r : w.findChildren<QRadioButton*>())
        if (r->text() == u"Quarter Square") r->setChecked(true);
    EXPECT_EQ(w.halfCell(), 0.25);
    levels->item(1)->setSelected(false);  // A1-2 (level 3b) no longer counts
    auto* highest = w.findChild<QCheckBox*>(QStringLiteral("Highest Z"));
    ASSERT_NE(highest, nullptr);
    highest->click();
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[1], QStringLiteral("Spatial-Level 3: HighestZ"));
    // Highest Z 1.25, 1 and 2: radii (z - 1) / (2 - 1) x 0.25.
    EXPECT_EQ(spatialRows(), (QStringList{QStringLiteral("Spatl 1 0.25 0.25 0.0625 0"),
                                          QStringLiteral("Spatl 3 0.75 0.25 0 0"),
                                          QStringLiteral("Spatl 5 1.25 0.25 0.25 0")}));
    shown.clear();
    for (QLabel* l : w.findChildren<QLabel*>()) shown << l->text();
    EXPECT_TRUE(shown.contains(QStringLiteral("1.25")));
    EXPECT_TRUE(shown.contains(QStringLiteral("2")));
}

// Two subsets of a plot: A1 (two of three burned; two blanks to one core) and B1 (one
// unburned flake and an object in neither table, so no core: "n/a", not 0 or infinity).
TEST_F(AnalysisSite, CalculatedValuesFillTheGridChartARowAndCopyIt) {
    object(QStringLiteral("A1"), 1, QStringLiteral("3"), 1, 1, 1, "lithics",
           QStringLiteral("Burned"), QStringLiteral("compflake"));
    object(QStringLiteral("A1"), 2, QStringLiteral("3"), 1, 1, 1, "lithic Inventory",
           QStringLiteral("burned"), QStringLiteral("Core"));
    object(QStringLiteral("A1"), 3, QStringLiteral("3"), 1, 1, 1, "lithics",
           QStringLiteral("unburned"), QStringLiteral("proxflake"));
    object(QStringLiteral("B1"), 1, QStringLiteral("3"), 1, 1, 1, "lithics",
           QStringLiteral("unburned"), QStringLiteral("compflake"));
    object(QStringLiteral("B1"), 2, QStringLiteral("3"), 1, 1, 1);
    db.catalogue().refresh();
    CurrentPlotState plot;
    for (const char* unit : {"A1", "B1"})
        ASSERT_TRUE(
            sel::PlotValuesPlot(
                db, plot,
                {QStringLiteral("SELECT Unit, ID, X, Y, Z, Suffix FROM XYZ WHERE Unit = '%1'")
                     .arg(QLatin1String(unit)),
                 QString::fromLatin1(unit)})
                .ok);
    ASSERT_EQ(plot.subsets.size(), 2u);

    frmCalculate w(site, plot);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Calulate Analytical Values"));
    QString charted;
    std::vector<ChartBar> bars;
    w.showChart = [&](const QString& caption, std::vector<ChartBar> b) {
        charted = caption;
        bars = std::move(b);
    };
    w.findChild<QCheckBox*>(QStringLiteral("Percent Burned"))->setChecked(true);
    w.findChild<QCheckBox*>(QStringLiteral("Blank to Core Ratio"))->setChecked(true);
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join(u'|').toStdString();
    const QString grid = QStringLiteral(
        "*\tA1\tB1\r\n"
        "Burned\t.666666666666667\t0\r\n"
        "blnk2core\t2\tn/a\r\n");
    EXPECT_EQ(w.gridText(), grid);
    ASSERT_EQ(w.table()->rowCount(), 3);
    EXPECT_EQ(w.table()->item(2, 2)->text(), QStringLiteral("n/a"));

    // A row heading charts the row without its "n/a" cells; the corner copies the grid.
    Q_EMIT w.table()->cellClicked(2, 0);
    EXPECT_EQ(charted, QStringLiteral("Breakdown of blnk2core"));
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0].label, QStringLiteral("A1"));
    EXPECT_EQ(bars[0].value, 2.0);
    Q_EMIT w.table()->cellClicked(0, 0);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), grid);

    // "All Points" adds a column over every loaded record; "On-screen points only" leaves
    // out the records not drawn (here B1's): .5 of all four, 2 of 3 on screen.
    QRadioButton* allPoints = nullptr;
    QRadioButton* onScreen = nullptr;
    for (QRadioButton* r : w.findChildren<QRadioButton*>()) {
        if (r->text() == u"On-screen points only") onScreen = r;
        if (r->text() == u"All Points" && !allPoints) allPoints = r;  // the groups' box first
    }
    ASSERT_TRUE(allPoints && onScreen);
    allPoints->setChecked(true);
    ASSERT_TRUE(w.run(QStringLiteral("Percent Burned")));
    EXPECT_EQ(w.grid().cell(0, 3), QStringLiteral("All Points"));
    EXPECT_EQ(w.grid().cell(1, 3), QStringLiteral(".5"));
    for (std::int32_t rc = plot.subsets[0].first; rc <= plot.subsets[0].last(); ++rc)
        plot.points.set(rc, PointSet::OnScreen, true);
    onScreen->setChecked(true);
    ASSERT_TRUE(w.run(QStringLiteral("Percent Burned")));
    EXPECT_EQ(w.grid().cell(1, 3), QStringLiteral(".666666666666667"));

    for (QPushButton* b : w.findChildren<QPushButton*>())
        if (b->text() == u"Clear") b->click();
    EXPECT_EQ(w.table()->rowCount(), 2);
    EXPECT_EQ(w.gridText(), QStringLiteral("*\t\r\n\t\r\n"));
}

// Three on-screen shots in cell (1, 1) of a 0.5 grid over 10..12 x 20..21 and one off
// screen; the last record lies in the far cell.
TEST(SurfaceWindow, StartWritesTheTopOrBottomOfEachCellAndCloses) {
    ScriptedPrompter prompts;
    PrompterGuard guard(&prompts);
    CurrentPlotState plot;
    const double shots[][4] = {
        {10.2, 20.1, 99.0, 1}, {10.4, 20.3, 99.5, 1}, {10.3, 20.2, 50.0, 0}, {11.9, 20.9, 7, 1}};
    plot.points.redim(4);
    for (int i = 0; i < 4; ++i) {
        plot.points.setRow(i + 1, shots[i][0], shots[i][1], shots[i][2], 0, 0, true);
        plot.points.set(i + 1, PointSet::OnScreen, shots[i][3] != 0);
    }
    plot.table[Axis::X] = Range(10.2, 11.9);
    plot.table[Axis::Y] = Range(20.1, 20.9);
    plot.table[Axis::Z] = Range(7, 99.5);

    frmSurface w(plot);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Create Surfaces"));
    EXPECT_EQ(w.xSpacing()->text(), QStringLiteral(".5"));
    EXPECT_FALSE(w.bottom()->isChecked());
    QStringList written;
    w.writeFile = [&written](const QString& path, const std::vector<SurfacePoint>& cells,
                             QString*) {
        written << path;
        for (const SurfacePoint& c : cells)
            written << QStringLiteral("%1 %2 %3").arg(c.x).arg(c.y).arg(c.z);
        return true;
    };
    auto* start = w.findChild<QPushButton*>();
    ASSERT_NE(start, nullptr);
    w.show();
    start->click();
    EXPECT_EQ(prompts.texts(), QStringList{QStringLiteral("Supply a filename first.")});
    EXPECT_TRUE(w.isVisible());

    // A double click in the file box asks for the file.
    prompts.pushPath(QStringLiteral("/tmp/top.dat"));
    QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w.file(), &dbl);
    EXPECT_EQ(w.file()->text(), QStringLiteral("/tmp/top.dat"));

    w.ySpacing()->setText(QStringLiteral("0 m"));
    prompts.clear();
    start->click();
    EXPECT_EQ(prompts.texts(),
              QStringList{QStringLiteral("The spacings must be positive numbers.")});
    EXPECT_TRUE(written.isEmpty());

    // Neither option chosen: the top. Spacings are the boxes' leading numbers.
    w.ySpacing()->setText(QStringLiteral(".5 m"));
    start->click();
    EXPECT_EQ(written,
              (QStringList{QStringLiteral("/tmp/top.dat"), QStringLiteral("10.4 20.3 99.5"),
                           QStringLiteral("11.9 20.9 7")}));
    EXPECT_FALSE(w.isVisible());

    written.clear();
    w.bottom()->setChecked(true);
    EXPECT_TRUE(w.start());
    EXPECT_EQ(written, (QStringList{QStringLiteral("/tmp/top.dat"), QStringLiteral("10.2 20.1 99"),
                                    QStringLiteral("11.9 20.9 7")}));
}

}  // namespace
