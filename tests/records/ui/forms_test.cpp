/*
 * Tests the field picker and the edit form with the shared edit fixture. TablesFields is checked
 * for the table, field and type it returns, and for the pick it stores in the records state.
 * frmEdit is driven through its text boxes, buttons and key events, and its saves are checked by
 * querying the database. The form keeps its field rows per table in the ini file, and the last
 * test reads that file back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "records/editfixture.h"
#include "records/ui/frmedit.h"
#include "records/ui/tablesfields.h"
#include "shell/appstate.h"
#include "shell/ini.h"

using namespace qx;
using namespace qx::rec;
using recfixture::EditFixture;

namespace {

// Sends only a key press, with no release, synchronously and straight to the widget, whatever has
// focus.
void key(QWidget* w, int k, const QString& text = {}) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QApplication::sendEvent(w, &press);
}

// Returns null when no item has exactly this text.
QListWidgetItem* item(QListWidget* l, const QString& text) {
    const auto found = l->findItems(text, Qt::MatchExactly);
    return found.isEmpty() ? nullptr : found[0];
}

}  // namespace

TEST_F(EditFixture, PickerReturnsTableFieldAndType) {
    TablesFields w(site, "Select Field to color by...");
    EXPECT_EQ(w.windowTitle(), "Select Field to color by...");
    // There is one list entry per data table of the session, and the first is current when the
    // dialog opens.
    ASSERT_EQ(w.tables()->count(), session->dataTables().size());
    EXPECT_EQ(w.tables()->currentRow(), 0);
    w.tables()->setCurrentItem(item(w.tables(), "context"));
    // Choosing a table fills the field list and makes its first field, unit, current.
    EXPECT_EQ(w.fields()->currentItem()->text(), "unit");
    ASSERT_TRUE(item(w.fields(), "level"));  // stored as "Level"
    w.fields()->setCurrentItem(item(w.fields(), "weight"));
    w.ok();
    ASSERT_TRUE(w.choice());
    EXPECT_EQ(w.choice()->table, "context");
    EXPECT_EQ(w.choice()->field, "weight");
    EXPECT_EQ(w.choice()->type, db::TypeDouble);
    // A successful pick is also stored in the records state.
    EXPECT_EQ(recordsState().PickedTable, "context");
    EXPECT_EQ(recordsState().PickedField, "weight");
    // The lower-case names still work in SQL.
    EXPECT_DOUBLE_EQ(db.scalar("SELECT [weight] FROM [context] WHERE [level] = 'L1'").toDouble(),
                     2.5);
}

TEST_F(EditFixture, PickerCancelLeavesNoChoice) {
    // Both Cancel and OK with an empty field list must clear the stored pick, even when an earlier
    // table was stored.
    for (const bool emptyFields : {false, true}) {
        recordsState().PickedTable = "old";
        TablesFields w(site, "Select Field for value list");
        if (emptyFields) {
            w.fields()->clear();
            w.ok();  // nothing to choose: as Cancel
        } else {
            w.reject();
        }
        EXPECT_FALSE(w.choice());
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_TRUE(recordsState().PickedTable.isEmpty());
        EXPECT_TRUE(recordsState().PickedField.isEmpty());
    }
}

TEST_F(EditFixture, FormFindsEditsSavesAndCloses) {
    auto* f = new frmEdit(site);
    f->openForm();
    // Opening the form sets the shared Editing flag, and closing it clears the flag.
    EXPECT_TRUE(appState().Editing);
    EXPECT_FALSE(f->cmdDelete()->isEnabled());
    int level = -1;
    // Label1 returns null past the last row, which ends the loop; level is the row that shows
    // context.level.
    for (int i = 0; f->Label1(i); ++i)
        if (f->Label1(i)->text() == "context.level") level = i;
    ASSERT_GE(level, 0);

    f->txtSquare()->setText("a12");
    // The slash key leaves the unit text as it was.
    key(f->txtSquare(), Qt::Key_Slash, "/");
    EXPECT_EQ(f->txtSquare()->text(), "a12");
    f->txtID()->setText("7.9");
    f->cmdFind()->click();
    // "7.9" finds object 7, and the box then shows the padded ID.
    EXPECT_EQ(f->txtID()->text(), db::JustifyID("7", 15));
    EXPECT_EQ(f->Text1(level)->text(), "L1");
    EXPECT_TRUE(f->cmdDelete()->isEnabled());

    f->Text1(level)->setText("L5");
    // Escape puts back the value loaded from the database.
    key(f->Text1(level), Qt::Key_Escape);
    EXPECT_EQ(f->Text1(level)->text(), "L1");
    f->Text1(level)->setText("L5");
    // Return saves the row at once, with no prompt.
    key(f->Text1(level), Qt::Key_Return);
    EXPECT_EQ(db.scalar("SELECT Level FROM Context WHERE ID=?", {id7}), "L5");
    EXPECT_TRUE(prompts.texts().isEmpty());

    // Leaving with unsaved edits asks; No writes nothing.
    f->Text1(level)->setText("L6");
    prompts.pushAnswer(Answer::No);
    f->close();
    EXPECT_EQ(prompts.texts(), QStringList{"Save Changes?"});
    EXPECT_EQ(db.scalar("SELECT Level FROM Context WHERE ID=?", {id7}), "L5");
    EXPECT_FALSE(appState().Editing);
}

TEST_F(EditFixture, FormAddsAndRemovesFieldRows) {
    // Removing the ini means there are no saved field rows, so the form opens with none.
    QFile::remove(ini);
    auto f = std::make_unique<frmEdit>(site);
    // The unique_ptr owns the form, so delete-on-close is turned off to keep close from deleting
    // it a second time.
    f->setAttribute(Qt::WA_DeleteOnClose, false);
    f->openForm("A12", "7", 0, 0);
    EXPECT_TRUE(f->widened());  // no rows: the chooser opens
    f->lstTables()->setCurrentItem(item(f->lstTables(), "context"));
    item(f->lstFields(), "level")->setSelected(true);
    item(f->lstFields(), "weight")->setSelected(true);
    // The two selected fields become rows in list order and are written to the ini under their
    // table.
    f->addSelectedFields();
    ASSERT_TRUE(f->Text1(1));
    EXPECT_EQ(f->Label1(0)->text(), "context.level");
    // Weight is 2.5 for this object, the same value the picker test reads by SQL.
    EXPECT_EQ(f->Text1(1)->text(), "2.5");
    EXPECT_EQ(iniValue(ini, "[editfields]", "context"), "level,weight");
    // Removing row 0 moves weight up and rewrites the ini list.
    f->removeRow(0);
    EXPECT_EQ(f->Label1(0)->text(), "context.weight");
    EXPECT_FALSE(f->Label1(1));
    EXPECT_EQ(iniValue(ini, "[editfields]", "context"), "weight");
    f->close();
}
