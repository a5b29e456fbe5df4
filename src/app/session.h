#pragma once
// The application session: the open site database and the current plot, wired to the
// main window's menus, buttons and status bar. Windows stay thin; the work is done by the
// subsystem classes this connects.

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

#include "app/mdimain.h"
#include "database/dbcheck.h"
#include "database/site.h"
#include "plot/ui/frmplot.h"
#include "selection/plotcommands.h"
#include "selection/pointset.h"

namespace qx {
class MDImain;
namespace sel {
class frmPlotFileEdit;
}  // namespace sel

namespace app {

class Session : public QObject {
    Q_OBJECT
  public:
    // Edit > "Level Changes": the plotfile editor in level mode, or null without a site.
    sel::frmPlotFileEdit* openLevelChangeEditor();
    // Must be destroyed before `main` (the plot window's last signals reach the session).
    explicit Session(MDImain& main);
    ~Session() override;

    CurrentPlotState& plot() { return plot_; }
    // The open site (closed when none is open).
    db::Site& site() { return site_; }
    plot::frmPlot* plotWindow() const { return window_; }

    // The database opener installed into the main window. A Jet file is offered for
    // conversion first; `path` then becomes the converted database's, which is opened.
    MDImain::OpenReply openDatabase(QString& path);

    // Runs a plot command and shows its plot window (a new one, or the open one redrawn).
    void runPlot(const std::function<sel::PlotOutcome(db::Database&, CurrentPlotState&)>& command);

    // Closes the plot window, applying what its origin says about its tables; false when
    // the user kept it open.
    bool closePlot();

    // The data grid's "Graph": a column's value counts for the chart window.
    std::function<void(const QString& column, const std::vector<std::pair<QVariant, qint64>>&)>
        onGridGraph;

    // Opens the units editor modally with a new unit filled in (the field-label window's
    // "Begin a new Unit?"); returns when it has closed. Not set: the unit is only taken.
    std::function<void(const QString& unit)> openUnitsEditor;
    // Opens the error-table grid on `table` (the import windows' "Edit Bad Cases").
    std::function<void(const QString& table)> editTable;
    // Reloads the units drawn on the plot after the units table changed.
    std::function<void()> reloadUnits;
    // After "All Imaged Points" has plotted: opens the plotted artifact image browser.
    std::function<void()> onImagedPointsPlotted;
    // Reloads the overlay tables drawn on the plot after the overlay list changed.
    std::function<void()> reloadOverlays;
    // Whether the plot's points show a variable's colours ("Color by ...").
    std::function<bool()> coloredByVariable;
    // Shows the site's overlay list in the Overlays menu.
    void refreshOverlayItems();
    // Ticks or unticks subset `index` of the plot as its box in the subset manager does.
    void setSubsetShown(int index, bool shown);

  private:
    void afterOpen();
    // The database check with its repair window; a repair is followed by the optimize step.
    // `report` and `optimized` (when given) receive what they found and did.
    bool checkDatabase(db::Database& d, db::CheckReport* report = nullptr,
                       sel::OptimizeSummary* optimized = nullptr);
    // "Optimize Performance" with its window, ended by a message saying what it did.
    void optimize(db::Database& d);
    void refreshQuickPlotItems();
    void showEditForm();
    // An object found outside any plot: the windows the find options choose (the edit form
    // alone when there is no image or notebook to offer).
    void showFoundObject(const QString& unit, const QString& id);
    void openNewPlot(int quickPlot = -1);
    // Plot-window commands that change what is plotted (session_plotcommands.cpp).
    void wirePlotCommands(plot::frmPlot* w);
    void cutSection(const Range& h, const Range& v);
    void removeVisible(bool keepInside);
    void wireMenus();
    void wireOverlays();  // session_overlays.cpp
    // The Images menu, the Image and Notebook buttons and the plot's picture commands
    // (session_images.cpp).
    void wireImages();
    void wirePlotWindowImages(plot::frmPlot* w);
    void setPlotImageItems(bool on);
    // Title and labels, printing, pictures, the clipboard, shift and rotate, the tool box and
    // the data grid (session_plotoutput.cpp).
    void wirePlotOutput();
    // Label sheets, label printing and the tray inventory (session_labels.cpp).
    void wireLabels();
    void wirePlotWindowOutput(plot::frmPlot* w);
    // Finding records, units, Tabulo import and manual entry (session_finding.cpp).
    void wireFinding();
    // DXF, Surfer and Amira export (session_export.cpp).
    void wireExport();
    // Orientation windows, charts and surfaces (session_analyses.cpp).
    void wireAnalyses();
    // Missing values, global and level changes with their undo, and the Table Manager
    // (session_maintenance.cpp).
    void wireMaintenance();
    // Workbooks, the workbook clipboard, "Select Data", "Build SQL Query" and the plotfile
    // editor (session_workbooks.cpp).
    void wireWorkbooks();
    void setPasteItems(bool on);
    // The workbook items that need a plot: enabled while one shows (saving only for a
    // workbook, not a table plotted directly).
    void setWorkbookItems(bool plotOpen);
    void openWorkbook(const QString& workbook);
    void showSubsetManager(bool show);
    // After a subset was ticked or unticked and the plot redrawn.
    void subsetTicked();
    void openPlotfileEditor(const QString& only);
    void wirePlotWindowWorkbooks(plot::frmPlot* w);
    // Sections along a line, depth slices and the 3-D view (session_views.cpp).
    void wireViews();
    void wirePlotWindowViews(plot::frmPlot* w);
    // True, after saying why, when the plot shows a section or 3-D view, whose axes a
    // command that takes them as columns of the data cannot use.
    bool refuseProjectedView();
    void setPlotOutputItems(bool on);
    void copyPlotData();
    // The data grid over the plot, or over one subset (its number) from the subset manager;
    // an open grid of the other scope closes first.
    void openGrid(std::optional<int> subset = std::nullopt);
    void toggleToolBox(bool show);
    void toolBoxColour(int target, Bgr c);
    void showPlotWindow(bool fresh);
    void onPlotWindowGone();
    sel::LoadColours colours() const;
    QStringList overlayTables() const;

    MDImain& main_;
    // Declared before everything that borrows it, so it outlives them.
    db::Site site_;
    CurrentPlotState plot_;
    QPointer<plot::frmPlot> window_;
    QPointer<QObject> windowObject_;  // the same window, compared while it is destroyed
    QPointer<QWidget> select_;        // the New Plot window
    QPointer<QWidget> edit_;          // the edit form
    QPointer<QWidget> shift_;         // "Shift and Rotate"
    QPointer<QWidget> slice_;         // "Depth Slice"
    QPointer<QWidget> grid_;          // "Grid View"
    QPointer<QWidget> toolBox_;
    QPointer<QWidget> workbooks_, subsets_, dataSelect_, buildQuery_, plotfileEdit_;
    std::unique_ptr<class DbPlotSource> source_;
    class ImagesHost* images_ = nullptr;  // a child of the session
    bool dropOnClose_ = false;
    bool finished_ = true;  // the current window's tables have been settled
};

}  // namespace app
}  // namespace qx
