/*
 * Keeps the 28 tool-box swatches in the settings file and applies a dropped colour to the plot.
 * The foreground and highlight targets recolour points of subsets whose colour is -1 and update
 * DrawColors; the background target only updates DrawColors.
 */
#include "plot/toolpalette.h"

#include "shell/ini.h"

namespace qx::plot {

namespace {

QString key(int k) {
    // Keys are one-based: k = 0 gives "Color1" and k = 27 gives "Color28".
    return QStringLiteral("Color") + QString::number(k + 1);
}

const QString kSection = QStringLiteral("[DrawToolsColors]");

}  // namespace

Swatches defaultSwatches() {
    // The sixteen console colours, then twelve lighter and darker tones (BGR).
    return {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080,
            0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF,
            0x00FFFF, 0xFFFFFF, 0x80FFFF, 0xFF8080, 0x80FF80, 0x8080FF, 0xFF80FF,
            0x0080FF, 0xFF8000, 0x004080, 0x408000, 0x800040, 0x404040, 0xE0E0E0};
}

Swatches loadSwatches(const QString& iniFile) {
    Swatches s = defaultSwatches();
    QStringList keys;
    for (int k = 0; k < kPaletteSize; ++k) keys << key(k);
    IniRequest r;
    r.prepare(iniFile, kSection, keys);
    r.read();
    for (int k = 0; k < kPaletteSize; ++k) {
        bool ok = false;
        const qlonglong v = r.value(key(k)).trimmed().toLongLong(&ok);
        // A missing, non-integer or out-of-range value, such as "-1" or "abc", leaves that swatch
        // at its default.
        if (ok && v >= 0 && v <= 0xFFFFFF) s[std::size_t(k)] = Bgr(v);
    }
    return s;
}

bool saveSwatches(const QString& iniFile, const Swatches& s) {
    IniVars vars;
    for (int k = 0; k < kPaletteSize; ++k)
        vars.push_back({key(k), QString::number(s[std::size_t(k)]), {}});
    return WriteINI(iniFile, kSection, vars);
}

void recolourDefaultSubsets(CurrentPlotState& st, Bgr to) {
    PointSet& ps = st.points;
    for (const Subset& sub : st.subsets) {
        if (sub.colour != -1) continue;
        // The range is clamped to 1 through maxRecordCounter, so a subset reaching past the loaded
        // points stops at the last one.
        for (std::int32_t rc = std::max(1, sub.first);
             rc <= std::min(sub.last(), ps.maxRecordCounter()); ++rc) {
            ps.setColour(rc, to);
            ps.setPointColor(rc, to);
        }
    }
}

void recolourSelected(CurrentPlotState& st, Bgr to) {
    PointSet& ps = st.points;
    for (const Subset& sub : st.subsets) {
        if (sub.colour != -1) continue;
        // Unlike recolourDefaultSubsets, setPointColor is not called here; only the display colour
        // of selected points changes.
        for (std::int32_t rc = std::max(1, sub.first);
             rc <= std::min(sub.last(), ps.maxRecordCounter()); ++rc)
            if (ps.selected(rc)) ps.setColour(rc, to);
    }
}

void applyTargetColour(CurrentPlotState& st, DrawColors& colors, ColourTarget t, Bgr c,
                       bool coloredByVariable) {
    switch (t) {
        case ColourTarget::Foreground:
            // Points showing a variable's colours keep them; only the colour used for later
            // drawing changes.
            if (!coloredByVariable) recolourDefaultSubsets(st, c);
            colors.point = c;
            break;
        case ColourTarget::Highlight:
            if (!coloredByVariable) recolourSelected(st, c);
            colors.highlight = c;
            break;
        case ColourTarget::Background:
            colors.background = c;
            break;
    }
}

}  // namespace qx::plot
