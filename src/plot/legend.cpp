/*
 * Builds the rows of the legend beside the plot and counts the points behind them. legendRows adds
 * groups in a fixed order: colour-by values, subsets, overlay tables, units, datums, then refit
 * series, each only when its input is present. Value and subset rows take their counts from
 * drawnValueCounts and drawnSubsetCount, refit rows their pair counts, and the rest -1.
 * legendGroupTitle gives each group's heading.
 */
#include "plot/legend.h"

namespace qx::plot {

std::vector<qint64> drawnValueCounts(const ColorBy& cb, const CurrentPlotState& st) {
    std::vector<qint64> counts(cb.values.size(), 0);
    const PointSet& ps = st.points;
    // valueOf is indexed by record counter, so the counters read are capped by both its size and
    // the point set.
    const std::int32_t n =
        std::min<std::int32_t>(ps.maxRecordCounter(), std::int32_t(cb.valueOf.size()) - 1);
    for (const Subset& s : st.subsets) {
        if (!s.plotted) continue;
        // Each plotted subset's counter range is clipped to 1..n; a point in two plotted subsets
        // is counted once for each.
        const std::int32_t last = std::min(s.last(), n);
        for (std::int32_t rc = std::max(s.first, 1); rc <= last; ++rc) {
            const std::int32_t k = cb.valueOf[std::size_t(rc)];
            if (k >= 0 && std::size_t(k) < counts.size() && !ps.excluded(rc))
                ++counts[std::size_t(k)];
        }
    }
    return counts;
}

qint64 drawnSubsetCount(const CurrentPlotState& st, std::size_t subset) {
    // An out-of-range index and an unplotted subset both count 0.
    if (subset >= st.subsets.size() || !st.subsets[subset].plotted) return 0;
    const Subset& s = st.subsets[subset];
    const PointSet& ps = st.points;
    const std::int32_t last = std::min(s.last(), ps.maxRecordCounter());
    qint64 n = 0;
    // Counters past the point set's highest are never read.
    for (std::int32_t rc = std::max(s.first, 1); rc <= last; ++rc) n += ps.excluded(rc) ? 0 : 1;
    return n;
}

QString legendGroupTitle(LegendGroup g) {
    switch (g) {
        case LegendGroup::Value:
            return QStringLiteral("Colours");
        case LegendGroup::Subset:
            return QStringLiteral("Subsets");
        case LegendGroup::Overlay:
            return QStringLiteral("Overlays");
        case LegendGroup::Units:
        // Units and datums share the "Site" heading.
        case LegendGroup::Datums:
            return QStringLiteral("Site");
        case LegendGroup::Refit:
            return QStringLiteral("Refits");
    }
    // Reached only for a value outside the enumeration.
    return {};
}

std::vector<LegendRow> legendRows(const LegendInputs& in) {
    std::vector<LegendRow> rows;
    const DrawColors& dc = in.drawColours;
    // Value rows appear only while the points are coloured by a variable.
    if (in.plot && in.colours && in.colours->coloredByVariable) {
        const ColorBy& cb = *in.colours;
        const std::vector<qint64> counts = drawnValueCounts(cb, *in.plot);
        for (std::size_t k = 0; k < cb.values.size(); ++k) {
            const ColorValue& v = cb.values[k];
            // An empty value text is shown as "(blank)"; the row is ticked unless the value is
            // hidden.
            rows.push_back({LegendGroup::Value, int(k),
                            v.text.isEmpty() ? QStringLiteral("(blank)") : v.text, v.colour,
                            counts[k], !v.hidden});
        }
    }
    if (in.plot) {
        const CurrentPlotState& st = *in.plot;
        for (std::size_t i = 0; i < st.subsets.size(); ++i) {
            const Subset& s = st.subsets[i];
            // A negative subset colour means it has none of its own, and the swatch falls back to
            // the point colour.
            rows.push_back({LegendGroup::Subset, int(i), s.name,
                            s.colour < 0 ? dc.point : Bgr(s.colour), drawnSubsetCount(st, i),
                            s.plotted});
        }
    }
    // Every overlay row uses the one overlay colour and carries no count.
    for (int i = 0; i < in.overlayList.size(); ++i)
        rows.push_back({LegendGroup::Overlay, i, in.overlayList[i].caption, dc.overlay, -1,
                        in.overlayList[i].on});
    if (const OverlayScene* s = in.scene) {
        // Units and datums get one row each, only when the scene holds any.
        if (!s->units.empty())
            rows.push_back(
                {LegendGroup::Units, 0, QStringLiteral("Units"), dc.units, -1, s->unitsOn});
        if (!s->datums.empty())
            rows.push_back(
                {LegendGroup::Datums, 0, QStringLiteral("Datums"), dc.datums, -1, s->datumsOn});
        // Refit rows appear only while refits are shown; a series without a colour uses the point
        // colour, as drawOverlays does when drawing it.
        if (s->refitsShown) {
            const auto& series = s->refits.series();
            for (std::size_t k = 0; k < series.size(); ++k)
                rows.push_back({LegendGroup::Refit, int(k), series[k].name,
                                series[k].colour.value_or(dc.point), series[k].pairs,
                                series[k].plotted});
        }
    }
    return rows;
}

}  // namespace qx::plot
