#pragma once
// The plot written as a DXF drawing: points as circles or multi-shot objects as line chains,
// on layers per plotted subset, per colour-by value or one layer, with the grid, the title,
// the point labels, the overlays, the unit outlines and the refit lines.
//
// Layers and their colour numbers, in this order (N starts at the number of overlays in the
// overlay list + 1): "GridLayer" 8, "TextLayer" 8; each checked overlay, colour = its place in
// the list; each plotted refit series while refits are shown, colour N (then N + 1); "Units"
// with colour N + 1 when the units overlay is on; then by layering: colour value k (from 1)
// named after its caption ("None" when blank) colour N + k, or plotted subset s colour N + s,
// or "All Points" colour N + 1.

#include <QString>
#include <vector>

#include "export/plotscene.h"
#include "shell/progress.h"

namespace qx::xport {

enum class DxfLayering { Subsets, Colors, One };

// The layering the options window preselects: by colours while the Colors window is open,
// one layer for fewer than two subsets, else by subsets.
DxfLayering defaultLayering(bool colorsWindowOpen, std::size_t subsetCount);

// A value of the colour-by list: its caption and display colour.
struct ColourLayer {
    QString caption;
    Bgr colour = 0;
};

class PlotDxfExport {
  public:
    // Radius of a point's circle, drawing units.
    static constexpr double kPointRadius = 0.025;

    PlotDxfExport(const PlotScene& scene, DxfLayering layering,
                  std::vector<ColourLayer> values = {})
        : scene_(scene), layering_(layering), values_(std::move(values)) {}

    // Writes the file (replacing it only when complete). False with errorString() on a file
    // error; false with an empty errorString() when cancelled.
    bool write(const QString& path, Progress& progress = silentProgress());
    QString errorString() const { return error_; }

    long long entities() const { return entities_; }
    const std::vector<QString>& layerNames() const { return layerNames_; }

  private:
    PlotScene scene_;
    DxfLayering layering_;
    std::vector<ColourLayer> values_;
    QString error_;
    long long entities_ = 0;
    std::vector<QString> layerNames_;
};

}  // namespace qx::xport
