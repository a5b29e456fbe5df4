#pragma once
// Window geometry in settings files and layout tables is kept in twips (1440 per inch);
// widgets work in pixels at the screen's logical resolution.

#include <cmath>

namespace qx {

inline constexpr double kTwipsPerInch = 1440.0;

inline int twipsToPixels(double twips, double dpi) {
    return static_cast<int>(std::lround(twips * dpi / kTwipsPerInch));
}

inline double pixelsToTwips(double pixels, double dpi) {
    return pixels * kTwipsPerInch / dpi;
}

}  // namespace qx
