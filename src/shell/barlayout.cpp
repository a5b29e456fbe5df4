/*
 * Maps which bars are shown to the option groups' top and the top bar's height, and reads a bar's
 * visibility setting.
 */
#include "shell/barlayout.h"

#include "shell/ini.h"

namespace qx {

BarLayout barLayout(bool buttonBarShown, bool optionsBarShown) {
    if (buttonBarShown && optionsBarShown) return {360, 930};
    if (buttonBarShown) return {-1, 435};
    if (optionsBarShown) return {90, 800};
    return {-1, 0};
}

bool barShownFromSetting(const QString& value) {
    return value.trimmed().isEmpty() || iniTrue(value);
}

}  // namespace qx
