// "Make Table" and "Create Squid File" driven through their widgets: a file-only export, the
// Multi-Suffixes box following the fields, the definition file saved and reopened, and the
// squid files with the choices remembered.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>

#include "export/tablesite.h"
#include "export/ui/frmmaketable.h"
#include "shell/program.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::xport;

namespace {

// WindowTest adds to the inherited TableSite members (db, dir, path) a program scope and a
// scripted prompter; the guard installs it so each question and message from the windows goes to
// answers, in the order pushed.
class WindowTest : public tablesite::TableSite {
  protected:
    ProgramScope programState;
    ScriptedPrompter answers;
    PrompterGuard guard{&answers};
};

// Collects the item texts of a list widget in display order so whole lists can be compared at
// once.
QStringList items(QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

TEST_F(WindowTest, MakeTableWritesAFileAndKeepsItsDefinition) {
    frmMakeTable w(db, {}, dir.path());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Make Table"));
    w.chooseOption(frmMakeTable::DataTable);
    w.chooseSource(QStringLiteral("context"));
    w.chooseTable(QStringLiteral("context"));
    w.pickField(QStringLiteral("unit"));
    w.pickField(QStringLiteral("code"));
    w.chooseTable(QStringLiteral("xyz"));
    w.pickField(QStringLiteral("x"));
    // With fields from two tables picked, Multi-Suffixes is enabled but unchecked; removing entry
    // 2, the xyz field, leaves only context fields and disables it again.
    EXPECT_TRUE(w.multiSuffixBox()->isEnabled());
    EXPECT_FALSE(w.multiSuffixBox()->isChecked());
    w.removeSelected(2);
    EXPECT_FALSE(w.multiSuffixBox()->isEnabled());
    EXPECT_EQ(items(w.selectedList()), QStringList({"[context].[unit]", "[context].[code]"}));

    // Unchecking table output clears the table name; checking file output prompts for a path,
    // which comes from the answer pushed just before.
    w.tableBox()->setChecked(false);
    EXPECT_TRUE(w.tableNameBox()->text().isEmpty());
    answers.pushPath(path("out.txt"));
    w.fileBox()->setChecked(true);  // asks for the name
    EXPECT_EQ(w.fileNameBox()->text(), path("out.txt"));
    const TableExportResult r = w.clickOk();
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // The record count in the message depends on the rows the TableSite data holds.
    EXPECT_EQ(answers.texts().last(), QStringLiteral("File successfully created with 6 records"));
    EXPECT_EQ(w.status(), QStringLiteral("Status: Done"));
    EXPECT_TRUE(QFileInfo::exists(path("out.txt")));

    // The definition is saved, the window cleared (empty selection, one entry left in
    // primaryCombo), then reopened from the same file; both the fields and the file output
    // settings come back.
    answers.pushPath(path("def.tbl"));
    w.clickSave();
    w.clickClear();
    EXPECT_EQ(w.selectedList()->count(), 0);
    EXPECT_EQ(w.primaryCombo()->count(), 1);
    answers.pushPath(path("def.tbl"));
    w.clickOpen();
    EXPECT_EQ(items(w.selectedList()), QStringList({"[context].[unit]", "[context].[code]"}));
    EXPECT_TRUE(w.fileBox()->isChecked());
    EXPECT_EQ(w.fileNameBox()->text(), path("out.txt"));
}

TEST_F(WindowTest, SquidWindowWritesTheFilesAndRemembersItsChoices) {
    const QString ini = path("site.ini");
    {
        frmSquid w(db, db::KeyWidths{}, ini, dir.path());
        EXPECT_EQ(w.windowTitle(), QStringLiteral("Create Squid File"));
        SquidChoice c;
        c.outputDatabase = path("lab.mdb");
        c.displayFields = {QStringLiteral("[context].[code]")};
        w.setChoice(c);
        w.dosBox()->setChecked(true);
        const SquidResult r = w.clickOk();
        ASSERT_TRUE(r.ok) << r.error.toStdString();
        EXPECT_EQ(answers.texts().last(), QStringLiteral("Finished"));
    }
    // With the dos box checked, the run leaves .dat and .tbl files with the database's base name
    // beside it.
    for (const char* f : {"lab.mdb", "lab.dat", "lab.tbl"})
        EXPECT_TRUE(QFileInfo::exists(path(f))) << f;
    frmSquid again(db, db::KeyWidths{}, ini, dir.path());
    EXPECT_EQ(again.outputBox()->text(), path("lab.mdb"));
    EXPECT_EQ(again.choice().displayFields, QStringList{"[context].[code]"});
}

}  // namespace
