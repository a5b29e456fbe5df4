/*
 * Ties the main window to the open site database and to one current plot window. The constructor
 * installs the opener the main window calls, wires menu items and buttons to handlers, and reacts
 * to a database being opened and to display changes. A plot runs through runPlot, which closes a
 * finished plot, runs the query under a progress window and then opens or reuses the frmPlot.
 * Closing that window goes through a guard that defers while long work runs and asks about unnamed
 * workbooks. It ends in onPlotWindowGone, which closes the dependent tools and settles the plot's
 * tables. DbPlotSource answers the plot's database questions only while the site is open.
 */
#include "app/session.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>

#include "analyses/ui/orientationwindows.h"
#include "app/convertjet.h"
#include "app/mdimain.h"
#include "app/optimizewindow.h"
#include "app/plotdisplay.h"
#include "database/coretables.h"
#include "database/jetreader.h"
#include "database/plotqueries.h"
#include "database/shotqueries.h"
#include "database/ui/frmupdatedb.h"
#include "fieldexchange/ui/addfieldce.h"
#include "fieldexchange/ui/convertwizardwindow.h"
#include "plot/ui/frmplot.h"
#include "plot/ui/frmrefits.h"
#include "records/checkdigit.h"
#include "records/ui/frmedit.h"
#include "selection/tablelists.h"
#include "selection/ui/frmselect.h"
#include "selection/ui/workbookwindows.h"
#include "selection/workbook.h"
#include "selection/workbookcommands.h"
#include "shell/appstate.h"
#include "shell/displaysettings.h"
#include "shell/longwork.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"

namespace qx::app {

// The plot's questions to the database: the object of a record counter, where an object
// lies in the plot, whether it exists at all, and the unit under a position.
class DbPlotSource : public plot::PlotDataSource {
  public:
    // Holds references only, so the site and the plot state must outlive the source.
    DbPlotSource(db::Site& site, CurrentPlotState& st) : site_(site), st_(st) {}

    // No answer without an open database or a plot table; otherwise the record counter is looked
    // up in the plot's data table.
    std::optional<UnitId> unitIdOf(std::int32_t rc) override {
        db::Database* db = database();
        if (!db || st_.WorkbookDataTable.isEmpty()) return std::nullopt;
        const auto o = db::ShotQueries(*db).objectOfRecord(st_.WorkbookDataTable, rc);
        if (!o) return std::nullopt;
        return UnitId{o->unit, o->id};
    }
    std::vector<std::pair<std::int32_t, UnitId>> unitIdsOf(
        const std::vector<std::int32_t>& rcs) override {
        std::vector<std::pair<std::int32_t, UnitId>> out;
        db::Database* db = database();
        if (!db || st_.WorkbookDataTable.isEmpty()) return out;
        // Unit and ID are trimmed of surrounding blanks before they reach the plot.
        for (const auto& [rc, ui] : db::PlotTableQueries(*db).unitIdsOf(st_.WorkbookDataTable, rcs))
            out.emplace_back(rc, UnitId{ui.first.trimmed(), ui.second.trimmed()});
        return out;
    }
    std::int32_t findInPlot(const QString& unit, const QString& id) override {
        db::Database* db = database();
        // 0 means not found. An ID longer than the site's ID width cannot match, so it is rejected
        // before it is justified to that width.
        if (!db || st_.WorkbookDataTable.isEmpty() || db::idTooLong(id, idWidth())) return 0;
        return db::ShotQueries(*db).firstRecordOf(st_.WorkbookDataTable, unit,
                                                  db::JustifyID(id, idWidth()));
    }
    bool existsInDatabase(const QString& unit, const QString& id) override {
        db::Database* db = database();
        // Unlike findInPlot, this needs no plot table: it asks the whole database.
        if (!db || db::idTooLong(id, idWidth())) return false;
        return db::ShotQueries(*db).objectExists(unit, db::JustifyID(id, idWidth()));
    }
    QString unitAt(double x, double y) override {
        db::Database* db = database();
        return db ? db::UnitQueries(*db).unitAt(x, y) : QString();
    }

  private:
    // Null once the site is closed, and every query above checks that first.
    db::Database* database() { return site_.isOpen() ? site_.MainDB.get() : nullptr; }
    int idWidth() const { return site_.keys.IDWidth; }
    db::Site& site_;
    CurrentPlotState& st_;
};

namespace {

// Closing an unnamed workbook's window asks whether to keep it; the answer is applied
// when the window is gone.
class PlotCloseGuard : public QObject {
  public:
    using Choice = sel::WorkbookCommands::CloseChoice;
    // drop refers to the session's flag. It is written before accepted runs, so onPlotWindowGone
    // reads the answer given for this close.
    PlotCloseGuard(CurrentPlotState& st, bool& drop, std::function<void()> accepted,
                   QObject* parent, std::function<void()> closing, std::function<Choice()> askSave)
        : QObject(parent),
          st_(st),
          drop_(drop),
          accepted_(std::move(accepted)),
          closing_(std::move(closing)),
          askSave_(std::move(askSave)) {}

  protected:
    // Only close events are handled; every other event passes straight through.
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() != QEvent::Close) return QObject::eventFilter(o, e);
        // Running work may be reading the plot's tables.
        if (longWork().deferWhileBusy([w = QPointer<QObject>(o)] {
                if (auto* sub = qobject_cast<QWidget*>(w.data())) sub->close();
            })) {
            e->ignore();
            return true;
        }
        // Reset on every close, so no close after the first can inherit an earlier Drop.
        drop_ = false;
        if (st_.origin == PlotOrigin::UnnamedWorkbook) {
            // "Save WorkBook?", then the name to keep it under; Cancel of either keeps the
            // window and its tables.
            const Choice c = askSave_();
            if (c == Choice::KeepOpen) {
                e->ignore();
                return true;
            }
            // Any choice other than KeepOpen or Drop keeps the tables when the plot is closed.
            drop_ = c == Choice::Drop;
        }
        if (closing_) closing_();
        // The tables are settled now, while the database that holds them is still open.
        accepted_();
        // Returning the base result lets the close itself go ahead.
        return QObject::eventFilter(o, e);
    }

  private:
    CurrentPlotState& st_;
    bool& drop_;
    std::function<void()> accepted_;
    std::function<void()> closing_;  // the window's own questions (title and labels)
    std::function<Choice()> askSave_;
};

}  // namespace

// The opener lambda captures this session, which is why the destructor uninstalls it.
Session::Session(MDImain& main)
    : main_(main), source_(std::make_unique<DbPlotSource>(site_, plot_)) {
    MDImain::setDatabaseOpener([this](QString& path) { return openDatabase(path); });
    connect(&main_, &MDImain::databaseOpened, this, [this] { afterOpen(); });
    connect(&main_, &MDImain::displayOptionsChanged, this, [this] {
        if (!window_) return;
        plot::PlotController& c = window_->controller();
        // setPlane is used only when the plane in the settings differs from the controller's;
        // otherwise a refresh shows the new options.
        const plot::ViewPlane plane = displaySettings().viewDirection;
        applyDisplay(c, displaySettings());
        if (c.view().plane != plane)
            c.setPlane(plane);
        else
            c.refresh();
    });
    // The handlers are installed once, here. Menu items left without one stay disabled in the main
    // window.
    wireMenus();
    wireOverlays();
    wirePlotOutput();
    wireViews();
    wireExport();
    wireAnalyses();
    wireImages();
    wireLabels();
    wireFinding();
    wireMaintenance();
    wireWorkbooks();
}

Session::~Session() {
    // Uninstalled first, because the opener captures this session.
    MDImain::setDatabaseOpener({});
    // The window may outlive the session, so its connections to this object are cut before the
    // session goes.
    if (window_) window_->disconnect(this);
    // The grid's table lives in the site's database, which goes with the session.
    delete grid_.data();
}

sel::LoadColours Session::colours() const {
    sel::LoadColours c;
    c.defaultPointColor = displaySettings().DefaultPointColor;
    return c;
}

// The main window has a fixed number of overlay items, and the first ones take the site's overlays
// in order. With five items and two overlays, items 0 and 1 show their captions and check states,
// and items 2 to 4 are hidden.
void Session::refreshOverlayItems() {
    const db::Site& s = site_;
    const auto& ov = main_.overlayItems();
    for (int i = 0; i < ov.size(); ++i) {
        const bool on = i < s.Overlays.size();
        ov[i]->setVisible(on);
        if (on) {
            ov[i]->setText(s.Overlays[i].caption);
            ov[i]->setCheckable(true);
            ov[i]->setChecked(s.Overlays[i].on);
        }
    }
    if (main_.overlaySeparator()) main_.overlaySeparator()->setVisible(!s.Overlays.isEmpty());
}

QStringList Session::overlayTables() const {
    QStringList out;
    for (const auto& o : site_.Overlays) out << o.caption;
    return out;
}

// The order matters. The Jet conversion is offered before anything closes, so declining it keeps
// everything. Then the plot closes, then the tool windows, and only after that are the old edit
// and select windows deleted and the new site opened.
MDImain::OpenReply Session::openDatabase(QString& path) {
    // A Jet file cannot be opened; its conversion can. Declined, what is open stays open.
    db::SitePaths paths;
    if (db::derivePaths(path, &paths) && db::isJetFile(paths.MainFileName)) {
        const QString converted = offerJetConversion(paths.MainFileName, &main_);
        // No converted path: report Kept, since nothing has been closed yet.
        if (converted.isEmpty()) return MDImain::OpenReply::Kept;
        // The caller's path is replaced, so the main window titles and records the converted file.
        path = converted;
    }
    if (!closePlot()) return MDImain::OpenReply::Kept;
    // The tool windows hold the open database by reference: they close (the edit form
    // offering its pending changes) while it is still open, and the New Plot and edit
    // windows are never reused for another one. One that refuses keeps the site open.
    if (!main_.ViewClear_Click()) return MDImain::OpenReply::Kept;
    delete edit_.data();
    delete select_.data();
    appState().Editing = false;
    db::OpenHooks hooks;
    hooks.programIni = appState().INIFileName;
    hooks.runCheck = [this](db::Database& d) { return checkDatabase(d); };
    const db::OpenResult r = db::OpenDatabases(site_, path, hooks);
    // Any outcome other than Opened counts as Failed.
    return r.outcome == db::OpenOutcome::Opened ? MDImain::OpenReply::Opened
                                                : MDImain::OpenReply::Failed;
}

// report and optimized may be null. optimized is written only if CheckDatabase calls the
// optimization callback.
bool Session::checkDatabase(db::Database& d, db::CheckReport* report,
                            sel::OptimizeSummary* optimized) {
    // A repair is followed by "Optimize Performance", from the menu as on opening.
    return db::CheckDatabase(
        d, &main_, appState().INIFileName,
        [this, &d, optimized] {
            // The progress window exists only while the optimization runs.
            OptimizeWindow progress(&main_);
            sel::OptimizePerformance(d, overlayTables(), progress, optimized);
        },
        report);
}

// The inner block destroys the progress window before the result message appears.
void Session::optimize(db::Database& d) {
    sel::OptimizeSummary done;
    {
        OptimizeWindow progress(&main_);
        sel::OptimizePerformance(d, overlayTables(), progress, &done);
    }
    prompter().message(sel::optimizeMessage(done));
}

// Runs on databaseOpened, and returns at once if the site is not open.
void Session::afterOpen() {
    const db::Site& s = site_;
    if (!s.isOpen()) return;
    // Items that depend on the database's own settings file.
    if (QPushButton* nb = main_.button(QStringLiteral("cmdNotebook"))) nb->setVisible(true);
    main_.setButtonEnabled(QStringLiteral("cmdNotebook"), !s.NoteBookPath.isEmpty());
    if (QAction* a = main_.action(QStringLiteral("Images|Notebook Image")))
        a->setVisible(!s.NoteBookPath.isEmpty());
    if (QMenu* m = main_.menu(QStringLiteral("Images"))) m->menuAction()->setVisible(true);
    if (QAction* a = main_.action(QStringLiteral("Plot|Recorded Since")))
        a->setVisible(!s.DateField.isEmpty());
    if (QAction* a = main_.action(QStringLiteral("Tools|Look for Records"))) {
        a->setCheckable(true);
        a->setChecked(s.LookingOn);
    }
    refreshQuickPlotItems();
    refreshOverlayItems();
    if (QAction* a = main_.action(QStringLiteral("Overlays|Units"))) {
        a->setCheckable(true);
        a->setChecked(s.UnitsOverlay);
    }
    // Refreshes the cached table lists for this database and its overlays; Last Import is offered
    // only when the lists report one.
    const sel::TableLists& lists = sel::tableListCache().refresh(*s.MainDB, overlayTables());
    main_.setItemEnabled(QStringLiteral("Plot|Last Import"), lists.lastImport);

    // Without the sqidindex index on XYZ the user is asked whether to optimize, and the
    // optimization runs on a yes.
    if (!db::IndexExists(*s.MainDB, QStringLiteral("XYZ"), QStringLiteral("sqidindex")) &&
        db::askOptimize())
        optimize(*s.MainDB);
}

void Session::refreshQuickPlotItems() {
    const db::Site& s = site_;
    const auto& qp = main_.quickPlotItems();
    // The items are shown and enabled in step with the site's quick plots; any surplus items are
    // hidden and disabled.
    for (int i = 0; i < qp.size(); ++i) {
        const bool on = i < s.QuickPlots.size();
        qp[i]->setVisible(on);
        qp[i]->setEnabled(on);
        if (on) qp[i]->setText(s.QuickPlots[i].caption);
    }
    if (main_.quickPlotSeparator()) main_.quickPlotSeparator()->setVisible(!s.QuickPlots.isEmpty());
}

// Reuses the existing selection window when there is one. A negative or out-of-range index only
// shows the window; a valid index builds that quick plot in it.
void Session::openNewPlot(int quickPlot) {
    db::Site& s = site_;
    if (!s.isOpen()) return;
    auto* w = qobject_cast<sel::frmSelect*>(select_.data());
    if (!w) {
        w = sel::frmSelect::open(s, &main_);
        select_ = w;
        // The signals are connected only when the window is created, so a reused window is not
        // wired a second time.
        connect(
            w, &sel::frmSelect::plotRequested, this,
            [this](const QString& sql, const QString& name) {
                runPlot([this, sql, name](db::Database& db, CurrentPlotState& st) {
                    return sel::PlotValuesPlot(db, st, {sql, name, PlotOrigin::NewPlot}, colours());
                });
            });
        connect(w, &sel::frmSelect::quickPlotsChanged, this, [this] { refreshQuickPlotItems(); });
    }
    w->show();
    w->raise();
    if (quickPlot >= 0 && quickPlot < s.QuickPlots.size())
        w->BuildQuickPlot(s.QuickPlots[quickPlot].caption);
}

void Session::showEditForm() {
    db::Site& s = site_;
    // Does nothing without an open site or while editing is already under way.
    if (!s.isOpen() || appState().Editing) return;
    auto* f = qobject_cast<rec::frmEdit*>(edit_.data());
    if (!f) {
        f = new rec::frmEdit(s, &main_);
        f->setAttribute(Qt::WA_DeleteOnClose);
        edit_ = f;
        // The form reaches the plot through the session's plot state and the locateInPlot hook;
        // without a plot window the hook answers 0.
        f->session().plot = &plot_;
        f->session().dataPath = s.paths.DataPath;
        f->session().imagePath = s.ImagePath;
        f->session().locateInPlot = [this](const QString& u, const QString& i,
                                           int suffix) -> std::int32_t {
            if (!window_) return 0;
            window_->controller().getSquid(u, i, suffix);
            return window_->controller().picked().record;
        };
        connect(f, &rec::frmEdit::plotChanged, this, [this] {
            if (window_) window_->controller().refresh();
        });
        connect(f, &rec::frmEdit::plotRedrawNeeded, this, [this] {
            if (window_) window_->controller().refresh();
            main_.setButtonEnabled(QStringLiteral("cmdReDisplay"), false);
        });
    }
    // With no plot window the form opens for an empty picked object.
    plot::PickedObject p;
    if (window_) p = window_->controller().picked();
    f->openForm(p.unit, p.id, p.suffix, p.record);
}

void Session::runPlot(
    const std::function<sel::PlotOutcome(db::Database&, CurrentPlotState&)>& command) {
    db::Site& s = site_;
    if (!s.isOpen()) return;
    // An existing window is closed first only when it has finished or has no data table. If that
    // close is refused or deferred, the command does not run.
    if (window_ && (finished_ || plot_.WorkbookDataTable.isEmpty()) && !closePlot()) return;
    // True when a live window will be reused, so the plot is shown in it instead of in a new
    // window.
    const bool existed = window_ != nullptr && !finished_;
    sel::PlotOutcome out;
    {
        // The block ends the progress before any window is shown or refreshed.
        EventLoopProgress wait(QStringLiteral("plotting"));
        wait.begin(QStringLiteral("Plotting"));
        out = command(*s.MainDB, plot_);
    }
    if (!out.ok) {
        // On failure the reused window is only redrawn, and the menus stay as they were.
        if (existed && window_) window_->controller().refresh();
        return;
    }
    showPlotWindow(!existed);
    setWorkbookItems(true);
    // If the Subset Manager item is checked, the manager is shown and its subsets reloaded for the
    // new plot.
    if (QAction* a = main_.action(QStringLiteral("View|Subset Manager")); a && a->isChecked()) {
        showSubsetManager(true);
        if (auto* w = qobject_cast<sel::frmPlotOverlays*>(subsets_.data())) w->LoadSubSets();
    }
}

void Session::showPlotWindow(bool fresh) {
    // A new frmPlot is built when asked for, when there is none, or when the last one has
    // finished; otherwise the current window shows the plot again.
    if (fresh || !window_ || finished_) {
        plot::frmPlot* w = plot::frmPlot::open(main_.mdiArea(), plot_);
        window_ = w;
        // Kept as a plain object as well, for the destroyed handler below.
        windowObject_ = w;
        // A new window starts unfinished and with no pending drop, so onPlotWindowGone will act
        // once for it.
        dropOnClose_ = false;
        finished_ = false;
        plot::PlotController& c = w->controller();
        c.setDataSource(source_.get());
        applyDisplay(c, displaySettings());
        connect(w, &plot::frmPlot::statusText, &main_,
                [this](int panel, const QString& t) { main_.setPanel(panel, t); });
        c.verifyCheckDigit = [](const QString& u, const QString& i) {
            return rec::VerifyCheckDigit(u, i).valid;
        };
        wirePlotCommands(w);
        if (QAction* a = main_.action(QStringLiteral("Draw|Auto ID"))) {
            c.autoId = a->isChecked();
            // The Auto ID menu check and the controller follow each other in both directions.
            c.onAutoIdChanged = [a](bool on) { a->setChecked(on); };
        }
        wirePlotWindowOutput(w);
        wirePlotWindowViews(w);
        wirePlotWindowImages(w);
        wirePlotWindowWorkbooks(w);
        c.onFoundOutsidePlot = [this](const QString& u, const QString& i) {
            showFoundObject(u, i);
        };
        connect(w, &plot::frmPlot::pickedChanged, &main_, [this](const plot::PickedObject& p) {
            main_.setButtonEnabled(QStringLiteral("cmdReDisplay"), p.record > 0);
            if (auto* f = qobject_cast<rec::frmEdit*>(edit_.data()))
                f->SetFields(p.unit, p.id, p.suffix, p.record);
        });
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget())) {
            // The guard is parented to the subwindow, so it goes when the subwindow goes.
            sub->installEventFilter(new PlotCloseGuard(
                plot_, dropOnClose_, [this] { onPlotWindowGone(); }, sub,
                [w = QPointer<plot::frmPlot>(w)] {
                    if (w) w->controller().closingTitleAndLabels();
                },
                [this] {
                    if (!site_.isOpen()) return PlotCloseGuard::Choice::Drop;
                    return sel::WorkbookCommands(*site_.MainDB, plot_, colours()).askSaveOnClose();
                }));
            // Sized to the MDI viewport less 10 pixels, at least 200 high and 60 narrower than
            // high. A 900 by 700 viewport gives a height of 690 and a width of min(890, 630) =
            // 630.
            const QSize area = main_.mdiArea()->viewport()->size();
            const int h = std::max(200, area.height() - 10);
            sub->resize(std::min(area.width() - 10, h - 100 + 40), h);
            sub->show();
        }
        // A window closed earlier may be deleted only after the next plot has opened: its
        // end must not end the current plot.
        // Compared as objects: while it is destroyed the window is no longer a frmPlot.
        connect(w, &QObject::destroyed, this, [this](QObject* gone) {
            if (windowObject_ && windowObject_.data() != gone) return;
            onPlotWindowGone();
        });
        // Panel 6 shows the sampling as a whole percentage: a fraction of 0.25 reads "Sampling:
        // 25%".
        main_.setPanel(
            6,
            QStringLiteral("Sampling: %1%").arg(qRound(displaySettings().SamplingFraction * 100)));
        c.setPlane(displaySettings().viewDirection);
        c.showPlot();
    } else {
        window_->controller().showPlot();
    }
}

// Acts once per window: finished_ stops the second call when both the close guard and the
// destroyed signal arrive.
void Session::onPlotWindowGone() {
    if (finished_) return;
    finished_ = true;
    // The plot's tools go first: they read the plot's tables.
    if (shift_) shift_->close();
    if (grid_) grid_->close();
    // So do the orientation and refit windows, which read the plot's points.
    for (QWidget* w : main_.findChildren<analyses::frmOrientations*>()) w->close();
    for (QWidget* w : main_.findChildren<analyses::frmOrientations2*>()) w->close();
    for (QWidget* w : main_.findChildren<plot::frmRefits*>()) w->close();
    if (subsets_) subsets_->close();
    if (site_.isOpen()) {
        sel::WorkbookStore store(*site_.MainDB, plot_);
        const bool drop = dropOnClose_;
        // The callback answers whether to keep the tables, so with dropOnClose_ set it answers no.
        store.ClosePlot([drop] { return !drop; });
    } else {
        // With the site closed the tables cannot be settled, so only the plot state is reset.
        plot_.reset();
    }
    // Panels 1 to 5 are cleared; panel 6, the sampling, keeps its text.
    for (int i = 1; i <= 5; ++i) main_.setPanel(i, QString());
    dropOnClose_ = false;
    setPlotOutputItems(false);
    setPlotImageItems(false);
    setWorkbookItems(false);
    if (auto* f = qobject_cast<rec::frmEdit*>(edit_.data())) f->ClearFields();
}

// False means the plot is still there, either because closing was deferred for running work or
// because the window refused.
bool Session::closePlot() {
    // The deferred retry holds a QPointer, so it does nothing if the session is gone by then.
    if (longWork().deferWhileBusy([s = QPointer<Session>(this)] {
            if (s) s->closePlot();
        }))
        return false;
    if (window_ && !finished_) {
        auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget());
        if (sub && !sub->close()) return false;
        // A window without a subwindow is deleted directly. With one, close() has already run the
        // guard, which makes the call below a no-op through finished_.
        if (!sub) delete window_;
        onPlotWindowGone();
    } else if (!window_ && site_.isOpen() && !plot_.WorkbookDataTable.isEmpty()) {
        // A plot whose window is gone but whose tables remain is settled with the store's default
        // close.
        sel::WorkbookStore(*site_.MainDB, plot_).ClosePlot();
    }
    return true;
}

// Connects the plot, find, edit, select, tools and file items and buttons to their handlers; each
// handler checks for itself whether the site or the plot window is there.
void Session::wireMenus() {
    using sel::QuickPlot;
    // Builds a handler that runs the given quick plot through runPlot.
    auto quick = [this](QuickPlot q) {
        return [this, q] {
            runPlot([this, q](db::Database& db, CurrentPlotState& st) {
                return sel::RunQuickPlot(db, st, q, colours());
            });
        };
    };
    main_.setHandler(QStringLiteral("Plot|All Points"), quick(QuickPlot::AllPoints));
    main_.setHandler(QStringLiteral("Plot|All Imaged Points"), [this] {
        bool plotted = false;
        // plotted is captured by reference, which works because runPlot calls the command before
        // it returns.
        runPlot([this, &plotted](db::Database& db, CurrentPlotState& st) {
            const sel::PlotOutcome out =
                sel::RunQuickPlot(db, st, QuickPlot::AllImagedPoints, colours());
            plotted = out.ok;
            return out;
        });
        // The plotted objects' photographs are what the user asked to see.
        if (plotted && window_ && onImagedPointsPlotted) onImagedPointsPlotted();
    });
    main_.setHandler(QStringLiteral("Plot|Last Import"), quick(QuickPlot::LastImport));
    const struct {
        const char* caption;
        sel::SincePeriod period;
    } since[] = {{"1 Day", sel::SincePeriod::Day1},     {"2 Days", sel::SincePeriod::Days2},
                 {"3 Days", sel::SincePeriod::Days3},   {"1 Week", sel::SincePeriod::Week1},
                 {"2 Weeks", sel::SincePeriod::Weeks2}, {"This Year", sel::SincePeriod::ThisYear}};
    // Each Recorded Since item runs on the site's date field with today's date and that item's
    // period.
    for (const auto& s : since) {
        const sel::SincePeriod p = s.period;
        main_.setHandler(QStringLiteral("Plot|Recorded Since|") + QLatin1String(s.caption),
                         [this, p] {
                             runPlot([this, p](db::Database& db, CurrentPlotState& st) {
                                 return sel::RecordedSince(db, st, site_.DateField, p,
                                                           QDate::currentDate(), colours());
                             });
                         });
    }
    main_.setHandler(QStringLiteral("Plot|New Plot"), [this] { openNewPlot(); });
    auto find = [this] {
        if (window_) {
            window_->controller().findObject();
            return;
        }
        if (!site_.isOpen()) return;
        // Loops only to rescan after a parity error answered with OK; every other path returns.
        for (;;) {
            const auto answer =
                prompter().input(QStringLiteral("Input as Unit-ID"), QStringLiteral("Find Object"));
            if (!answer) return;
            const QString text = answer->trimmed().toUpper();
            if (text.isEmpty()) return;
            // The last dash splits unit from ID, so "A-12-7" gives unit "A-12" and ID "7".
            const int dash = int(text.lastIndexOf(QLatin1Char('-')));
            if (dash < 0) {
                prompter().message(QStringLiteral("Enter as Unit-ID"));
                return;
            }
            const QString unit = text.left(dash).trimmed();
            const rec::CheckedId id = rec::VerifyCheckDigit(unit, text.mid(dash + 1).trimmed());
            if (!id.valid) {
                if (prompter().message(QStringLiteral("Parity error -- rescan"),
                                       Buttons::OKCancel) == Answer::OK)
                    continue;
                return;
            }
            // An ID too long for the site's width is reported as missing without any query.
            const int width = site_.keys.IDWidth;
            if (db::idTooLong(id.id, width) ||
                !db::ShotQueries(site_.db()).objectExists(unit, db::JustifyID(id.id, width))) {
                prompter().message(QStringLiteral("Artifact not in database"));
                return;
            }
            showFoundObject(unit, id.id);
            return;
        }
    };
    main_.setHandler(QStringLiteral("Edit|Find Object"), find);
    main_.setButtonHandler(QStringLiteral("Command2"), find);
    auto reDisplay = [this] {
        if (window_) window_->controller().reDisplay();
    };
    main_.setHandler(QStringLiteral("Edit|ReDisplay last"), reDisplay);
    main_.setButtonHandler(QStringLiteral("cmdReDisplay"), reDisplay);
    if (QAction* a = main_.action(QStringLiteral("Draw|Auto ID"))) a->setCheckable(true);
    main_.setHandler(QStringLiteral("Draw|Auto ID"), [this] {
        if (QAction* a = main_.action(QStringLiteral("Draw|Auto ID")); a && window_)
            window_->controller().autoId = a->isChecked();
    });
    main_.setHandler(QStringLiteral("Zoom|Zoom In"), [this] {
        if (window_) window_->controller().zoomIn();
    });
    main_.setHandler(QStringLiteral("Zoom|Section"), [this] {
        if (window_) window_->controller().section();
    });
    main_.setButtonHandler(QStringLiteral("Command6"), [this] { openNewPlot(); });
    for (int k = 0; k < main_.quickPlotItems().size(); ++k)
        connect(main_.quickPlotItems()[k], &QAction::triggered, this,
                [this, k] { openNewPlot(k); });
    // Makes a handler that calls a frmSelect member only when a selection window exists, and does
    // nothing otherwise.
    auto withSelect = [this](void (sel::frmSelect::*fn)()) {
        return [this, fn] {
            if (auto* w = qobject_cast<sel::frmSelect*>(select_.data())) (w->*fn)();
        };
    };
    main_.setHandler(QStringLiteral("Select|Clear Variables"),
                     withSelect(&sel::frmSelect::ClearVariables));
    main_.setHandler(QStringLiteral("Select|Show Tables"), withSelect(&sel::frmSelect::ShowTables));
    main_.setHandler(QStringLiteral("Select|Clear Tables"),
                     withSelect(&sel::frmSelect::ClearTables));
    main_.setHandler(QStringLiteral("Edit|Show Edit Form"), [this] { showEditForm(); });
    main_.setButtonHandler(QStringLiteral("Command1"), [this] { showEditForm(); });
    main_.setHandler(QStringLiteral("Tools|Check DB for Quarrix"), [this] {
        if (!site_.isOpen() || !closePlot()) return;
        // The path is saved before the windows are cleared, for the reopen after a failed check.
        const QString path = site_.paths.MainFileName;
        if (!main_.ViewClear_Click()) return;
        // A refused or failed check leaves the database unusable: it is closed, as on opening.
        db::CheckReport report;
        sel::OptimizeSummary optimized;
        optimized.tables = -1;  // not run
        if (!checkDatabase(*site_.MainDB, &report, &optimized)) {
            main_.OpenDatabases(path);
            return;
        }
        if (site_.isOpen())
            site_.keys = db::readKeyWidths(*site_.MainDB);  // a repair may have widened them
        QString text = db::checkMessage(report);
        // The optimization result is appended only when the check ran it, which leaves tables at 0
        // or more.
        if (optimized.tables >= 0) text += QStringLiteral("\n\n") + sel::optimizeMessage(optimized);
        prompter().message(text);
    });
    main_.setHandler(QStringLiteral("File|New Database"), [this] {
        // The wizard stays open while it closes the site under it.
        const QWidget* wizard = nullptr;
        field::ConvertWizard w(
            &main_,
            [this, &wizard] {
                main_.ViewClear_Click(wizard);
                closePlot();
                site_.release();
                main_.siteClosed();
            },
            [this](const QString& path) { main_.OpenDatabases(path); });
        wizard = &w;
        execDialog(w);
    });
    main_.setHandler(QStringLiteral("File|Open Database"), [this] {
        main_.ViewClear_Click();
        // The file dialog starts in the current site's data folder, or in the home folder when
        // there is none.
        const QString start =
            site_.paths.DataPath.isEmpty() ? QDir::homePath() : site_.paths.DataPath;
        const QString f = prompter().openFile(QStringLiteral("Open Main File:"), start,
                                              QStringLiteral("Site databases (*.mdb)"));
        if (!f.isEmpty()) main_.OpenDatabases(f);
    });
    main_.setHandler(QStringLiteral("Tools|Compact Database"), [this] {
        if (!site_.isOpen()) return;
        if (!main_.ViewClear_Click()) return;
        // Reopened once the compaction's hold is released: opening waits for running work.
        QString reopen;
        {
            EventLoopProgress progress(QStringLiteral("the compaction"));
            db::CompactDatabase(
                site_, [&reopen](const QString& p) { reopen = p; }, progress);
        }
        // An empty path means the compaction left nothing to reopen.
        if (!reopen.isEmpty()) main_.OpenDatabases(reopen);
    });
    main_.setHandler(QStringLiteral("Tools|Optimize Performance"), [this] {
        if (!site_.isOpen()) return;
        // The plot is closed first; if that is refused or deferred, nothing is optimized.
        if (!closePlot()) return;
        optimize(*site_.MainDB);
    });
    main_.setHandler(
        QStringLiteral("File|Import|Field Data (Sighter Windows or SighterCE)"), [this] {
            // create may return null, and then nothing opens.
            auto* w = field::AddFieldCE::create(site_);
            if (!w) return;
            connect(w, &field::AddFieldCE::editTableRequested, this, [this](const QString& t) {
                // Forwarded only when the session's editTable hook is set.
                if (editTable) editTable(t);
            });
            QMdiSubWindow* sub = main_.mdiArea()->addSubWindow(w);
            // The subwindow deletes itself, and with it the form it holds, when it is closed.
            sub->setAttribute(Qt::WA_DeleteOnClose);
            sub->show();
        });
}

}  // namespace qx::app
