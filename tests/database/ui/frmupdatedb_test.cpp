/*
 * Tests the site check that runs before a site opens. CheckDatabase on a site whose tables are
 * already prepared passes without prompting, while a site missing fields brings up the frmUpdateDB
 * window through the dialog runner that DialogRunnerGuard installs for its scope. The scripted
 * prompter records each message box the check raises. The fixture gives each test a fresh site
 * file and an ini path in a temporary folder. answerWith builds a runner that collects the red
 * captions from the window and then repairs or rejects; the last test cancels frmProgress two ways
 * and reads the stored DBCheck option back.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPushButton>
#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/ui/frmupdatedb.h"
#include "shell/ini.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"

using namespace qx;
using namespace qx::db;

namespace {

class CheckWindows : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    ScriptedPrompter prompts;
    // Declared after prompts, so it is built after the prompter it points to and destroyed before
    // it.
    PrompterGuard guard{&prompts};
    Database db;
    QString ini;

    void SetUp() override {
        // The ini file is only named here; the progress test later reads the value written to it
        // with iniValue.
        ini = dir.filePath("quarrix.ini");
        ASSERT_TRUE(db.create(dir.filePath("site.mdb")));
    }

    // XYZ without coordinates: three red items among the queued ones.
    void foreignSite() {
        // Two text fields of size 10 give XYZ only Unit and ID, so the check finds X, Y and Z
        // missing.
        FieldDef unit, id;
        unit.name = "Unit";
        unit.size = 10;
        id.name = "ID";
        id.size = 10;
        ASSERT_TRUE(db.catalogue().createTable("XYZ", {unit, id}));
    }

    // Answers the check window when it is shown; records the captions shown in red.
    DialogRunner answerWith(bool repair, QStringList* red) {
        // The caller's list is reached through the captured pointer, so the captions stay readable
        // after the window is gone.
        return [repair, red](QDialog& d) {
            auto* dlg = qobject_cast<frmUpdateDB*>(&d);
            EXPECT_NE(dlg, nullptr);
            if (!dlg) return int(QDialog::Rejected);
            // Only the exact colour (192, 0, 0) on WindowText counts as red; boxes in any other
            // colour are skipped.
            for (QCheckBox* b : dlg->boxes())
                if (b->palette().color(QPalette::WindowText) == QColor(192, 0, 0))
                    *red << b->text();
            if (repair)
                dlg->repairButton()->click();
            else
                dlg->reject();
            // Returning the dialog's own result lets CheckDatabase see Rejected after reject() or
            // whatever result the repair button set.
            return dlg->result();
        };
    }
};

}  // namespace

TEST_F(CheckWindows, PreparedSiteOpensWithoutAWindow) {
    ASSERT_TRUE(CreateSiteTables(db, {}));
    EXPECT_TRUE(CheckDatabase(db, nullptr, ini));
    EXPECT_TRUE(prompts.calls().empty());
}

// The first pass refuses and must leave the site untouched; the second repairs and must add both
// the missing field and the Context table.
TEST_F(CheckWindows, RepairOrRefuse) {
    foreignSite();
    QStringList red;
    {
        DialogRunnerGuard answer(answerWith(false, &red));
        EXPECT_FALSE(CheckDatabase(db, nullptr, ini));
    }
    EXPECT_EQ(red, QStringList({"No X field in XYZ table", "No Y field in XYZ table",
                                "No Z field in XYZ table"}));
    // The refusal is followed by exactly one prompt, the one saying changes are needed.
    ASSERT_EQ(prompts.calls().size(), 1u);
    EXPECT_TRUE(prompts.calls()[0].text.startsWith("These changes need to be made"));
    EXPECT_FALSE(FieldExists(db, "XYZ", "X"));

    bool optimized = false;
    red.clear();
    {
        DialogRunnerGuard answer(answerWith(true, &red));
        // The fourth argument is a callback that the check runs after repairing; the flag shows it
        // was called.
        EXPECT_TRUE(CheckDatabase(db, nullptr, ini, [&] { optimized = true; }));
    }
    EXPECT_TRUE(optimized);
    EXPECT_TRUE(FieldExists(db, "XYZ", "X"));
    EXPECT_TRUE(db.catalogue().tableExists("Context"));
    // No dialog runner is installed at this point, so the check has to pass without showing its
    // window.
    EXPECT_TRUE(CheckDatabase(db, nullptr, ini));  // nothing left: no window
}

TEST_F(CheckWindows, ProgressCancelRecordsTheChoice) {
    struct Case {
        bool noFuture;
        const char* stored;
    } cases[] = {{true, "False"}, {false, "true"}};
    for (const Case& c : cases) {
        // Each case builds a fresh window on the same ini, so the second case overwrites the value
        // the first one stored.
        frmProgress p(nullptr, ini);
        if (c.noFuture)
            p.noFutureBox()->setChecked(true);  // acts at once
        else {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&p, &esc);
        }
        EXPECT_TRUE(p.cancelled());
        EXPECT_FALSE(p.step(1));
        // The stored strings differ in case: "False" after ticking the box and "true" after
        // Escape.
        EXPECT_EQ(iniValue(ini, "[options]", "DBCheck"), c.stored);
    }
}
