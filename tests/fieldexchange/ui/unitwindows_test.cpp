/*
 * Drives the two unit windows against a fixture site database. The add-units form fills a
 * rectangle's far corner from the near one and saves the last ID right-justified. The manual entry
 * window sends a plot click to the coordinate boxes of the two axes the view shows.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include "fieldexchange/fieldfixture.h"
#include "fieldexchange/ui/addunits.h"
#include "fieldexchange/ui/manualentrywindow.h"
#include "shell/prompter.h"

namespace {

using namespace qx;

class UnitWindows : public ::testing::Test {
  protected:
    void SetUp() override { fixture::makeSite(site, dir.filePath("cave7.mdb")); }
    QTemporaryDir dir;
    db::Database site;
    ScriptedPrompter prompts;
    PrompterGuard guard{&prompts};
};

TEST_F(UnitWindows, AddUnitsFillsTheFarCornerAndStoresJustifiedLastIds) {
    field::AddUnits w(site);
    w.setUnitName("g5");
    w.chooseShape(field::UnitShape::Rectangle);
    QLineEdit* x1 = w.box("X1");
    QLineEdit* y1 = w.box("Y1");
    x1->setText("300");
    // QLineEdit::setText does not emit textEdited, so the signal is raised by hand to run the
    // corner fill the way typing would.
    Q_EMIT x1->textEdited("300");
    y1->setText("400.5");
    Q_EMIT y1->textEdited("400.5");
    // Each far-corner coordinate is the near one plus one: 300 gives 301 and 400.5 gives 401.5.
    EXPECT_EQ(w.box("X2")->text(), "301");
    EXPECT_EQ(w.box("Y2")->text(), "401.5");
    w.box("LastID")->setText("12");
    w.addOrUpdate();
    EXPECT_TRUE(w.saved());
    EXPECT_TRUE(prompts.texts().isEmpty()) << prompts.texts().join('|').toStdString();
    // The name typed as g5 is stored as G5, and LastID 12 is stored right-justified to six
    // characters.
    EXPECT_EQ(site.scalar("SELECT ID FROM Sighter_Units WHERE Unit = 'G5'").toString(), "    12");
    w.chooseUnit("G5");
    EXPECT_EQ(w.addButton()->text(), "Update");
    EXPECT_EQ(w.box("LastID")->text(), "12");
    w.updateLastId();  // unchanged text: the stored form stays justified
    EXPECT_EQ(site.scalar("SELECT ID FROM Sighter_Units WHERE Unit = 'G5'").toString(), "    12");
}

TEST_F(UnitWindows, ManualEntryTakesPlotClicksOnTheViewsAxes) {
    field::ManualEntryWindow w(site);
    ASSERT_TRUE(w.ready());
    EXPECT_EQ(w.unitBox()->currentText(), "A12");
    EXPECT_EQ(w.idBox()->text(), "42");
    // With axes YZ the X mouse box is disabled, so the click's two values land in boxes 1 and 2
    // and box 0 stays empty.
    w.setViewAxes("YZ");
    EXPECT_FALSE(w.mouseBox(0)->isEnabled());
    w.mouseBox(1)->setChecked(true);
    w.mouseBox(2)->setChecked(true);
    w.plotClicked(200.25, 99.5);
    EXPECT_EQ(w.coordinateBox(0)->text(), "");
    EXPECT_EQ(w.coordinateBox(1)->text(), "200.25");
    EXPECT_EQ(w.coordinateBox(2)->text(), "99.5");
}

}  // namespace
