// The Analyses menu: the orientation windows, the value charts (also behind the data grid's
// "Graph") and the surface of a layer.

#include <QGuiApplication>

#include "analyses/orientation.h"
#include "analyses/surface.h"
#include "analyses/ui/calculatewindow.h"
#include "analyses/ui/chartwindow.h"
#include "analyses/ui/orientationwindows.h"
#include "analyses/ui/spatialwindow.h"
#include "analyses/ui/surfacewindow.h"
#include "app/mdimain.h"
#include "app/orientationoutput.h"
#include "app/session.h"
#include "export/surfer.h"
#include "plot/overlays.h"
#include "records/ui/tablesfields.h"
#include "selection/plotcommands.h"
#include "shell/prompter.h"

namespace qx::app {

namespace {

// The window of `T` the main window already holds, or nullptr.
template <typename T>
T* openWindow(QWidget& main, const QString& name) {
    // Searches only the main window's direct children by object name, so each handler below finds
    // and reuses its single open window of that type instead of creating a second one.
    return main.findChild<T*>(name, Qt::FindDirectChildrenOnly);
}

// Reads x, y and z of plot rows a and b and passes the direction rule through unchanged; the
// caller must already have checked both rows with valid().
analyses::Orientation pairOf(const PointSet& ps, std::int32_t a, std::int32_t b,
                             analyses::Direction d) {
    return analyses::orientationOf({ps.x(a), ps.y(a), ps.z(a)}, {ps.x(b), ps.y(b), ps.z(b)}, d);
}

// Narrows each cell's coordinates to float for the XYZ record, then returns the writer's result
// and error untouched; an empty cell list is passed on as an empty record list.
bool writeSurfaceFile(const QString& path, const std::vector<analyses::SurfacePoint>& cells,
                      QString* error) {
    std::vector<xport::XyzRecord> records;
    records.reserve(cells.size());
    for (const analyses::SurfacePoint& c : cells)
        records.push_back({float(c.x), float(c.y), float(c.z)});
    return xport::writeXyzFile(path, records, error);
}

}  // namespace

// Each handler follows the same pattern: reuse the window found by name or create one that deletes
// itself on close, then show and raise it. This also sets onGridGraph, which the data grid's
// "Graph" calls.
void Session::wireAnalyses() {
    // The pairs a window shows: the plot's two-shot objects on screen, or, for the net while
    // the refit lines are shown, the pairs of the plotted series with both ends on screen.
    auto hooks = [this](bool refitsAllowed) {
        analyses::OrientationHooks h;
        // The window calls collect whenever it needs pairs, so window_ and plot_ are read at that
        // moment; with no plot window it yields an empty list.
        h.collect = [this, refitsAllowed] {
            std::vector<analyses::Orientation> v;
            if (!window_) return v;
            const PointSet& ps = plot_.points;
            const plot::OverlayScene* scene = window_->controller().overlays();
            // Refit pairs are used only when this window allows them and the overlay scene exists
            // and shows refits; otherwise the two-shot pairs below are used.
            if (refitsAllowed && scene && scene->refitsShown) {
                const auto& series = scene->refits.series();
                for (const plot::RefitPair& p : scene->refits.pairs()) {
                    // Skips pairs whose series index is negative, past the end or not plotted; the
                    // negative test comes first so the unsigned cast never sees a negative value.
                    if (p.series < 0 || std::size_t(p.series) >= series.size() ||
                        !series[std::size_t(p.series)].plotted)
                        continue;
                    // Both ends must be valid rows and on screen, e.g. a pair with one end panned
                    // off screen is left out.
                    if (!ps.valid(p.rc1) || !ps.valid(p.rc2) || !ps.onScreen(p.rc1) ||
                        !ps.onScreen(p.rc2))
                        continue;
                    v.push_back(pairOf(ps, p.rc1, p.rc2, analyses::Direction::AsStored));
                }
                // Returning here keeps refit pairs and two-shot pairs from ever being mixed in one
                // list.
                return v;
            }
            // These orientations are built without an explicit direction, unlike the refit pairs,
            // which pass AsStored.
            for (const analyses::ShotPair& p : analyses::collectPairs(ps, true))
                v.push_back(analyses::orientationOf(p.a, p.b));
            return v;
        };
        h.writeDxf = writeDiagramDxf;
        h.writeStereonet = writeStereonetFile;
        h.histogramClip = histogramClipboard;
        h.netClip = netClipboard;
        h.stereonetClip = stereonetClipboard;
        return h;
    };
    // Shared guard: without a plot window the user is told to load a plotfile and the command
    // stops.
    auto needPlot = [this] {
        if (window_) return true;
        prompter().message(QStringLiteral("Must load Plotfile first."));
        return false;
    };
    // Calls setDrawOption only when two-shot drawing is not already selected.
    auto twoShots = [this] {
        if (displaySettings().drawOption != DrawOption::TwoShots)
            main_.setDrawOption(DrawOption::TwoShots);
    };

    main_.setHandler(QStringLiteral("Analyses|Orientations|Histograms"), [this, hooks, needPlot,
                                                                          twoShots] {
        if (!needPlot()) return;
        // Histograms always switch to two-shot drawing; their hooks(false) never use refit pairs.
        twoShots();
        auto* w = openWindow<analyses::frmOrientations>(main_, QStringLiteral("frmOrientations"));
        if (w) {
            // An open window is only refreshed, so it keeps the hooks it was built with.
            w->refresh();
        } else {
            w = new analyses::frmOrientations(hooks(false), &main_);
            w->setAttribute(Qt::WA_DeleteOnClose);
        }
        w->show();
        w->raise();
    });
    main_.setHandler(QStringLiteral("Analyses|Orientations|Schmidt Equal Area"),
                     [this, hooks, needPlot, twoShots] {
                         if (!needPlot()) return;
                         const plot::OverlayScene* scene = window_->controller().overlays();
                         // Two-shot drawing is forced only when refits are not shown, so a shown
                         // refit display stays and collect uses its pairs.
                         if (!scene || !scene->refitsShown) twoShots();
                         auto* w = openWindow<analyses::frmOrientations2>(
                             main_, QStringLiteral("frmOrientations2"));
                         if (w) {
                             w->redraw();
                         } else {
                             w = new analyses::frmOrientations2(hooks(true), &main_);
                             w->setAttribute(Qt::WA_DeleteOnClose);
                         }
                         w->show();
                         w->raise();
                     });

    // One chart window shared by "Chart by Variable", "Calculate Values" and the grid's "Graph";
    // only a new one is sized to 500×450, so an open one keeps its size.
    auto chart = [this]() {
        auto* w = openWindow<analyses::frmChart>(main_, QStringLiteral("frmChart"));
        if (!w) {
            w = new analyses::frmChart(&main_);
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->resize(500, 450);
        }
        return w;
    };
    main_.setHandler(QStringLiteral("Analyses|Chart by Variable"), [this, needPlot, chart] {
        // Needs the main database as well as a plot, since the counts are queried from it.
        if (!needPlot() || !site_.MainDB) return;
        const auto picked =
            rec::TablesFields::pick(site_, QStringLiteral("Chart by Variable"), &main_);
        if (!picked) return;
        std::vector<std::pair<QString, std::int64_t>> counts;
        QString error;
        db::Database& db = *site_.MainDB;
        const QString table = db.catalogue().tableName(picked->table);
        // Counts the picked field's values through the catalogue's table name, limited by the
        // plot's WorkbookDataTable; a failed query shows its error and stops.
        if (!analyses::countObjectValues(db, table, picked->field, plot_.WorkbookDataTable, &counts,
                                         &error)) {
            prompter().message(error);
            return;
        }
        // No matching values gives a message instead of an empty chart.
        if (counts.empty()) {
            prompter().message(QStringLiteral("No records found in this plot"));
            return;
        }
        analyses::frmChart* w = chart();
        w->showCounts(QStringLiteral("Breakdown of ") + picked->field,
                      analyses::chartRows(std::move(counts)));
        w->show();
        w->raise();
    });
    main_.setHandler(QStringLiteral("Analyses|Spatial Analysis"), [this] {
        // Needs only an open site, not a plot window.
        if (!site_.isOpen()) return;
        auto* w =
            openWindow<analyses::frmSpatialAnalysis>(main_, QStringLiteral("frmSpatialAnalysis"));
        if (!w) {
            w = new analyses::frmSpatialAnalysis(site_, &main_);
            w->setAttribute(Qt::WA_DeleteOnClose);
            // The bubble map: the cells as a subset drawn as circles whose radius is the
            // rescaled value, zoomed out twice.
            w->plotTable = [this](const QString& title) {
                // The last subset is drawn as circles only when the plot succeeded and at least
                // one subset exists.
                runPlot([title](db::Database& db, CurrentPlotState& st) {
                    sel::PlotRequest req;
                    req.sql = QStringLiteral("Select Unit, id, x, y, z, suffix from [") +
                              QString::fromLatin1(analyses::kSpatialTable) + u']';
                    req.title = title;
                    sel::PlotOutcome out = sel::PlotValuesPlot(db, st, req);
                    if (out.ok && !st.subsets.empty()) st.subsets.back().circles = true;
                    return out;
                });
                // Refreshes and zooms out twice only when a plot window exists after runPlot.
                if (window_) {
                    window_->controller().refresh();
                    window_->controller().zoomOut(2);
                }
            };
        }
        w->show();
        w->raise();
    });
    main_.setHandler(QStringLiteral("Analyses|Calculate Values"), [this, needPlot, chart] {
        if (!needPlot() || !site_.isOpen()) return;
        const QStringList missing = analyses::missingAnalysisTables(site_.db());
        // Shows the same message once per missing table, e.g. twice for two missing tables, then
        // stops without opening the window.
        for (int i = 0; i < missing.size(); ++i)
            prompter().message(QStringLiteral("This database is not set up for this analysis"));
        if (!missing.isEmpty()) return;
        auto* w = openWindow<analyses::frmCalculate>(main_, QStringLiteral("frmCalculate"));
        if (!w) {
            w = new analyses::frmCalculate(site_, plot_, &main_);
            w->setAttribute(Qt::WA_DeleteOnClose);
            // showChart is set only when the window is created; chart is captured by value, so it
            // finds or rebuilds the chart window each time it runs.
            w->showChart = [chart](const QString& caption, std::vector<analyses::ChartBar> bars) {
                analyses::frmChart* c = chart();
                c->showValues(caption, std::move(bars));
                c->show();
                c->raise();
            };
        }
        w->show();
        w->raise();
    });
    main_.setHandler(QStringLiteral("Analyses|Compute Surface"), [this, needPlot] {
        if (!needPlot()) return;
        auto* w = openWindow<analyses::frmSurface>(main_, QStringLiteral("frmSurface"));
        if (!w) {
            w = new analyses::frmSurface(plot_, &main_);
            w->setAttribute(Qt::WA_DeleteOnClose);
            // The surface window saves through writeSurfaceFile, so its output is XYZ records.
            w->writeFile = writeSurfaceFile;
        }
        w->show();
        w->raise();
    });
    // Null values are dropped before charting, e.g. counts {(null, 3), ("A", 5)} chart only "A"
    // with 5. A qualified column keeps everything after its first dot, e.g. "Units.Level" is
    // captioned "Breakdown of Level".
    onGridGraph = [chart](const QString& column,
                          const std::vector<std::pair<QVariant, qint64>>& counts) {
        std::vector<std::pair<QString, std::int64_t>> c;
        for (const auto& [value, n] : counts)
            if (!value.isNull()) c.emplace_back(value.toString(), n);
        if (c.empty()) {
            prompter().message(QStringLiteral("No records found in this plot"));
            return;
        }
        analyses::frmChart* w = chart();
        w->showCounts(QStringLiteral("Breakdown of ") +
                          (column.contains(u'.') ? column.section(u'.', 1) : column),
                      analyses::chartRows(std::move(c)));
        w->show();
        w->raise();
    };
}

}  // namespace qx::app
