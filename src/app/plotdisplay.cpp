#include "app/plotdisplay.h"

namespace qx::app {

plot::MouseAction toPlot(MouseAction a) {
    switch (a) {
        case MouseAction::Pick:
            return plot::MouseAction::Pick;
        case MouseAction::Zoom:
            return plot::MouseAction::Zoom;
        case MouseAction::Pan:
            return plot::MouseAction::Pan;
        case MouseAction::Measure:
            return plot::MouseAction::Measure;
        case MouseAction::Highlight:
            return plot::MouseAction::Highlight;
        case MouseAction::Section:
            return plot::MouseAction::Section;
    }
    return plot::MouseAction::Pick;
}

plot::ViewPlane toPlot(ViewDirection d) {
    switch (d) {
        case ViewDirection::Plan:
            return plot::ViewPlane::Plan;
        case ViewDirection::Side:
            return plot::ViewPlane::Side;
        case ViewDirection::Front:
            return plot::ViewPlane::Front;
    }
    return plot::ViewPlane::Plan;
}

plot::DrawOption toPlot(DrawOption o) {
    switch (o) {
        case DrawOption::Multipoint:
            return plot::DrawOption::Multipoint;
        case DrawOption::Pixels:
            return plot::DrawOption::Pixels;
        case DrawOption::Suffix0:
            return plot::DrawOption::Suffix0;
        case DrawOption::TwoShots:
            return plot::DrawOption::TwoShots;
    }
    return plot::DrawOption::Pixels;
}

void applyDisplay(plot::PlotController& c, const DisplaySettings& d) {
    c.colors.background = d.PlotBackColor;
    c.colors.point = d.DefaultPointColor;
    c.colors.highlight = d.HighlightColor;
    c.colors.overlay = d.OverlayColor;
    c.colors.grid = d.GridColor;
    c.colors.units = d.UnitsColor;
    c.colors.datums = d.DatumsColor;
    c.colors.label = d.LabelColor;
    c.colors.title = d.TitleColor;
    c.options.option = toPlot(d.drawOption);
    c.options.clipObjects = d.ClipObjects;
    c.options.numberedOnly = d.numberedOnly;
    c.options.showGrid = d.ShowGrid;
    c.options.gridSpacing = d.GridSpacing;
    c.options.pointSize = d.PointSize;
    c.options.samplingFraction = d.SamplingFraction;
    c.options.sensitivity = d.Sensitivity;
    c.setResizeMode(d.ScaleToFit ? plot::ResizeMode::ScaleToFit : plot::ResizeMode::KeepScale);
    c.setAction(toPlot(d.mouseAction));
}

}  // namespace qx::app
