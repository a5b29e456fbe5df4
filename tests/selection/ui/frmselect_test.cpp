/*
 * Tests the frmSelect window against a temporary site database whose Context table gets a text
 * field, a numeric field and two rows, one with an apostrophe in its Level value. A scripted
 * prompter records every message the window shows, so tests check prompts instead of dialogs. The
 * site's INI file starts with a selecttable1 entry naming a table that does not exist. The first
 * test runs from choosing fields and values through to the statement Plot hands on. The second
 * covers quick-plot strings, table panels, variable slots and the add-tables window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QRadioButton>
#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "database/site.h"
#include "selection/quickplots.h"
#include "selection/ui/frmselect.h"
#include "shell/ini.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::sel;

namespace {

class SelectWindow : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    db::Site site;
    // The reference binds to the Database just stored in site.MainDB, so the window and the test
    // work on one object; it relies on site being declared first.
    db::Database& db = *(site.MainDB = std::make_unique<db::Database>());
    ScriptedPrompter prompts;
    // Declared after prompts, so the guard is built with a live prompter and destroyed before it.
    PrompterGuard guard{&prompts};
    QString ini;

    void SetUp() override {
        ASSERT_TRUE(db.create(dir.filePath("site.mdb")));
        ASSERT_TRUE(db::CreateSiteTables(db, {}));
        // Level is text and Weight numeric, so one slot below gets quoted values and the other
        // needs a numeric argument.
        for (const auto& [name, type] :
             {std::pair{"Level", int(db::TypeText)}, std::pair{"Weight", int(db::TypeDouble)}}) {
            db::FieldDef f;
            f.name = name;
            f.type = type;
            ASSERT_TRUE(db.catalogue().addField("Context", f));
        }
        // The second Level value "it's" later shows up with its quote doubled in the WHERE clause.
        for (const auto& [id, level] : {std::pair{"1", "B"}, std::pair{"2", "it's"}})
            ASSERT_TRUE(db.execute("INSERT INTO Context (Unit, ID, Level, Weight) VALUES (?,?,?,1)",
                                   {"A", db::JustifyID(id, 15), level}));
        ini = dir.filePath("site.ini");
        // Gone is no table in the database, so open falls back to the default panels.
        WriteINI(ini, "[general]", {{"selecttable1", "Gone", {}}});
        site.paths.DatabaseINIFile = ini;
    }
    // Matches exactly and case-sensitively; returns -1 when nothing matches.
    static int row(QListWidget* l, const QString& text) {
        const auto items = l->findItems(text, Qt::MatchExactly);
        return items.isEmpty() ? -1 : l->row(items.first());
    }
};

TEST_F(SelectWindow, FieldsValuesAndPlotHandTheStatementOn) {
    QPointer<frmSelect> w = frmSelect::open(site, nullptr);
    // The stored table no longer exists: Context and xyz are shown.
    EXPECT_EQ(w->panelTable(0), "Context");
    EXPECT_EQ(w->panelTable(1), "XYZ");

    w->chooseField(0, row(w->tableList(0), "level"));
    EXPECT_EQ(w->fieldBox(0)->text(), "[Context].[level]");
    EXPECT_EQ(w->CurrentTableNumber, 0);
    QStringList listed;
    for (int i = 0; i < w->valueList(0)->count(); ++i) listed << w->valueList(0)->item(i)->text();
    // The value list starts with <ALL> and then holds the field's values.
    EXPECT_EQ(listed, QStringList({"<ALL>", "B", "it's"}));
    EXPECT_TRUE(w->textValue(0)->isHidden());

    // The numeric field lands in the second slot and gets a free text box instead of a value list.
    w->chooseField(0, row(w->tableList(0), "weight"));
    EXPECT_TRUE(w->valueList(1)->isHidden());
    EXPECT_FALSE(w->textValue(1)->isHidden());

    QString sql, subset;
    int changed = 0;
    QObject::connect(w, &frmSelect::plotRequested, [&](const QString& s, const QString& n) {
        sql = s;
        subset = n;
    });
    QObject::connect(w, &frmSelect::quickPlotsChanged, [&] { ++changed; });

    w->valueList(0)->item(row(w->valueList(0), "it's"))->setSelected(true);
    // Not a number, so Plot only prompts and emits no statement.
    w->textValue(1)->setText("1 or 1=1");
    w->Plot();
    EXPECT_EQ(prompts.texts(), QStringList{"This field requires a numeric argument."});
    EXPECT_TRUE(sql.isEmpty());

    w->textValue(1)->setText("0.5");
    w->opButton(1, CompareOp::Greater)->setChecked(true);
    w->orButton(1)->setChecked(true);
    w->Plot();
    // Slot 1's OR button joins the two conditions, and its Greater button sets the comparison.
    EXPECT_TRUE(sql.endsWith("WHERE ( [Context].[Level]='it''s') OR ( [Context].[Weight]>0.5)"))
        << sql.toStdString();
    EXPECT_EQ(subset, "It's");
    EXPECT_EQ(changed, 1);
    // The chosen fields are stored in the INI as one quick plot, joined by "/".
    EXPECT_EQ(ReadQuickPlots(ini), QStringList{"[Context].[level]/[Context].[weight]"});
    // Runs the pending deleteLater so the QPointer can be checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());  // unloaded after "Plot"
}

TEST_F(SelectWindow, QuickPlotEntriesTablesAndTheSelectMenu) {
    frmSelect* w = frmSelect::open(site, nullptr);
    // Space after the slash is tolerated; the unbracketed field is shown as Context.[weight].
    EXPECT_TRUE(w->BuildQuickPlot("[Context].[level]/ Context.weight"));
    EXPECT_EQ(w->fieldBox(0)->text(), "[Context].[level]");
    EXPECT_EQ(w->fieldBox(1)->text(), "Context.[weight]");
    // Filling boxes from a quick plot chooses no table panel, so the number stays -1.
    EXPECT_EQ(w->CurrentTableNumber, -1);
    // A field without a table part fails the whole build and prompts.
    EXPECT_FALSE(w->BuildQuickPlot("[Context].[level]/level"));
    EXPECT_EQ(prompts.texts().last(), "Error in building Plot fields");

    // A field that does not exist empties its box.
    EXPECT_TRUE(w->BuildQuickPlot("[Context].[nothing]"));
    EXPECT_TRUE(w->fieldBox(2)->text().isEmpty());

    w->AddTable("notes");  // not a table: nothing shown
    w->AddTable("sighter_units");
    w->AddTable("CONTEXT");  // already shown
    EXPECT_EQ(w->panelTable(2).toLower(), "sighter_units");
    // The INI key is one-based, so the third panel is stored as selecttable3.
    EXPECT_EQ(iniValue(ini, "[general]", "selecttable3").toLower(), "sighter_units");
    w->AddTable("Refits");
    w->AddTable("Sighter_Poles");
    // Refits fills the fourth panel, so Sighter_Poles is refused.
    EXPECT_EQ(prompts.texts().last(), "Only 4 tables may be showing at one time");

    // The first choice fills the third box, emptied above; with all three full, the next choice
    // prompts.
    w->chooseField(0, 0);  // the emptied third box
    EXPECT_FALSE(w->fieldBox(2)->text().isEmpty());
    w->chooseField(0, 0);
    EXPECT_TRUE(
        prompts.texts().last().startsWith("There are no empty places for another variable."));

    w->ClearVariables();
    for (int s = 0; s < 3; ++s) EXPECT_TRUE(w->fieldBox(s)->text().isEmpty());
    prompts.clear();
    w->Plot();
    EXPECT_EQ(prompts.texts(), QStringList{kNoVariable});
    EXPECT_TRUE(w->isVisible());  // shown again after the message

    // Empties all four panels and resets the current table number.
    w->ClearTables();
    EXPECT_EQ(w->CurrentTableNumber, -1);
    for (int p = 0; p < 4; ++p) EXPECT_TRUE(w->panelTable(p).isEmpty());
    w->ShowTables();
    ASSERT_TRUE(w->addTablesWindow());
    QListWidget* list = w->addTablesWindow()->list();
    list->setCurrentRow(row(list, "context"));
    // Choosing from the add-tables window fills the first free panel and records it as
    // selecttable1.
    w->addTablesWindow()->choose(true);
    EXPECT_EQ(w->panelTable(0), "Context");
    EXPECT_EQ(iniValue(ini, "[general]", "selecttable1"), "Context");
    w->close();
}

}  // namespace
