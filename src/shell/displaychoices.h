#pragma once
// The display choices every layer shares: the colour type, what the mouse does in a plot,
// the view plane and how points are drawn. Declared once: the options bar, the settings
// file, the plot controller and the renderer all use these.

#include <cstdint>

namespace qx {

// A colour as the settings files store it: 0x00BBGGRR.
using Bgr = std::uint32_t;

// Radio-button order of the options bar (its button ids).
enum class MouseAction : std::uint8_t { Pick, Zoom, Pan, Measure, Highlight, Section };
enum class ViewPlane : std::uint8_t { Plan, Side, Front };
enum class DrawOption : std::uint8_t { Multipoint, Pixels, Suffix0, TwoShots };

}  // namespace qx
