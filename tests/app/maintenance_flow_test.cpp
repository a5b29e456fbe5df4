// Data maintenance and the Table Manager through the real main window, headless.

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>

#include "app/programfixture.h"
#include "records/ui/maintenancewindows.h"
#include "selection/ui/frmtablemanager.h"
#include "selection/ui/querywindows.h"
#include "shell/ini.h"

using namespace qx;

namespace {

class MaintenanceFlow : public ProgramFixture {
  protected:
    template <class W>
    W* shown() const {
        for (W* w : main->findChildren<W*>())
            if (w->isVisible()) return w;
        return nullptr;
    }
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
    prompts.pushInput("shots");
    ASSERT_TRUE(tm->manager().drop({sel::TmKind::DataTable, "xyz"}, sel::TmList::Overlays, false));
    tm->parentWidget()->close();  // the window's frame, as the user closes it
    settle();
    // The demo's own overlays stay, ticks kept; the new one takes its sorted place.
    int at = -1;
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
        return db.fetchAll("SELECT LEVEL FROM Context ORDER BY Unit, ID").columns.at(0);
    };
    const auto before = levels();
    main->action("Edit|Global Changes")->trigger();
    auto* gc = shown<rec::frmGlobalChange>();
    ASSERT_NE(gc, nullptr);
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
    prompts.clear();
    main->action("Edit|Table Manager")->trigger();
    EXPECT_EQ(prompts.texts(),
              QStringList{"You must close current plot before using Table Manager."});
}
