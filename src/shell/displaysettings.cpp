/*
 * Reads the plot display options from a settings request into DisplaySettings and builds the list
 * written back at shutdown. applyDisplayOptions changes most fields only when their key yields a
 * usable value, so the values already in the struct act as defaults. shutdownOptions writes those
 * fields, together with the shell's bar flags, as IniVars entries.
 */
#include "shell/displaysettings.h"

#include <cmath>

namespace qx {

QStringList displayOptionKeys() {
    return {QStringLiteral("Sensitivity"),      QStringLiteral("HighLightColor"),
            QStringLiteral("PlotForeGround"),   QStringLiteral("PlotbackGround"),
            QStringLiteral("PlotOverlayColor"), QStringLiteral("PlotGridcolor"),
            QStringLiteral("Gridwidth"),        QStringLiteral("Pixelwidth"),
            QStringLiteral("ViewButtonBar"),    QStringLiteral("ViewOptionsBar"),
            QStringLiteral("ToolBox"),          QStringLiteral("DrawGrid"),
            QStringLiteral("ResizeRetain"),     QStringLiteral("ViewSSManager"),
            QStringLiteral("labelcolor"),       QStringLiteral("titlecolor"),
            QStringLiteral("PlotUnitsColor"),   QStringLiteral("PlotDatumsColor")};
}

namespace {

void readColor(const IniRequest& r, const char* key, Bgr& target) {
    const QString v = r.value(QLatin1String(key));
    if (v.trimmed().isEmpty()) return;
    bool ok = false;
    const double d = iniToDouble(v, &ok);
    // A colour is taken only when it parses and fits the 32-bit Bgr range, from 0 to 0xFFFFFFFF;
    // otherwise the current colour stays.
    if (ok && d >= 0 && d <= 4294967295.0) target = static_cast<Bgr>(d);
}

}  // namespace

void applyDisplayOptions(DisplaySettings& s, const IniRequest& r) {
    readColor(r, "HighLightColor", s.HighlightColor);
    readColor(r, "PlotForeGround", s.DefaultPointColor);
    readColor(r, "PlotbackGround", s.PlotBackColor);
    readColor(r, "PlotOverlayColor", s.OverlayColor);
    readColor(r, "PlotGridcolor", s.GridColor);
    readColor(r, "labelcolor", s.LabelColor);
    readColor(r, "titlecolor", s.TitleColor);
    readColor(r, "PlotUnitsColor", s.UnitsColor);
    readColor(r, "PlotDatumsColor", s.DatumsColor);

    // A negative grid interval would never reach the end of the grid loops.
    const QString grid = r.value(QStringLiteral("Gridwidth"));
    if (!grid.trimmed().isEmpty()) {
        bool ok = false;
        const double g = iniToDouble(grid, &ok);
        // An unreadable, negative or infinite interval falls back to 1.0, while 0 passes through
        // as given.
        s.GridSpacing = (ok && g >= 0 && std::isfinite(g)) ? g : 1.0;
    }
    const QString pixel = r.value(QStringLiteral("Pixelwidth"));
    if (!pixel.trimmed().isEmpty()) {
        const double p = iniToDouble(pixel);
        // Fractions truncate, so 2.7 gives 2, and anything below 1 gives 1.
        s.PointSize = p >= 1 ? static_cast<int>(p) : 1;
    }
    const double sens = iniToDouble(r.value(QStringLiteral("Sensitivity")));
    // Only a value of 1 or more replaces the current sensitivity.
    if (sens >= 1) s.Sensitivity = static_cast<int>(sens);

    // Unlike the values above, these two flags are assigned on every call whatever the key holds,
    // and ScaleToFit is the inverse of ResizeRetain.
    s.ShowGrid = iniTrue(r.value(QStringLiteral("DrawGrid")));
    s.ScaleToFit = !iniTrue(r.value(QStringLiteral("ResizeRetain")));
}

IniVars shutdownOptions(const DisplaySettings& s, const ShellFlags& f) {
    auto num = [](double v) { return iniNumber(v); };
    // This key set is not the same as displayOptionKeys. ViewOptionsTB and ToolBox both take
    // f.toolBox, and the label, title and datums colours are not among the entries.
    return {
        {QStringLiteral("ViewButtonBar"), iniBool(f.buttonBar), {}},
        {QStringLiteral("ViewOptionsBar"), iniBool(f.optionsBar), {}},
        {QStringLiteral("ViewOptionsTB"), iniBool(f.toolBox), {}},
        {QStringLiteral("Sensitivity"), num(s.Sensitivity), {}},
        {QStringLiteral("HighLightColor"), num(s.HighlightColor), {}},
        {QStringLiteral("PlotForeGround"), num(s.DefaultPointColor), {}},
        {QStringLiteral("PlotbackGround"), num(s.PlotBackColor), {}},
        {QStringLiteral("PlotOverlayColor"), num(s.OverlayColor), {}},
        {QStringLiteral("PlotGridcolor"), num(s.GridColor), {}},
        {QStringLiteral("Gridwidth"), num(s.GridSpacing), {}},
        {QStringLiteral("Pixelwidth"), num(s.PointSize), {}},
        {QStringLiteral("DrawGrid"), iniBool(s.ShowGrid), {}},
        {QStringLiteral("ResizeRetain"), iniBool(!s.ScaleToFit), {}},
        {QStringLiteral("ViewSSManager"), iniBool(f.subsetManager), {}},
        {QStringLiteral("ToolBox"), iniBool(f.toolBox), {}},
        {QStringLiteral("PlotUnitsColor"), num(s.UnitsColor), {}},
    };
}

}  // namespace qx
