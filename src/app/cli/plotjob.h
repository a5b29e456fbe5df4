#pragma once
// The headless plot of the render and export jobs: their shared options (view, drawing,
// size, colour-by, overlays, title, labels), read from the command line, and the plot drawn
// through the plot window's own controller with them.

#include <QSize>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "database/site.h"
#include "plot/colorby.h"
#include "plot/controller.h"
#include "plot/overlays.h"
#include "plot/projection.h"
#include "plot/tablesource.h"
#include "selection/pointset.h"
#include "shell/displaysettings.h"

namespace qx::cli {

struct PlotJobOptions {
    plot::ViewPlane plane = plot::ViewPlane::Plan;
    // --view section:X1,Y1,X2,Y2,WIDTH and --view 3d:AZIMUTH,ELEVATION [--perspective]
    std::optional<plot::SectionLine> section;
    std::optional<plot::OrbitAngles> orbit;
    bool perspective = false;
    Range slice;  // --slice ZMIN,ZMAX; empty: every depth
    plot::DrawOption draw = plot::DrawOption::Pixels;
    QSize size{1200, 900};
    QString colorBy, title, labels;
    QStringList overlayWords;  // units | datums | grid | refits | overlay table name

    // The usage text of these options.
    static QString usage();
    // Reads the option at args[i] and its value (i is left on the value). Returns 1 when
    // read, 0 when args[i] is none of these options, -1 when its value is bad.
    int read(const QStringList& args, int& i);
    // A section or 3-D view: the picture's axes are not columns of the data.
    bool projected() const { return section || orbit; }
};

class PlotJob {
  public:
    PlotJob() = default;
    ~PlotJob();  // closes the plot and the site
    PlotJob(const PlotJob&) = delete;
    PlotJob& operator=(const PlotJob&) = delete;

    // Opens SITE, loads PLOT and draws it with the options, printing the colour values
    // ("values", "value" lines) and the label count. Returns 0 or the job's exit code with
    // the reason on standard error. `job` names the job in messages.
    int run(const QString& job, const QString& sitePath, const QString& plotWord,
            const PlotJobOptions& o);

    db::Site site;
    CurrentPlotState state;
    DisplaySettings display;
    plot::OverlayScene scene;
    plot::ColorBy colorBy;  // coloredByVariable when --color-by was given
    std::unique_ptr<plot::PlotController> controller;
    std::unique_ptr<plot::TablePlotSource> source;
    qint64 drawMs = 0;
};

}  // namespace qx::cli
