#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>

#include "database/auxtables.h"
#include "database/coretables.h"
#include "selection/ui/frmtablemanager.h"
#include "shell/prompter.h"

using namespace qx;
using namespace qx::sel;

namespace {

QStringList rows(QListWidget* l) {
    QStringList out;
    for (int i = 0; i < l->count(); ++i) out << l->item(i)->text();
    return out;
}

// The mime data a drag of `src` carries, taken from a list's own drag start.
QMimeData* dragged(frmTableManager& w, TmList from, int row) {
    TmListWidget* l = w.listWidget(from);
    l->setCurrentRow(row);
    const TmSource s = l->sourceOf(l->item(row));
    auto* m = new QMimeData;
    m->setData(
        "application/x-quarrix-table-manager",
        QStringList{QString::number(int(s.kind)), s.name, s.workbook}.join(QChar(1)).toUtf8());
    return m;
}

bool accepts(TmListWidget* l, QMimeData* m, Qt::KeyboardModifiers mods, Qt::DropAction* action) {
    // Qt sends moves and drops to the list a drag entered last.
    QDragEnterEvent e(QPoint(2, 2), Qt::MoveAction | Qt::CopyAction, m, Qt::LeftButton, mods);
    QApplication::sendEvent(l->viewport(), &e);
    *action = e.dropAction();
    return e.isAccepted();
}

}  // namespace

TEST(TableManagerWindow, ListsDragsAndClose) {
    QTemporaryDir dir;
    db::Database db;
    ASSERT_TRUE(db.create(dir.filePath("s.mdb")));
    ASSERT_TRUE(db::CreateSiteTables(db, {}));
    ASSERT_TRUE(
        db.execute("INSERT INTO XYZ (Unit, ID, Suffix, X, Y, Z) VALUES ('A', ?, 0, 1, 2, 3)",
                   {db::JustifyID("1", 15)}));
    ScriptedPrompter p;
    PrompterGuard g(&p);
    frmTableManager w(db, {}, {}, {});
    w.show();  // drops reach only shown lists
    EXPECT_EQ(rows(w.listWidget(TmList::Workbooks)).value(0), "New Workbook");
    EXPECT_TRUE(rows(w.listWidget(TmList::DataTables)).contains("xyz"));
    EXPECT_TRUE(rows(w.listWidget(TmList::PlotFiles)).contains("last import"));

    // Dragging XYZ: refused by Subsets, taken by Overlays as a move, or a copy with Ctrl.
    const int xyz = rows(w.listWidget(TmList::DataTables)).indexOf("xyz");
    QMimeData* m = dragged(w, TmList::DataTables, xyz);
    Qt::DropAction action;
    EXPECT_FALSE(accepts(w.listWidget(TmList::Subsets), m, Qt::NoModifier, &action));
    EXPECT_TRUE(accepts(w.listWidget(TmList::Overlays), m, Qt::NoModifier, &action));
    EXPECT_EQ(action, Qt::MoveAction);
    EXPECT_TRUE(accepts(w.listWidget(TmList::Overlays), m, Qt::ControlModifier, &action));
    EXPECT_EQ(action, Qt::CopyAction);
    // Selecting it makes View a "View" button; a query an "Edit" one.
    w.select(TmList::DataTables, "xyz");
    EXPECT_EQ(w.viewButton()->text(), "View");
    EXPECT_TRUE(w.viewButton()->isEnabled());

    // A drop on Overlays: XYZ is copied under the name given, and the list shows it.
    p.pushInput("shots");
    accepts(w.listWidget(TmList::Overlays), m, Qt::NoModifier, &action);
    QDropEvent drop(QPointF(2, 2), Qt::MoveAction | Qt::CopyAction, m, Qt::LeftButton,
                    Qt::NoModifier);
    QApplication::sendEvent(w.listWidget(TmList::Overlays)->viewport(), &drop);
    EXPECT_EQ(rows(w.listWidget(TmList::Overlays)), QStringList{"shots"});
    EXPECT_TRUE(rows(w.listWidget(TmList::DataTables)).contains("xyz"));
    delete m;

    bool closed = false;
    w.onClose = [&](frmTableManager& tm) {
        closed = true;
        EXPECT_TRUE(tm.manager().overlaysChanged());
        EXPECT_EQ(tm.manager().overlays(), QStringList{"shots"});
    };
    w.close();
    EXPECT_TRUE(closed);
}
