#pragma once
// The plot renderer: point set + view + options + colours -> image and counters. Points
// and width-1 lines are written straight into the image's scanlines; the painter is used
// only for wide lines and real circles. The same loop maintains the points' on-screen
// flags, which picking and the highlight commands read.

#include <QImage>
#include <cstdint>
#include <vector>

#include "plot/projection.h"
#include "plot/view.h"
#include "selection/pointset.h"

namespace qx::plot {

struct DrawColors {
    Bgr background = 986895;  // PlotBackColor
    Bgr point = 65535;        // DefaultPointColor
    Bgr highlight = 255;      // HighlightColor
    Bgr overlay = 16776960;   // OverlayColor
    Bgr grid = 10461087;      // GridColor
    Bgr units = 16776960;     // UnitsColor
    Bgr datums = 16711935;    // DatumsColor
    Bgr label = 16711680;     // LabelColor
    Bgr title = 16711680;     // TitleColor
};

using ::qx::DrawOption;

struct PlotOptions {
    DrawOption option = DrawOption::Pixels;
    bool clipObjects = true;
    bool numberedOnly = false;  // "#'d Only"
    bool showGrid = false;
    double gridSpacing = 1.0;  // GridSpacing, world units
    int pointSize = 1;         // PointSize, pixels
    double samplingFraction = 1.0;
    int sensitivity = 2;  // pick tolerance in hundredths of a world unit
    // Points drawn as pixels are shaded by how many fall on each pixel (brighter where
    // dense), so structure stays visible when points overlap.
    bool density = false;
    bool multipoint() const {
        return option == DrawOption::Multipoint || option == DrawOption::TwoShots;
    }
};

struct RenderRequest {
    Viewport viewport;
    ViewPlane plane = ViewPlane::Plan;
    ViewBox clip;  // ClipBox
    PlotOptions options;
    DrawColors colors;
    // A section or 3-D view: the points' picture coordinates come from here instead of the
    // plane's axis columns, and points it does not show are skipped (not owned; may be null).
    const Projection* projection = nullptr;
    // A depth slice: only points whose Z lies in it are drawn (empty: every depth).
    Range slice;
};

struct RenderCounters {
    std::int64_t objectsDrawn = 0;    // ObjectsDrawn
    std::int64_t pointsOnScreen = 0;  // PointsOnScreen
};

// Whether record counter rc survives sampling at fraction f: stable across paints.
bool sampled(std::int32_t rc, double f);

// Most lines of either direction the grid draws; a denser grid is skipped.
constexpr int kMaxGridLines = 10000;

// A full paint into img (resized to the client size as needed, Format_RGB32): background,
// grid, then every plotted subset; unplotted subsets lose their on-screen flags.
RenderCounters render(QImage& img, PointSet& ps, const std::vector<Subset>& subsets,
                      const RenderRequest& rq);

// Draws one subset's range (PlotSubSet) into an existing image, adding to the counters.
void plotSubset(QImage& img, PointSet& ps, std::int32_t first, std::int32_t last, bool circles,
                const RenderRequest& rq, RenderCounters& counters);

// Redraws the object starting at rc in one colour (PlotOne2); drawing in the background
// colour erases it and takes its shots off screen.
void plotOne2(QImage& img, PointSet& ps, std::int32_t rc, Bgr colour, const RenderRequest& rq);

// The dotted grid; returns false when the spacing is unusable or too dense (nothing drawn).
bool drawGrid(QImage& img, const RenderRequest& rq);

}  // namespace qx::plot
