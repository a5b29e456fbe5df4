// Data maintenance and the Table Manager, wired to the main window: Edit > "Define Missing
// Values", "Global Changes", "Level Changes", "Undo" (the latest global or level change),
// "Table Manager", and Overlays > "Add/Remove". Closing the Table Manager rebuilds the
// Overlays menu and "[OverLays]" from its Overlays list.

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/mdimain.h"
#include "app/session.h"
#include "plot/overlays.h"
#include "plot/ui/frmgrid.h"
#include "records/maintenance.h"
#include "records/ui/maintenancewindows.h"
#include "selection/tablelists.h"
#include "selection/ui/frmplotfileedit.h"
#include "selection/ui/frmtablemanager.h"
#include "selection/ui/querywindows.h"
#include "selection/ui/workbookwindows.h"
#include "shell/displaysettings.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"

namespace qx::app {

namespace {

// Created once per session and parented to it, so it lives as long as the Session. The menu
// handlers capture its raw pointer. It holds the one undo store and the Table Manager pointer that
// the handlers share.
class MaintenanceHost : public QObject {
  public:
    MaintenanceHost(Session& s, MDImain& m) : QObject(&s), session_(s), main_(m) {}

    rec::UndoStore undo;
    // A QPointer that becomes null once the Table Manager's subwindow closes and deletes it, so
    // the next command builds a fresh one instead of activating a dead widget.
    QPointer<QWidget> tableManager;

    db::Site& site() { return session_.site(); }
    // Lists the site's overlay captions in Overlays order. This list is handed to the table-list
    // cache refreshes and to the Table Manager.
    QStringList overlayCaptions() {
        QStringList out;
        for (const auto& o : site().Overlays) out << o.caption;
        return out;
    }
    // Calls refresh on the shared cache on every use, so each command gets a list built from the
    // current database and overlay captions.
    QStringList dataTables() {
        return sel::tableListCache().refresh(site().db(), overlayCaptions()).dataTables;
    }
    // With WA_DeleteOnClose, closing the subwindow deletes it together with the widget. Callers
    // keep QPointers or callbacks rather than raw widget pointers.
    QMdiSubWindow* show(QWidget* w) {
        QMdiSubWindow* sub = main_.mdiArea()->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->show();
        return sub;
    }
    // Undo is enabled only while a site is open and the store reports something undoable for that
    // database. This runs after every recorded change, after an undo, on each database open and
    // once at wiring.
    void undoChanged() {
        const bool on = site().isOpen() && undo.available(site().db());
        main_.setItemEnabled(QStringLiteral("Edit|Undo"), on);
        // The caption stays "Undo" (items are found by caption); the tip says what it undoes.
        if (QAction* a = main_.action(QStringLiteral("Edit|Undo")))
            a->setStatusTip(on ? QStringLiteral("Undo the ") + undo.description() : QString());
    }

    void missingValues() {
        if (!site().isOpen()) return;
        // The dialog is on the stack and modal, so it is gone once execDialog returns.
        rec::frmMissingValues dlg(site().db(), dataTables(), site().paths.DatabaseINIFile, &main_);
        execDialog(dlg);
    }

    void globalChanges() {
        if (!site().isOpen()) return;
        const CurrentPlotState& st = session_.plot();
        // The window is non-modal. It gets the plotted table only while a plot shows, else an
        // empty string.
        auto* w = new rec::frmGlobalChange(site().db(), dataTables(),
                                           st.PlotShowing() ? st.PlotTable : QString(), undo);
        w->onChanged = [this] { undoChanged(); };
        w->onPlot = [this](const QString& sql, const QString& title) { plot(sql, title); };
        show(w);
    }

    // "Plot" of the global change: added to the open plot on Yes, else a new plot.
    void plot(const QString& sql, const QString& title) {
        // This relies on short-circuiting. With no plot window it goes straight to runPlot. With
        // one, Yes proceeds and No tries closePlot; if closePlot fails, nothing is plotted.
        if (session_.plotWindow() &&
            prompter().message(QStringLiteral("Add points to current Table?"), Buttons::YesNo) !=
                Answer::Yes &&
            !session_.closePlot())
            return;
        const sel::LoadColours colours{displaySettings().DefaultPointColor};
        // sql, title and colours are captured by value, so the callback holds no reference to this
        // call's locals.
        session_.runPlot([sql, title, colours](db::Database& db, CurrentPlotState& st) {
            return sel::PlotValuesPlot(db, st, {sql, title, PlotOrigin::NewPlot}, colours);
        });
    }

    // The plotfile editor in level mode; its "Update Level Changes" shows the level change
    // window modally and refreshes the editor afterwards.
    void levelChanges() {
        // A null editor means it could not be opened, and nothing further is set up.
        sel::frmPlotFileEdit* e = session_.openLevelChangeEditor();
        if (!e) return;
        // With no plotfiles only the message appears, but the update handler below is still
        // installed.
        if (e->plotfileList()->count() == 0) {
            prompter().message(
                QStringLiteral("For global level changes, you must create plotfiles containing "
                               "the cases you wish to change.  These plotfiles must be named as "
                               "OLDLEVEL->NEWLEVEL"));
        } else {
            e->setWindowTitle(QStringLiteral("Global Level Change Plotfiles"));
            e->choose(e->plotfileList()->itemText(0));
        }
        // The editor is captured as a QPointer so the checks below notice if it is destroyed while
        // the modal dialog runs.
        e->onUpdateLevelChanges = [this, e = QPointer<sel::frmPlotFileEdit>(e)] {
            if (!site().isOpen()) return;
            QStringList plotfiles;
            // Only names in the OLDLEVEL->NEWLEVEL form are kept: "A->B" is offered, "Survey" is
            // not.
            for (const QString& p :
                 sel::tableListCache().refresh(site().db(), overlayCaptions()).plotfiles)
                if (p.contains(QStringLiteral("->"))) plotfiles << p;
            // The dialog lives on the stack. The change window and the Cancel button are parented
            // to it and are deleted with it.
            QDialog d(&main_);
            d.setWindowTitle(QStringLiteral("Auto Update Level Changes"));
            auto* l = new QVBoxLayout(&d);
            auto* w = new rec::frmLevelChanges(site().db(), plotfiles, undo, &d);
            w->onChanged = [this] { undoChanged(); };
            if (e) {
                // MatchFixedString compares whole names without regard to case. When the editor's
                // current plotfile is listed, it is selected and loaded so the dialog opens on it.
                const auto at = w->plotfiles()->findItems(e->current(), Qt::MatchFixedString);
                if (!at.isEmpty()) {
                    w->plotfiles()->setCurrentItem(at.first());
                    w->plotfileChosen();
                }
            }
            auto* cancel = new QPushButton(QStringLiteral("Cancel"), &d);
            connect(cancel, &QPushButton::clicked, &d, &QDialog::reject);
            l->addWidget(w);
            l->addWidget(cancel, 0, Qt::AlignRight);
            execDialog(d);
            if (e) e->load();
        };
    }

    // An empty description means nothing to undo, and the command returns silently. Otherwise the
    // result is reported, e.g. "12 rows restored." or the database's last error, and the Undo item
    // is refreshed either way.
    void undoLast() {
        if (!site().isOpen()) return;
        const QString what = undo.description();
        if (what.isEmpty() ||
            prompter().message(QStringLiteral("Undo the ") + what + QStringLiteral("?"),
                               Buttons::YesNo) != Answer::Yes)
            return;
        qint64 rows = 0;
        if (undo.undo(site().db(), &rows))
            prompter().message(QStringLiteral("%1 rows restored.").arg(rows));
        else
            prompter().message(site().db().lastError().description);
        undoChanged();
    }

    // Only one Table Manager exists at a time, and it cannot open while a plot window is present.
    void openTableManager() {
        if (!site().isOpen()) return;
        if (session_.plotWindow()) {
            prompter().message(
                QStringLiteral("You must close current plot before using Table Manager."));
            return;
        }
        if (tableManager) {
            // The widget's parent is the QMdiSubWindow created by addSubWindow, so activating that
            // subwindow brings the existing manager forward.
            main_.mdiArea()->setActiveSubWindow(
                qobject_cast<QMdiSubWindow*>(tableManager->parentWidget()));
            return;
        }
        // The colours are read once, when the manager opens.
        sel::TmColours colours{displaySettings().DefaultPointColor, displaySettings().OverlayColor};
        auto* w = new sel::frmTableManager(site().db(), site().keys, overlayCaptions(), colours);
        w->viewTable = [this](const QString& table) {
            auto* g = new plot::frmGridView(site().db());
            g->Tablename = table;
            g->setWindowTitle(table);
            g->LoadTable();
            show(g);
        };
        w->editQuery = [this](const QString& name) {
            // The query window is a top-level child of the main window, not an MDI subwindow, and
            // deletes itself when closed.
            auto* e = new sel::frmViewQuery(site().db(), name, &main_);
            e->setAttribute(Qt::WA_DeleteOnClose);
            e->show();
        };
        // The Table Manager opens only while no plot shows: the properties are those of a
        // workbook that is not plotted.
        w->subsetProperties = [this, w](const QString& workbook, const QString& subset) {
            CurrentPlotState none;
            sel::SubsetProperties d(site().db(), none, workbook, subset, w);
            // The properties dialog is shown only when it reports itself valid.
            if (d.valid()) execDialog(d);
        };
        w->onClose = [this](sel::frmTableManager& tm) { closed(tm); };
        tableManager = w;
        QMdiSubWindow* sub = show(w);
        // Clearing the min/max hint leaves the manager subwindow without minimise and maximise
        // buttons.
        sub->setWindowFlags(sub->windowFlags() & ~(Qt::WindowMinMaxButtonsHint));
        // Every activation checks again: a plot opened meanwhile holds its workbook.
        connect(main_.mdiArea(), &QMdiArea::subWindowActivated, w, [this, sub](QMdiSubWindow* a) {
            // Activations of other subwindows are ignored. A queued close is used so the subwindow
            // is not closed inside its own activation signal.
            if (a != sub || !session_.plotWindow()) return;
            prompter().message(
                QStringLiteral("You must close current plot before using Table Manager."));
            // Closed once the activation has finished.
            QMetaObject::invokeMethod(sub, &QWidget::close, Qt::QueuedConnection);
        });
    }

    // Nothing happens unless the manager reports changed overlays and the site is still open. The
    // order is: rebuild the entries, save the list to the database INI, rebuild the menu items,
    // then let the overlay host reload its tables.
    void closed(sel::frmTableManager& tm) {
        if (!tm.manager().overlaysChanged() || !site().isOpen()) return;
        db::Site& s = site();
        s.Overlays = sel::rebuildOverlayEntries(s.Overlays, tm.manager().overlays());
        if (s.Overlays.size() > 20)
            prompter().message(
                QStringLiteral("Only the first 20 overlays are kept in the "
                               "Overlays menu."));
        plot::writeOverlayList(s.paths.DatabaseINIFile, s.Overlays, s.UnitsOverlay);
        session_.refreshOverlayItems();
        if (session_.reloadOverlays) session_.reloadOverlays();
    }

  private:
    Session& session_;
    MDImain& main_;
};

}  // namespace

// Both "Edit|Table Manager" and "Overlays|Add/Remove" open the same Table Manager. The final
// undoChanged sets the Undo item's starting state.
void Session::wireMaintenance() {
    auto* host = new MaintenanceHost(*this, main_);
    main_.setHandler(QStringLiteral("Edit|Define Missing Values"),
                     [host] { host->missingValues(); });
    main_.setHandler(QStringLiteral("Edit|Global Changes"), [host] { host->globalChanges(); });
    main_.setHandler(QStringLiteral("Edit|Level Changes"), [host] { host->levelChanges(); });
    main_.setHandler(QStringLiteral("Edit|Undo"), [host] { host->undoLast(); });
    main_.setHandler(QStringLiteral("Edit|Table Manager"), [host] { host->openTableManager(); });
    main_.setHandler(QStringLiteral("Overlays|Add/Remove"), [host] { host->openTableManager(); });
    connect(&main_, &MDImain::databaseOpened, host, [host] {
        host->undo = rec::UndoStore();
        host->undoChanged();
    });
    host->undoChanged();
}

}  // namespace qx::app
