#pragma once
// The legend beside the plot: what the plot draws, one row each, with the box that shows or
// hides it. Rows are the colour-by values (with the number of their points drawn), the
// subsets, the overlay tables, the units, the datums and the refit series.

#include <QString>
#include <QVector>
#include <optional>
#include <vector>

#include "database/site.h"
#include "plot/colorby.h"
#include "plot/overlays.h"
#include "plot/renderer.h"
#include "selection/pointset.h"

namespace qx::plot {

enum class LegendGroup : std::uint8_t { Value, Subset, Overlay, Units, Datums, Refit };

struct LegendRow {
    LegendGroup group = LegendGroup::Value;
    int index = 0;  // within its group: value, subset, overlay entry or refit series
    QString text;
    std::optional<Bgr> colour;  // the swatch; none when the row has no colour of its own
    qint64 count = -1;          // points drawn (values, subsets), pairs (refits); -1: not counted
    bool shown = false;
    bool operator==(const LegendRow&) const = default;
};

// Everything the legend reads; any pointer may be null (that group is left out).
struct LegendInputs {
    const CurrentPlotState* plot = nullptr;
    // The colouring, listed only while the points are coloured by it.
    const ColorBy* colours = nullptr;
    const OverlayScene* scene = nullptr;
    // The Overlays menu's entries (caption and tick).
    QVector<db::OverlayEntry> overlayList;
    DrawColors drawColours;
};

std::vector<LegendRow> legendRows(const LegendInputs& in);

// The heading of a group's rows.
QString legendGroupTitle(LegendGroup g);

// Per colour-by value (in the list's order) the points that carry it and are drawn in a
// view showing the whole plot: in a plotted subset and not excluded.
std::vector<qint64> drawnValueCounts(const ColorBy& cb, const CurrentPlotState& st);

// The points of a subset that are drawn in a view showing the whole plot: not excluded,
// and none while the subset is not plotted.
qint64 drawnSubsetCount(const CurrentPlotState& st, std::size_t subset);

}  // namespace qx::plot
