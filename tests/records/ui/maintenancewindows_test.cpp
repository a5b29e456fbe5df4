/*
 * Tests the global change, level change and missing values windows over a small site: two Context
 * objects with Level "x", a numeric Depth field, and an arrow plotfile p->b that holds A-2.
 * Prompts go to a scripted prompter that the guard installs for the fixture's life, so each test
 * reads the last message shown. The windows write through the shared undo store and an ini file,
 * and each action is checked against the database or the ini.
 */
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "records/ui/maintenancewindows.h"
#include "selection/missingvalues.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::rec;

namespace {

class MaintenanceWindows : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    db::Database db;
    ScriptedPrompter p;
    // Installs p as the prompter for the fixture's life. It is declared after p, so it is built
    // after p and destroyed before it.
    PrompterGuard g{&p};
    UndoStore undo;
    void SetUp() override {
        ASSERT_TRUE(db.create(dir.filePath("s.mdb")));
        ASSERT_TRUE(db::CreateSiteTables(db, {}));
        ASSERT_TRUE(db.catalogue().addField("Context", db::FieldDef::text("Level", 4)));
        ASSERT_TRUE(
            db.catalogue().addField("Context", db::FieldDef::number("Depth", db::TypeDouble)));
        for (const char* id : {"1", "2"})
            ASSERT_TRUE(db.execute("INSERT INTO Context (Unit, ID, Level) VALUES ('A', ?, 'x')",
                                   {db::JustifyID(id, 15)}));
        ASSERT_TRUE(db::CreatePlotfileTable(db, "p->b", {}));
        ASSERT_TRUE(
            db.execute("INSERT INTO [p->b] (Unit, ID) VALUES ('A', ?)", {db::JustifyID("2", 15)}));
    }
    QStringList levels() {
        QStringList out;
        db.forEachRow("SELECT Level FROM Context ORDER BY ID", {}, [&](const db::Statement& s) {
            out << s.textValue(0);
            return true;
        });
        return out;
    }
    // Sets both the current item and the selection; fails the test if no item has this text.
    static void pick(QListWidget* l, const QString& text) {
        const auto items = l->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(items.isEmpty()) << text.toStdString();
        l->setCurrentItem(items.first());
        items.first()->setSelected(true);
    }
};

}  // namespace

TEST_F(MaintenanceWindows, GlobalChangeAsksWithTheCountAndChanges) {
    int changed = 0;
    frmGlobalChange w(db, {"context"}, {}, undo);
    // Counts calls to the window's change hook.
    w.onChanged = [&] { ++changed; };
    EXPECT_FALSE(w.plotted()->isEnabled());  // no plot showing
    EXPECT_TRUE(w.entire()->isChecked());
    pick(w.fields(), "level");
    w.listValues();
    // Both rows hold "x", so the list of distinct values has one entry.
    ASSERT_EQ(w.values()->count(), 1);
    w.globalChange();
    EXPECT_EQ(p.texts().last(), "No values selected");
    w.values()->item(0)->setSelected(true);
    w.newValue()->setText("Q");
    w.globalChange();
    // The question shows the old and new values and the row count, and the change goes ahead after
    // it, as the levels below show.
    EXPECT_EQ(p.texts().last(),
              "Change \r\n     x\r\nto\r\n     Q?\r\n\r\n2 rows will be changed.");
    EXPECT_EQ(levels(), QStringList({"Q", "Q"}));
    EXPECT_EQ(changed, 1);
    EXPECT_TRUE(undo.available(db));
}

TEST_F(MaintenanceWindows, LevelChangesFromTheArrowPlotfiles) {
    // "last import" has no arrow, so only p->b is listed, with its new level B filled in.
    frmLevelChanges w(db, {"last import", "p->b"}, undo);
    ASSERT_EQ(w.plotfiles()->count(), 1);
    EXPECT_EQ(w.newLevel()->text(), "B");
    // With no Level box ticked, the update is refused.
    EXPECT_FALSE(w.updateCurrent());
    EXPECT_EQ(p.texts().last(), "Select Level field to update");
    // There is one box, for Level, the fixture's only text field besides Unit and ID.
    ASSERT_EQ(w.levelBoxes().size(), 1);
    w.levelBoxes()[0]->setChecked(true);
    EXPECT_TRUE(w.updateCurrent());
    EXPECT_EQ(levels(), QStringList({"x", "B"}));
}

TEST_F(MaintenanceWindows, MissingValuesAssignAndShow) {
    const QString ini = dir.filePath("s.ini");
    // A stored rule of "<=0" for depth is read back as option 0, with 0 in the number box.
    sel::writeMissingRule(ini, "context", "depth", "<=0");
    frmMissingValues w(db, {"context"}, ini);
    pick(w.fields(), "depth");
    w.fieldClicked();
    EXPECT_TRUE(w.option(0)->isChecked());
    EXPECT_EQ(w.number()->text(), "0");
    // Text that is not a number is refused, and the stored rule stays as it was.
    w.number()->setText("x or 1=1");
    w.assignNumber();
    EXPECT_EQ(p.texts().last(), "Enter a number.");
    EXPECT_EQ(sel::readMissingRule(ini, "context", "depth"), "<=0");
    pick(w.fields(), "level");
    w.fieldClicked();
    ASSERT_EQ(w.values()->count(), 1);
    w.values()->item(0)->setSelected(true);
    w.assignCodes();
    // Assigning the selected code "x" stores it as the rule; clearCodes then empties it.
    EXPECT_EQ(sel::readMissingRule(ini, "context", "level"), "x");
    w.clearCodes();
    EXPECT_EQ(sel::readMissingRule(ini, "context", "level"), "");
}
