#pragma once
// Layout of the main window's top bar: the button bar above the three option groups.
// All figures are twips.

#include <QString>

namespace qx {

inline constexpr int kButtonsTop = 90;
inline constexpr int kButtonsHeight = 300;

struct BarLayout {
    int groupsTop = -1;  // -1 when the options bar is hidden
    int height = 0;      // height of the whole top bar

    bool operator==(const BarLayout&) const = default;
};

BarLayout barLayout(bool buttonBarShown, bool optionsBarShown);

// A bar's settings key shows the bar when it is blank or "true" (any case).
bool barShownFromSetting(const QString& value);

}  // namespace qx
