#pragma once
// The tool box's colour palette (28 swatches kept in the program's settings file,
// "[DrawToolsColors]" keys Color1..Color28) and what dropping a swatch on the plot's
// foreground or highlight colour does to the points.

#include <QString>
#include <array>

#include "plot/renderer.h"
#include "selection/pointset.h"

namespace qx::plot {

constexpr int kPaletteSize = 28;
using Swatches = std::array<Bgr, kPaletteSize>;

Swatches defaultSwatches();
// Swatch k takes key "Color" + (k + 1) when it has a value.
Swatches loadSwatches(const QString& iniFile);
bool saveSwatches(const QString& iniFile, const Swatches& s);

// Every point of the subsets drawn in the default colour takes `to` (its display and own
// colour, so "Clear Highlighting" keeps it).
void recolourDefaultSubsets(CurrentPlotState& st, Bgr to);
// Every selected point of those subsets takes `to` on screen.
void recolourSelected(CurrentPlotState& st, Bgr to);

// The tool box's three drop targets.
enum class ColourTarget : std::uint8_t { Foreground, Highlight, Background };
// A swatch dropped on a target, applied to a plot drawn with `colors`: the target's colour
// changes, and the foreground (highlight) colour recolours the (selected) points of the
// default-coloured subsets, unless the points show a variable's colours, which they keep.
void applyTargetColour(CurrentPlotState& st, DrawColors& colors, ColourTarget t, Bgr c,
                       bool coloredByVariable);

}  // namespace qx::plot
