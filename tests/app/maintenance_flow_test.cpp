// Data maintenance and the Table Manager through the real main window, headless.

#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

#include "app/programfixture.h"
#include "database/auxtables.h"
#include "records/ui/maintenancewindows.h"
#include "selection/ui/frmplotfileedit.h"
#include "selection/ui/frmtablemanager.h"
#include "selection/ui/querywindows.h"
#include "shell/ini.h"
#include "shell/ui/modal.h"

using namespace qx;

namespace {

// Adds two helpers to the program fixture: finding a window the test has opened, and letting
// closed windows finish closing.
class MaintenanceFlow : public ProgramFixture {
  protected:
    // Returns the first visible child of the main window of type W, or nullptr; hidden instances
    // of the same type are skipped.
    template <class W>
    W* shown() const {
        for (W* w : main->findChildren<W*>())
            if (w->isVisible()) return w;
        return nullptr;
    }
    // Runs deferred deletions, then pending events, so windows the test closed are deleted and the
    // work done on their closing, such as rebuilding the overlay menu, has run.
    static void settle() {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
};

}  // namespace

TEST_F(MaintenanceFlow, TableManagerOverlaysAndUndoOfAGlobalChange) {
    main->startUp(summary.databasePath);
    ASSERT_TRUE(session->site().isOpen());
    db::Database& db = session->site().db();
    main->show();

    // Overlays > "Add/Remove": XYZ copied as an overlay; closing rebuilds the menu.
    main->action("Overlays|Add/Remove")->trigger();
    auto* tm = shown<sel::frmTableManager>();
    ASSERT_NE(tm, nullptr);
    // Queued answer to the name prompt the drop raises, so the new overlay is called "shots".
    prompts.pushInput("shots");
    ASSERT_TRUE(tm->manager().drop({sel::TmKind::DataTable, "xyz"}, sel::TmList::Overlays, false));
    tm->parentWidget()->close();  // the window's frame, as the user closes it
    settle();
    // The demo's own overlays stay, ticks kept; the new one takes its sorted place.
    int at = -1;
    // Looks for the visible overlay menu item captioned "shots". Its index must match the site's
    // Overlays entry and the 1-based OverlayN key in the ini, whose value is "shots,false".
    for (int i = 0; i < main->overlayItems().size(); ++i)
        if (main->overlayItems()[i]->isVisible() && main->overlayItems()[i]->text() == "shots")
            at = i;
    ASSERT_GE(at, 0);
    EXPECT_EQ(session->site().Overlays[at].caption, "shots");
    EXPECT_EQ(iniValue(session->site().paths.DatabaseINIFile, "[OverLays]",
                       QString("Overlay%1").arg(at + 1)),
              "shots,false");

    // "View" on a saved query opens the query window on it.
    main->action("Edit|Table Manager")->trigger();
    tm = shown<sel::frmTableManager>();
    ASSERT_NE(tm, nullptr);
    // Selecting the saved query "Bones" and pressing View should open the query window showing SQL
    // that mentions BONE.
    tm->select(sel::TmList::Queries, "Bones");
    tm->viewClicked();
    auto* query = shown<sel::frmViewQuery>();
    ASSERT_NE(query, nullptr);
    EXPECT_TRUE(query->text()->toPlainText().contains("BONE", Qt::CaseInsensitive))
        << query->text()->toPlainText().toStdString();
    query->close();
    tm->parentWidget()->close();
    settle();

    // Edit > "Global Changes", then Edit > "Undo" gives the old values back.
    auto levels = [&] {
        // Every LEVEL value in Unit, ID order, so the lists from before and after compare row by
        // row.
        return db.fetchAll("SELECT LEVEL FROM Context ORDER BY Unit, ID").columns.at(0);
    };
    const auto before = levels();
    main->action("Edit|Global Changes")->trigger();
    auto* gc = shown<rec::frmGlobalChange>();
    ASSERT_NE(gc, nullptr);
    // The window's lists are set directly and each step's handler is called by hand, in the order
    // a user would go: table, field, listing its values, then the first value and the new value
    // "ZZ".
    const auto ctx = gc->tables()->findItems("context", Qt::MatchExactly);
    ASSERT_FALSE(ctx.isEmpty());
    gc->tables()->setCurrentItem(ctx.first());
    ctx.first()->setSelected(true);
    gc->tableClicked();
    const auto level = gc->fields()->findItems("level", Qt::MatchExactly);
    ASSERT_FALSE(level.isEmpty());
    level.first()->setSelected(true);
    gc->listValues();
    ASSERT_GT(gc->values()->count(), 0);
    gc->values()->item(0)->setSelected(true);
    gc->newValue()->setText("ZZ");
    // Undo is off until a change is recorded; after the change it restores the old values and
    // turns itself off again.
    EXPECT_FALSE(main->action("Edit|Undo")->isEnabled());
    gc->globalChange();
    EXPECT_NE(levels(), before);
    ASSERT_TRUE(main->action("Edit|Undo")->isEnabled());
    main->action("Edit|Undo")->trigger();
    EXPECT_EQ(levels(), before);
    EXPECT_FALSE(main->action("Edit|Undo")->isEnabled());

    // With a plot open the Table Manager does not open.
    main->action("Plot|All Points")->trigger();
    ASSERT_NE(session->plotWindow(), nullptr);
    // Cleared so that the refusal is the only text expected.
    prompts.clear();
    main->action("Edit|Table Manager")->trigger();
    EXPECT_EQ(prompts.texts(),
              QStringList{"You must close current plot before using Table Manager."});
}

// Edit > "Level Changes" opens the plotfile editor in level mode on the "->" plotfiles; its
// button shows the level change window modally on the editor's plotfile.
TEST_F(MaintenanceFlow, LevelChangesThroughThePlotfileEditor) {
    main->startUp(summary.databasePath);
    ASSERT_TRUE(session->site().isOpen());
    db::Database& db = session->site().db();
    main->show();

    // With no plotfile named OLD->NEW, the command explains the naming rule; any editor it still
    // shows is closed.
    main->action("Edit|Level Changes")->trigger();
    EXPECT_EQ(prompts.texts().last(),
              "For global level changes, you must create plotfiles containing the cases you wish "
              "to change.  These plotfiles must be named as OLDLEVEL->NEWLEVEL");
    if (auto* e = shown<sel::frmPlotFileEdit>()) e->close();
    settle();

    // Of the two new plotfiles only "1->9" has the arrow, so the editor lists that one alone;
    // refreshing the catalogue lets the program see the new tables.
    ASSERT_TRUE(db::CreatePlotfileTable(db, "1->9", session->site().keys));
    ASSERT_TRUE(db::CreatePlotfileTable(db, "plain", session->site().keys));
    db.catalogue().refresh();
    main->action("Edit|Level Changes")->trigger();
    auto* editor = shown<sel::frmPlotFileEdit>();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->windowTitle(), "Global Level Change Plotfiles");
    ASSERT_EQ(editor->plotfileList()->count(), 1);
    EXPECT_EQ(editor->plotfileList()->itemText(0), "1->9");
    ASSERT_TRUE(editor->updateLevelButton()->isVisible());

    QString title, chosen;
    // Stands in for the modal loop: records the dialog's title and the level change window's
    // current plotfile, then rejects so that the click returns.
    DialogRunnerGuard runner([&](QDialog& d) {
        title = d.windowTitle();
        if (auto* w = d.findChild<rec::frmLevelChanges*>())
            if (w->plotfiles()->currentItem()) chosen = w->plotfiles()->currentItem()->text();
        return int(QDialog::Rejected);
    });
    editor->updateLevelButton()->click();
    EXPECT_EQ(title, "Auto Update Level Changes");
    EXPECT_EQ(chosen, "1->9");
}
