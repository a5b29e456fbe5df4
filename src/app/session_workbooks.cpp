// The workbook commands of the File, Edit, Plot and View menus, the workbook clipboard,
// "Select Data", "Build SQL Query" and the plotfile editor.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMdiSubWindow>
#include <QMenu>

#include "analyses/ui/orientationwindows.h"
#include "app/mdimain.h"
#include "app/session.h"
#include "selection/clipboard.h"
#include "selection/savedqueries.h"
#include "selection/tablelists.h"
#include "selection/ui/frmplotfileedit.h"
#include "selection/ui/querywindows.h"
#include "selection/ui/workbookwindows.h"
#include "selection/workbookcommands.h"
#include "shell/displaysettings.h"
#include "shell/prompter.h"

namespace qx::app {

namespace {

// Paste menu paths switched together by setPasteItems.
const char* const kPasteItems[] = {"Edit|Paste WorkBook Data"};

// Shows and raises the window in slot when it is a W and returns it; otherwise returns null.
// Callers use a non-null result to avoid building a second window.
template <typename W>
W* raise(QPointer<QWidget>& slot) {
    auto* w = qobject_cast<W*>(slot.data());
    if (w) {
        w->show();
        w->raise();
    }
    return w;
}

}  // namespace

void Session::setPasteItems(bool on) {
    for (const char* p : kPasteItems) main_.setItemEnabled(QString::fromLatin1(p), on);
}

// Save as Workbook needs an open plot, an open database and a workbook plot. Copy follows plotOpen
// alone, and Paste follows whether the database has a clipboard.
void Session::setWorkbookItems(bool plotOpen) {
    const bool workbook = plotOpen && site_.isOpen() &&
                          sel::WorkbookCommands(*site_.MainDB, plot_, colours()).plotIsWorkbook();
    main_.setItemEnabled(QStringLiteral("File|Save Current Plot as Workbook"), workbook);
    main_.setItemEnabled(QStringLiteral("Edit|Copy Current Plot Data to WorkBook Clipboard"),
                         plotOpen);
    setPasteItems(site_.isOpen() && sel::clipboardExists(*site_.MainDB));
}

// A false result from closePlot stops the open. Inside runPlot the state is reset, marked Opened
// and read. A failed read resets it again, so PlotTable takes the empty state's data table.
void Session::openWorkbook(const QString& workbook) {
    if (!site_.isOpen() || !closePlot()) return;
    runPlot([workbook, this](db::Database& db, CurrentPlotState& st) {
        sel::PlotOutcome out;
        st.reset();
        st.WorkbookName = workbook;
        st.origin = PlotOrigin::Opened;
        out.newPlot = true;
        out.ok = sel::WorkbookStore(db, st, colours()).ReadWorkbook();
        if (!out.ok) st.reset();
        st.PlotTable = st.WorkbookDataTable;
        return out;
    });
    if (!window_) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget()))
        sub->setWindowTitle(workbook);
    // The label file is the workbook's name plus ".lbl" in DataPath; for workbook A it is A.lbl.
    // It is loaded only when DataPath is set, the file exists and the user answers Yes.
    const QString labels = QDir(site_.paths.DataPath).filePath(workbook + QStringLiteral(".lbl"));
    if (!site_.paths.DataPath.isEmpty() && QFileInfo::exists(labels) &&
        prompter().message(
            QStringLiteral("Load Title and Labels for ") + workbook + QStringLiteral("?"),
            Buttons::YesNo) == Answer::Yes) {
        window_->controller().annotations().file = labels;
        window_->controller().loadTitleAndLabels(true);
    }
}

// Closes the manager when it is hidden, no database is open or no workbook table is loaded.
// Otherwise the manager is built once, given its colours before LoadSubSets, and raised.
void Session::showSubsetManager(bool show) {
    auto* w = qobject_cast<sel::frmPlotOverlays*>(subsets_.data());
    if (!show || !site_.isOpen() || plot_.WorkbookDataTable.isEmpty()) {
        if (w) w->close();
        return;
    }
    if (!w) {
        w = new sel::frmPlotOverlays(site_, plot_, &main_);
        w->setAttribute(Qt::WA_DeleteOnClose);
        subsets_ = w;
        w->backColour = displaySettings().PlotBackColor;
        w->defaultColour = displaySettings().DefaultPointColor;
        w->LoadSubSets();
        connect(w, &sel::frmPlotOverlays::plotChanged, this, [this] {
            if (window_) window_->controller().showPlot();
        });
        connect(w, &sel::frmPlotOverlays::subsetTicked, this, [this] { subsetTicked(); });
        connect(w, &sel::frmPlotOverlays::pasteRequested, this,
                [this] { main_.action(QStringLiteral("Edit|Paste WorkBook Data"))->trigger(); });
        connect(w, &sel::frmPlotOverlays::gridRequested, this, [this](int index) {
            // An index outside the plot's subsets is ignored; otherwise the grid opens on that
            // subset's number.
            if (index < 0 || index >= int(plot_.subsets.size())) return;
            openGrid(plot_.subsets[std::size_t(index)].number);
        });
        // The plot is redrawn only when a valid dialog is accepted. The subset list is reloaded in
        // every case.
        connect(w, &sel::frmPlotOverlays::propertiesRequested, this, [this, w](const QString& s) {
            sel::SubsetProperties d(*site_.MainDB, plot_, plot_.WorkbookName, s, w);
            if (d.valid() && d.exec() == QDialog::Accepted && window_)
                window_->controller().showPlot();
            w->LoadSubSets();
        });
    }
    w->show();
    w->raise();
}

// The histogram window is looked up by object name among the main window's direct children, and it
// is refreshed only while visible.
void Session::subsetTicked() {
    // An open histogram window follows a tick: it counts the pairs now drawn.
    auto* h = main_.findChild<analyses::frmOrientations*>(QStringLiteral("frmOrientations"),
                                                          Qt::FindDirectChildrenOnly);
    if (h && h->isVisible()) h->refresh();
}

// With the manager open, the change goes through its checkbox and setSubsetPlotted so the window
// stays in step. Without it, the plot is redrawn and the histogram refreshed only when
// WorkbookCommands succeeds.
void Session::setSubsetShown(int index, bool shown) {
    if (index < 0 || index >= int(plot_.subsets.size()) || !site_.isOpen()) return;
    if (auto* w = qobject_cast<sel::frmPlotOverlays*>(subsets_.data())) {
        if (QCheckBox* c = w->checkBox(index)) c->setChecked(shown);
        w->setSubsetPlotted(index, shown);
        return;
    }
    if (!sel::WorkbookCommands(*site_.MainDB, plot_, colours())
             .setSubsetPlotted(size_t(index), shown))
        return;
    if (window_) window_->controller().showPlot();
    subsetTicked();
}

void Session::wireWorkbooks() {
    // An empty name cancels the command. If creating or reading the workbook fails, the database
    // error is shown and the state is reset.
    main_.setHandler(QStringLiteral("File|New WorkBook (Empty)"), [this] {
        if (!site_.isOpen() || !closePlot()) return;
        db::Database& db = *site_.MainDB;
        sel::WorkbookStore store(db, plot_, colours());
        const QString name = store.AskWorkbookName(QString());
        if (name.isEmpty()) return;
        // An empty workbook is current: the next plot adds its first subset to it.
        plot_.reset();
        plot_.WorkbookName = name;
        plot_.origin = PlotOrigin::Opened;
        if (!store.CreateWorkbook() || !store.ReadWorkbook()) {
            prompter().message(db.lastError().description);
            plot_.reset();
        }
    });
    // Shared by two menu items and button Command9. An open list is raised; otherwise the cache is
    // invalidated so the workbook list is read fresh, and an empty list gives a message instead of
    // a window.
    auto openList = [this] {
        if (!site_.isOpen()) return;
        if (raise<sel::frmShowWorkbooks>(workbooks_)) return;
        sel::tableListCache().invalidate();
        if (sel::tableListCache().refresh(*site_.MainDB).workbooks.isEmpty()) {
            prompter().message(QStringLiteral("No WorkBooks yet defined"));
            return;
        }
        auto* w = new sel::frmShowWorkbooks(site_, plot_, &main_);
        workbooks_ = w;
        connect(w, &sel::frmShowWorkbooks::plotWorkbook, this,
                [this](const QString& wb) { openWorkbook(wb); });
        w->show();
    };
    main_.setHandler(QStringLiteral("File|Open Workbook"), openList);
    main_.setHandler(QStringLiteral("Plot|Workbook"), openList);
    main_.setButtonHandler(QStringLiteral("Command9"), openList);
    // The window title changes only when the save reports Saved.
    main_.setHandler(QStringLiteral("File|Save Current Plot as Workbook"), [this] {
        if (!site_.isOpen() || plot_.WorkbookDataTable.isEmpty()) return;
        sel::WorkbookCommands wc(*site_.MainDB, plot_, colours());
        if (wc.SaveCurrentPlotAsWorkbook() != sel::WorkbookCommands::SaveResult::Saved) return;
        if (window_)
            if (auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget()))
                sub->setWindowTitle(plot_.WorkbookName);
    });

    // A negative count is an error. A count of zero with no clipboard is silent; zero with an
    // existing clipboard still reports "0 records" and enables Paste.
    main_.setHandler(QStringLiteral("Edit|Copy Current Plot Data to WorkBook Clipboard"), [this] {
        if (!window_ || !site_.isOpen() || refuseProjectedView()) return;
        const plot::VisibleArea a = window_->controller().visibleArea();
        const qint64 n = sel::CopyToClipboard(*site_.MainDB, plot_, a.hName, a.vName, a.h, a.v);
        if (n < 0) {
            prompter().message(site_.MainDB->lastError().description);
            return;
        }
        if (n == 0 && !sel::clipboardExists(*site_.MainDB)) return;
        setPasteItems(true);
        prompter().message(QString::number(n) + QStringLiteral(" records sent to clipboard"));
    });
    // After pasting, the Paste items follow whether a clipboard is still there, and an open subset
    // manager reloads its list.
    main_.setHandler(QStringLiteral("Edit|Paste WorkBook Data"), [this] {
        if (!site_.isOpen()) return;
        runPlot([this](db::Database& db, CurrentPlotState& st) {
            return sel::PasteWorkbookData(db, st, colours());
        });
        setPasteItems(sel::clipboardExists(*site_.MainDB));
        if (auto* w = qobject_cast<sel::frmPlotOverlays*>(subsets_.data())) w->LoadSubSets();
    });
    // The checkable Subset Manager item shows or hides the manager through its toggled signal.
    if (QAction* a = main_.action(QStringLiteral("View|Subset Manager")))
        connect(a, &QAction::toggled, this, [this](bool on) { showSubsetManager(on); });

    main_.setHandler(QStringLiteral("Edit|Edit PlotFiles"), [this] { openPlotfileEditor({}); });

    // Shared with button Command8, and only one selection window is open at a time. Of the three
    // plot requests, only the table request closes the current plot first.
    auto openDataSelect = [this] {
        if (!site_.isOpen() || raise<sel::frmDataSelect>(dataSelect_)) return;
        auto* w = new sel::frmDataSelect(site_, overlayTables(), &main_);
        dataSelect_ = w;
        connect(w, &sel::frmDataSelect::plotPlotfile, this, [this](const QString& p) {
            runPlot([this, p](db::Database& db, CurrentPlotState& st) {
                return sel::PlotValuesPlot(db, st, {sel::joinQuery(p), p, PlotOrigin::NewPlot},
                                           colours());
            });
        });
        connect(w, &sel::frmDataSelect::plotQuery, this, [this](const QString& q) {
            runPlot([this, q](db::Database& db, CurrentPlotState& st) {
                return sel::PlotSavedQuery(db, st, q, colours());
            });
        });
        connect(w, &sel::frmDataSelect::plotTable, this, [this](const QString& t) {
            if (!closePlot()) return;
            runPlot([this, t](db::Database& db, CurrentPlotState& st) {
                return sel::PlotTableDirectly(db, st, t, colours());
            });
        });
        // A new query viewer is made for each request and is not tracked.
        connect(w, &sel::frmDataSelect::editQuery, this, [this](const QString& q) {
            auto* e = new sel::frmViewQuery(*site_.MainDB, q, &main_);
            e->show();
        });
        connect(w, &sel::frmDataSelect::editPlotfile, this,
                [this](const QString& p) { openPlotfileEditor(p); });
        w->show();
    };
    main_.setHandler(QStringLiteral("Plot|Plotfile, Query, or Overlay"), openDataSelect);
    main_.setButtonHandler(QStringLiteral("Command8"), openDataSelect);

    // Only one query builder is open at a time; each plot request runs its SQL under the given
    // title.
    main_.setHandler(QStringLiteral("Plot|Build Query (SQL)"), [this] {
        if (!site_.isOpen() || raise<sel::frmBuildQuery>(buildQuery_)) return;
        auto* w = new sel::frmBuildQuery(*site_.MainDB, &main_);
        buildQuery_ = w;
        connect(w, &sel::frmBuildQuery::plotRequested, this,
                [this](const QString& sql, const QString& title) {
                    runPlot([this, sql, title](db::Database& db, CurrentPlotState& st) {
                        return sel::PlotValuesPlot(db, st, {sql, title, PlotOrigin::NewPlot},
                                                   colours());
                    });
                });
        w->show();
    });
}

void Session::wirePlotWindowWorkbooks(plot::frmPlot* w) {
    QMenu* m = w->popupMenu();
    m->addSeparator();
    // The popup items trigger the main window's actions, so the same checks apply. Paste's enabled
    // state is worked out again each time the menu is about to show.
    QObject::connect(
        m->addAction(QStringLiteral("Copy records to WorkBook Clipboard")), &QAction::triggered,
        this, [this] {
            main_.action(QStringLiteral("Edit|Copy Current Plot Data to WorkBook Clipboard"))
                ->trigger();
        });
    QAction* paste = m->addAction(QStringLiteral("Paste WorkBook Data"));
    QObject::connect(paste, &QAction::triggered, this, [this] {
        main_.action(QStringLiteral("Edit|Paste WorkBook Data"))->trigger();
    });
    QObject::connect(m, &QMenu::aboutToShow, paste, [this, paste] {
        paste->setEnabled(site_.isOpen() && sel::clipboardExists(*site_.MainDB));
    });
    // A pick while the plotfile editor is open fills its Unit and ID boxes.
    connect(w, &plot::frmPlot::pickedChanged, this, [this](const plot::PickedObject& p) {
        if (auto* e = qobject_cast<sel::frmPlotFileEdit*>(plotfileEdit_.data()))
            e->setUnitId(p.unit, p.id);
    });
}

// fresh records whether an editor existed before the call. The pointer is read again because
// openPlotfileEditor may create the editor, and a null result means none could be opened.
sel::frmPlotFileEdit* Session::openLevelChangeEditor() {
    if (!site_.isOpen()) return nullptr;
    auto* w = qobject_cast<sel::frmPlotFileEdit*>(plotfileEdit_.data());
    const bool fresh = !w;
    openPlotfileEditor(QString());
    w = qobject_cast<sel::frmPlotFileEdit*>(plotfileEdit_.data());
    if (!w) return nullptr;
    // An editor already open keeps its list unless it is empty.
    if (fresh) w->plotfileList()->clear();
    w->setLevelMode(true);
    return w;
}

// An open editor with no name given is only raised, not reloaded. With a name, or when new, the
// editor loads that name.
void Session::openPlotfileEditor(const QString& only) {
    if (!site_.isOpen()) return;
    auto* w = qobject_cast<sel::frmPlotFileEdit*>(plotfileEdit_.data());
    if (w && only.isEmpty()) {
        w->raise();
        return;
    }
    if (!w) {
        w = new sel::frmPlotFileEdit(site_, plot_, &main_);
        plotfileEdit_ = w;
        w->ChangeColor(displaySettings().HighlightColor);
        // Option 1 maps to UnSelect, 2 to Invert and anything else to Select; the mouse is then
        // switched to Highlight.
        connect(w, &sel::frmPlotFileEdit::selectionOptionChanged, this, [this](int option) {
            if (!window_) return;
            plot::PlotController& c = window_->controller();
            c.highlightChoice = option == 1   ? plot::HighlightChoice::UnSelect
                                : option == 2 ? plot::HighlightChoice::Invert
                                              : plot::HighlightChoice::Select;
            c.setAction(plot::MouseAction::Highlight);
        });
        // When the editor goes away, the plot's mouse returns to Pick.
        connect(w, &QObject::destroyed, this, [this] {
            if (window_) window_->controller().setAction(plot::MouseAction::Pick);
        });
    }
    w->load(only);
    // The editor is told whether a plot window exists.
    w->setPlotOpen(window_ != nullptr);
    w->show();
    w->raise();
}

}  // namespace qx::app
