// The Refits window driven through its operations, its check boxes and a dropped colour.

#include <QCheckBox>
#include <QLayout>

#include "plot/overlayfixture.h"
#include "plot/ui/frmrefits.h"
#include "shell/surface.h"

namespace {

using namespace ovfixture;

struct RefitsWindow : SiteFixture {
    void SetUp() override {
        SiteFixture::SetUp();
        // A second series within the plot, not plotted.
        exec(
            "INSERT INTO Refits(ObjUnit, ObjID, RefUnit, RefID, RefitType, SeriesName, Plotted) "
            "VALUES('A1',?,'B2',?,'Block','Tom & Jerry',False)",
            {jid(3), jid(5)});
        plotAll();
    }
    QCheckBox* box(frmRefits& w, const QString& series) {
        for (QCheckBox* b : w.findChildren<QCheckBox*>())
            if (b->property("series").toString() == series) return b;
        return nullptr;
    }
    // Colour and plotted flag of a series in the refits table, then in "$$Refit2$$".
    QStringList stored(const QString& series) {
        QStringList out;
        for (const char* t : {"Refits", "$$Refit2$$"}) {
            const db::Rows r = db.fetchAll(
                QStringLiteral("SELECT DISTINCT Color, Plotted FROM [%1] WHERE SeriesName = ?")
                    .arg(t),
                {series});
            EXPECT_EQ(r.rowCount(), 1) << t;
            out << r.columns[0].value(0).toString() << r.columns[1].value(0).toString();
        }
        return out;
    }
    int repaints = 0;
};

TEST_F(RefitsWindow, ListsTheSeriesWithinThePlotAndDoesNotOpenWithoutOne) {
    auto w = std::make_unique<frmRefits>(db, scene);
    w->onRepaint = [this] { ++repaints; };
    ASSERT_TRUE(w->Loadrefits(state.WorkbookDataTable));
    EXPECT_TRUE(scene.refitsShown);
    QCheckBox* s1 = box(*w, "S1");
    QCheckBox* tom = box(*w, "Tom & Jerry");
    ASSERT_TRUE(s1 && tom);
    EXPECT_FALSE(box(*w, "S2"));  // its child is not in the site
    EXPECT_TRUE(s1->isChecked());
    EXPECT_FALSE(tom->isChecked());
    EXPECT_EQ(tom->text(), "Tom && Jerry");  // shown with its ampersand, not as a mnemonic
    w.reset();
    EXPECT_FALSE(scene.refitsShown);
    ASSERT_TRUE(db.execute("DELETE FROM Refits WHERE ObjID <> ?", {jid(1)}));
    frmRefits empty(db, scene);
    EXPECT_FALSE(empty.Loadrefits(state.WorkbookDataTable));
    EXPECT_FALSE(scene.refitsShown);
}

TEST_F(RefitsWindow, CheckBoxesColoursAndRenamesReachBothTables) {
    frmRefits w(db, scene);
    w.onRepaint = [this] { ++repaints; };
    ASSERT_TRUE(w.Loadrefits(state.WorkbookDataTable));
    box(w, "Tom & Jerry")->setChecked(true);
    EXPECT_EQ(stored("Tom & Jerry"), (QStringList{"", "-1", "", "-1"}));
    EXPECT_GT(repaints, 0);
    // Unticked from outside (the legend), its box follows.
    w.setPlotted("Tom & Jerry", false);
    EXPECT_FALSE(box(w, "Tom & Jerry")->isChecked());
    EXPECT_EQ(stored("Tom & Jerry")[1], "0");
    w.setPlotted("Tom & Jerry", true);
    // A colour dropped on a name colours that series; dropped elsewhere, nothing.
    w.show();
    w.layout()->activate();
    EXPECT_TRUE(w.dropColour(box(w, "S1")->geometry().center(), QColor(255, 0, 0)));
    EXPECT_FALSE(w.dropColour(QPoint(w.width() - 1, w.height() - 1), QColor(0, 255, 0)));
    EXPECT_EQ(stored("S1"), (QStringList{"255", "-1", "255", "-1"}));
    EXPECT_EQ(stored("Tom & Jerry")[0], "");
    EXPECT_EQ(scene.refits.series()[std::size_t(scene.refits.seriesIndex("S1"))].colour, 255u);
    // Renaming reloads the rows under the new name; Clear All unchecks every series.
    w.renameSeries("S1", "O'Brien's");
    ASSERT_TRUE(box(w, "O'Brien's"));
    EXPECT_FALSE(box(w, "S1"));
    w.plotAll(false);
    for (const char* s : {"O'Brien's", "Tom & Jerry"}) {
        EXPECT_FALSE(box(w, s)->isChecked()) << s;
        EXPECT_EQ(stored(s)[1] + stored(s)[3], "00") << s;
    }
}

}  // namespace
