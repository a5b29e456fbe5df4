/*
 * Drives the find windows directly. FindPartial is given unit text, and its find result, grid and
 * prompts are checked. EditBad edits an error table, and the test checks both its model and the
 * database. FindObjOpt is checked for the view option it reports after OK or Cancel. The first two
 * tests use the shared edit fixture, whose scripted prompts record messages and supply queued
 * answers.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTableView>
#include <QTableWidget>

#include "records/editfixture.h"
#include "records/errortablemodel.h"
#include "records/ui/findwindows.h"

using namespace qx;
using namespace qx::rec;
using recfixture::EditFixture;

TEST_F(EditFixture, FindPartialListsTheShotsOfAPattern) {
    FindPartial w(db, db::KeyWidths{});
    // Lower case typed: units compare without case.
    const char* unit[] = {"a", "1", "2"};
    // The three boxes together spell unit A12, typed in lower case.
    for (int i = 0; i < 3; ++i) w.unitBoxes[i]->setText(unit[i]);
    ASSERT_TRUE(w.find()) << prompts.texts().join("|").toStdString();
    ASSERT_EQ(w.grid()->rowCount(), 4);  // A12-7 shots 0, 1, 2 and A12-8
    EXPECT_EQ(w.grid()->item(0, 0)->text(), "A12");
    // IDs come back padded, hence the trim before comparing.
    EXPECT_EQ(w.grid()->item(3, 1)->text().trimmed(), "8");

    w.clear();
    for (QLineEdit* b : w.unitBoxes) EXPECT_TRUE(b->text().isEmpty());
    // "q" matches no unit, so find fails, the grid is emptied and a message is shown.
    w.unitBoxes[0]->setText("q");
    EXPECT_FALSE(w.find());
    EXPECT_EQ(w.grid()->rowCount(), 0);
    EXPECT_EQ(prompts.texts().last(), "No matching ojbects found.");
}

TEST_F(EditFixture, ErrorTableGridAddsAndDeletesRows) {
    EditBad w(db, "XYZ Errors");
    ASSERT_TRUE(w.loaded());
    ASSERT_EQ(w.model()->rowCount(), 1);
    w.addRow();
    EXPECT_EQ(w.model()->rowCount(), 2);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [XYZ Errors]").toInt(), 2);
    w.view()->selectRow(0);
    // Deleting asks for confirmation; Yes is queued before deleteRows so the delete goes ahead.
    prompts.pushAnswer(Answer::Yes);
    w.deleteRows();
    EXPECT_EQ(w.model()->rowCount(), 1);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [XYZ Errors]").toInt(), 1);
    // The A12 row was row 0, so the row that remains is the one addRow made.
    EXPECT_EQ(db.scalar("SELECT count(*) FROM [XYZ Errors] WHERE Unit = 'A12'").toInt(), 0);
}

TEST(FindOptions, ViewOptionCountsOnlyTheBoxesOffered) {
    const struct {
        bool notebook, image;
        bool tickEdit, tickImage, tickNotebook;
        bool accept;
        int option;
    } cases[] = {
        {false, false, true, false, false, true, 1},  // Edit is ticked at first
        {true, true, true, true, true, true, 7},
        {false, true, false, true, true, true, 2},  // a hidden Notebook does not count
        {true, false, true, true, false, true, 1},  // a disabled Image does not count
        {true, true, true, true, true, false, -1},  // Cancel
    };
    // As the cases show, the option adds 1 for Edit, 2 for Image and 4 for Notebook, counting only
    // boxes that are ticked and offered. All three give 7; Edit ticked with Image not offered
    // gives 1; Cancel gives -1.
    for (const auto& c : cases) {
        FindObjOpt w(c.notebook, c.image);
        EXPECT_TRUE(w.edit->isChecked());
        w.edit->setChecked(c.tickEdit);
        w.image->setChecked(c.tickImage);
        w.notebook->setChecked(c.tickNotebook);
        c.accept ? w.accept() : w.reject();
        EXPECT_EQ(w.viewOption(), c.option) << c.notebook << c.image << c.accept;
    }
}
