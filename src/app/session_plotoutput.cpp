// The plot's output and tools as the main window offers them: printing, pictures, the
// clipboard, shift and rotate.

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPrinter>

#include "app/mdimain.h"
#include "app/session.h"
#include "database/plotqueries.h"
#include "plot/toolpalette.h"
#include "plot/ui/frmgrid.h"
#include "plot/ui/frmshiftrotate.h"
#include "plot/ui/frmtoolbox.h"
#include "plot/ui/plotoutputwindows.h"
#include "records/ui/tablesfields.h"
#include "selection/tablelists.h"
#include "selection/ui/workbookwindows.h"
#include "shell/appstate.h"
#include "shell/displaysettings.h"
#include "shell/ini.h"
#include "shell/prompter.h"
#include "shell/ui/formwindow.h"

namespace qx::app {

namespace {

// These paths are enabled and disabled together by setPlotOutputItems. They must match the handler
// paths in wirePlotOutput character for character, "Sytem" included.
const char* const kOutputItems[] = {
    "File|Print Current Plot",
    "File|Export|Save Plot Image as BMP file",
    "File|Export|Copy Plot Image to Clipboard",
    "File|Export|Copy Unit-ID, X, Y, Z data to Sytem Clipboard",
};

// Runs a menu item as a click on it would, when it is enabled.
void trigger(MDImain& main, const QString& path) {
    // A path with no action, or one whose action is disabled, does nothing.
    if (QAction* a = main.action(path); a && a->isEnabled()) a->trigger();
}

}  // namespace

void Session::setPlotOutputItems(bool on) {
    for (const char* path : kOutputItems) main_.setItemEnabled(QString::fromLatin1(path), on);
}

// Needs a plot window, an open database and a data table. The callback turns record counters into
// unit ids through the plot table's queries; it captures the table by value and the database by
// reference.
void Session::copyPlotData() {
    if (!window_ || !site_.isOpen() || plot_.WorkbookDataTable.isEmpty()) return;
    db::Database& db = *site_.MainDB;
    const QString table = plot_.WorkbookDataTable;
    plot::CopyPlotData(*window_, [&db, table](const std::vector<std::int32_t>& rcs) {
        return db::PlotTableQueries(db).unitIdsOf(table, rcs);
    });
}

void Session::wirePlotOutput() {
    main_.setHandler(QStringLiteral("File|Print Current Plot"), [this] {
        if (!window_) return;
        // A high-resolution printer is used. The window is updated afterwards so that it is
        // redrawn on screen after printing.
        QPrinter printer(QPrinter::HighResolution);
        plot::PrintCurrentPlot(*window_, printer);
        window_->update();
    });
    main_.setHandler(QStringLiteral("File|Export|Save Plot Image as BMP file"), [this] {
        if (window_) plot::SavePlotImage(*window_, site_.paths.DataPath);
    });
    main_.setHandler(QStringLiteral("File|Export|Copy Plot Image to Clipboard"), [this] {
        if (window_) plot::CopyPlotImage(*window_);
    });
    main_.setHandler(QStringLiteral("File|Export|Copy Unit-ID, X, Y, Z data to Sytem Clipboard"),
                     [this] { copyPlotData(); });
    // Needs a plot window, and it refuses a projected view with its reason. shift_ holds the
    // subwindow, so a second request shows the open one instead of making another.
    main_.setHandler(QStringLiteral("Tools|Shift && Rotate"), [this] {
        if (!window_) {
            prompter().message(QStringLiteral("Must load Plotfile first."));
            return;
        }
        if (refuseProjectedView()) return;
        if (shift_) {
            shift_->show();
            return;
        }
        // The form gets the database only while one is open; otherwise it gets nullptr.
        auto* w = new plot::frmShiftRotate(*window_, site_.isOpen() ? site_.MainDB.get() : nullptr);
        QMdiSubWindow* sub = main_.mdiArea()->addSubWindow(w);
        // Both the subwindow and its widget delete themselves on close.
        sub->setAttribute(Qt::WA_DeleteOnClose);
        w->setAttribute(Qt::WA_DeleteOnClose);
        shift_ = sub;
        sub->show();
    });

    // The data grid.
    main_.setHandler(QStringLiteral("View|Grid Form"), [this] { openGrid(); });
    // Toolbar button Command4 opens the same grid as the menu item.
    main_.setButtonHandler(QStringLiteral("Command4"), [this] { openGrid(); });

    // The tool box, and the main window's choices mirrored into it.
    QAction* show = main_.action(QStringLiteral("View|Show ToolBox"));
    main_.setHandler(QStringLiteral("View|Show ToolBox"),
                     [this, show] { toggleToolBox(show && show->isChecked()); });
    // Each change to the display options is copied into the tool box, when one is open, so its
    // view, draw and mouse choices match the main window.
    connect(&main_, &MDImain::displayOptionsChanged, this, [this] {
        const DisplaySettings& d = displaySettings();
        if (auto* tb = qobject_cast<plot::frmToolBox*>(toolBox_.data()))
            tb->mirror(d.viewDirection, d.drawOption, d.mouseAction);
    });
    // When a database opens, the tool box comes back if its menu item is checked and none is open.
    connect(&main_, &MDImain::databaseOpened, this, [this, show] {
        if (show && show->isChecked() && !toolBox_) toggleToolBox(true);
    });
}

// Only one grid is open at a time. The same subset (nullopt included) raises the open grid; a
// different subset closes it before a new one is built.
void Session::openGrid(std::optional<int> subset) {
    if (auto* open = qobject_cast<plot::frmGrid*>(grid_.data())) {
        if (open->grid().subset() == subset) {
            open->show();
            open->raise();
            return;
        }
        // One grid at a time: its scratch table and the plot's highlight are shared.
        open->close();
        grid_ = nullptr;
    }
    // This check comes after the old grid has closed, so a missing plot or database leaves no grid
    // at all.
    if (!window_ || !site_.isOpen()) {
        prompter().message(QStringLiteral("Must load Plotfile first."));
        return;
    }
    db::Database& db = *site_.MainDB;
    // The table list is refreshed with the overlay tables, and only its data tables go to the
    // grid.
    const QStringList tables = sel::tableListCache().refresh(db, overlayTables()).dataTables;
    plot::frmGrid* g = plot::frmGrid::open(db, plot_, site_.paths.DatabaseINIFile, tables, *window_,
                                           displaySettings().HighlightColor, subset, &main_);
    // A null result from frmGrid::open leaves grid_ empty.
    if (!g) return;
    g->setAttribute(Qt::WA_DeleteOnClose);
    // The field picker is parented to the grid. Cancel yields nullopt, so no column is added.
    g->chooseField = [this, g]() -> std::optional<std::pair<QString, QString>> {
        const auto p = rec::TablesFields::pick(site_, QStringLiteral("Add Field to Grid"), g);
        if (!p) return std::nullopt;
        return std::make_pair(p->table, p->field);
    };
    // Column counts are forwarded only while onGridGraph is set.
    g->onGraph = [this](const QString& column,
                        const std::vector<std::pair<QVariant, qint64>>& counts) {
        if (onGridGraph) onGridGraph(column, counts);
    };
    grid_ = g;
    // FormPosition is called with 0 before a window is shown, here and in toggleToolBox, and with
    // 1 when the tool box closes.
    FormPosition(g, 0);
    g->widenToFit(&main_);
    g->show();
}

// false closes an open tool box. true shows the existing one, or builds and wires a new one.
void Session::toggleToolBox(bool wanted) {
    if (!wanted) {
        if (toolBox_) toolBox_->close();
        return;
    }
    if (toolBox_) {
        toolBox_->show();
        return;
    }
    auto* tb = new plot::frmToolBox(appState().INIFileName, &main_);
    tb->setAttribute(Qt::WA_DeleteOnClose);
    toolBox_ = tb;
    const DisplaySettings& d = displaySettings();
    // The new tool box starts with the current view, draw and mouse choices, and with the
    // highlight, foreground and background colours, in that argument order.
    tb->mirror(d.viewDirection, d.drawOption, d.mouseAction);
    tb->setTargets(d.HighlightColor, d.DefaultPointColor, d.PlotBackColor);
    // The browse button copies the menu item's enabled state only at creation.
    if (QAction* a = main_.action(QStringLiteral("Images|Browse non-Artifact Images")))
        tb->setBrowseNonArtifactEnabled(a->isEnabled());
    connect(tb, &plot::frmToolBox::viewChosen, &main_, &MDImain::setViewPlane);
    connect(tb, &plot::frmToolBox::drawOptionChosen, &main_, &MDImain::setDrawOption);
    connect(tb, &plot::frmToolBox::mouseActionChosen, &main_, &MDImain::setMouseAction);
    // Triggering a checkable action flips it, so the action is triggered only when its state
    // differs from on; triggering it every time would invert a state that already matches.
    connect(tb, &plot::frmToolBox::gridToggled, this, [this](bool on) {
        if (QAction* a = main_.action(QStringLiteral("Draw|Draw Grid")); a && a->isChecked() != on)
            a->trigger();
    });
    connect(tb, &plot::frmToolBox::autoIdToggled, this, [this](bool on) {
        if (QAction* a = main_.action(QStringLiteral("Draw|Auto ID")); a && a->isChecked() != on)
            a->trigger();
    });
    // The setting changes first, and the signal then lets every listener, the tool box's own
    // mirror included, see the new value.
    connect(tb, &plot::frmToolBox::numberedOnlyToggled, this, [this](bool on) {
        displaySettings().numberedOnly = on;
        Q_EMIT main_.displayOptionsChanged();
    });
    // Goes through trigger, so a disabled resizing item ignores the button.
    connect(tb, &plot::frmToolBox::resizeModeChosen, this, [this](bool fit) {
        trigger(main_, fit ? QStringLiteral("Draw|Resizing|Scale to fit")
                           : QStringLiteral("Draw|Resizing|Keep scale"));
    });
    connect(tb, &plot::frmToolBox::keyCommand, this, [this](int key) {
        if (window_) window_->controller().keyCommand(key);
    });
    // Captions are matched exactly against this table ("Browse non- Artifact Images" keeps its
    // space), and a caption not listed does nothing.
    connect(tb, &plot::frmToolBox::commandPressed, this, [this](const QString& caption) {
        static const std::pair<const char*, const char*> items[] = {
            {"Open WB", "Plot|Workbook"},
            {"Query or Data", "Plot|Plotfile, Query, or Overlay"},
            {"New Plot", "Plot|New Plot"},
            {"Build SQL", "Plot|Build Query (SQL)"},
            {"Subset Mgr", "View|Subset Manager"},
            {"Find Object", "Edit|Find Object"},
            {"ReDisplay", "Edit|ReDisplay last"},
            {"Color by Variable", "View|Color by ..."},
            {"Grid View", "View|Grid Form"},
            {"Edit", "Edit|Show Edit Form"},
            {"Current Image", "Images|Current Artifact Image"},
            {"Browse Artifact Images", "Images|Browse Plotted Artifact Images"},
            {"Browse non- Artifact Images", "Images|Browse non-Artifact Images"}};
        for (const auto& [c, path] : items)
            if (caption == QLatin1String(c)) trigger(main_, QString::fromLatin1(path));
    });
    // A swatch colours the open grid's selection if a grid exists; otherwise it becomes the plot's
    // current colour.
    connect(tb, &plot::frmToolBox::swatchClicked, this, [this](Bgr c) {
        if (auto* g = qobject_cast<plot::frmGrid*>(grid_.data()))
            g->ChangeColor(c);
        else if (window_)
            window_->controller().currentColor = c;
    });
    // The numbers 0, 1 and 2 must match toolBoxColour's choice of setting, its key table and the
    // cast to plot::ColourTarget.
    connect(tb, &plot::frmToolBox::foregroundDropped, this, [this](Bgr c) { toolBoxColour(0, c); });
    connect(tb, &plot::frmToolBox::highlightDropped, this, [this](Bgr c) { toolBoxColour(1, c); });
    connect(tb, &plot::frmToolBox::backgroundDropped, this, [this](Bgr c) { toolBoxColour(2, c); });
    // On close, the position is stored with 1 and the menu item is unchecked, so the next Show
    // ToolBox builds a new one.
    connect(tb, &plot::frmToolBox::closed, this, [this, tb] {
        FormPosition(tb, 1);
        if (QAction* a = main_.action(QStringLiteral("View|Show ToolBox"))) a->setChecked(false);
    });
    FormPosition(tb, 0);
    tb->show();
}

// A swatch dropped on "Foreground" (0), "Highlight Color" (1) or "Background" (2): the
// plot takes the colour at once; kept as the default only when the user says so.
void Session::toolBoxColour(int target, Bgr c) {
    DisplaySettings& d = displaySettings();
    // setting refers into the shared display settings: 0 is the foreground, 1 the highlight, and
    // any other value the background.
    Bgr& setting = target == 0   ? d.DefaultPointColor
                   : target == 1 ? d.HighlightColor
                                 : d.PlotBackColor;
    // The previous value is kept so a No answer can put it back.
    const Bgr previous = setting;
    setting = c;
    if (window_) {
        plot::PlotController& ctl = window_->controller();
        // An empty coloredByVariable callback counts as false.
        plot::applyTargetColour(plot_, ctl.colors, plot::ColourTarget(target), c,
                                coloredByVariable && coloredByVariable());
        ctl.refresh();
        // The subset manager's list is reloaded for a foreground or background change, but not for
        // the highlight.
        if (target != 1)
            if (auto* w = qobject_cast<sel::frmPlotOverlays*>(subsets_.data())) w->LoadSubSets();
    }
    // keys is indexed by target, so target must be 0, 1 or 2.
    const char* keys[] = {"PlotForeGround", "HighLightColor", "PlotBackGround"};
    if (prompter().message(QStringLiteral("Save new color as default"), Buttons::YesNo) ==
        Answer::Yes) {
        // Stores the colour's number under the target's key in the [options] section. The tool
        // box's targets are then refreshed to show the new default.
        WriteINI(appState().INIFileName, QStringLiteral("[options]"),
                 {{QString::fromLatin1(keys[target]), QString::number(c), {}}});
        if (auto* tb = qobject_cast<plot::frmToolBox*>(toolBox_.data()))
            tb->setTargets(d.HighlightColor, d.DefaultPointColor, d.PlotBackColor);
        return;
    }
    // The points keep the colour they were given; later plots use the old default.
    setting = previous;
    // The foreground is not rolled back in the plot, since the points keep their colour. The
    // highlight or background goes back to previous in the controller; for example, a red
    // background answered with No is redrawn in the old colour.
    if (window_ && target != 0) {
        plot::PlotController& ctl = window_->controller();
        (target == 1 ? ctl.colors.highlight : ctl.colors.background) = previous;
        ctl.refresh();
    }
}

void Session::wirePlotWindowOutput(plot::frmPlot* w) {
    plot::PlotController& c = w->controller();
    // The controller gets the data path for its own file work.
    c.dataPath = site_.paths.DataPath;
    // Ctrl+letter on the plot, the grid and the tool box: the main window's commands.
    c.onKeyCommand = [this](int key) {
        // Ctrl+G opens the grid with no subset. Other keys use the table; keys not listed, or
        // whose item is missing or disabled, do nothing.
        if (key == Qt::Key_G) return openGrid();
        static const std::pair<int, const char*> items[] = {
            {Qt::Key_E, "Edit|Show Edit Form"},    {Qt::Key_L, "Plot|Last Import"},
            {Qt::Key_N, "Plot|New Plot"},          {Qt::Key_P, "Plot|Plotfile, Query, or Overlay"},
            {Qt::Key_Q, "Plot|Build Query (SQL)"}, {Qt::Key_W, "Plot|Workbook"}};
        for (const auto& [k, path] : items)
            if (k == key)
                if (QAction* a = main_.action(QString::fromLatin1(path)); a && a->isEnabled())
                    a->trigger();
    };
    // A pick moves an open grid to the picked record's row.
    connect(w, &plot::frmPlot::pickedChanged, this, [this](const plot::PickedObject& p) {
        if (auto* g = qobject_cast<plot::frmGrid*>(grid_.data())) g->GetObjRow(p.record);
    });
    QMenu* m = w->popupMenu();
    QObject::connect(m->addAction(QStringLiteral("Copy data to system Clipboard")),
                     &QAction::triggered, this, [this] { copyPlotData(); });
    QObject::connect(m->addAction(QStringLiteral("Copy Plot Image to system Clipboard")),
                     &QAction::triggered, this, [this] {
                         if (window_) plot::CopyPlotImage(*window_);
                     });
    // Wiring a plot window turns the output menu items on.
    setPlotOutputItems(true);
}

}  // namespace qx::app
