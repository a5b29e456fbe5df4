/*
 * Copies the display settings onto a plot controller field by field: the nine colours, the drawing
 * options, the resize mode chosen from ScaleToFit and the mouse action. The view plane is not set
 * here; the session compares and sets it itself after calling this.
 */
#include "app/plotdisplay.h"

namespace qx::app {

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
    c.options.option = d.drawOption;
    c.options.clipObjects = d.ClipObjects;
    c.options.density = d.DensityShading;
    c.options.numberedOnly = d.numberedOnly;
    c.options.showGrid = d.ShowGrid;
    c.options.gridSpacing = d.GridSpacing;
    c.options.pointSize = d.PointSize;
    c.options.samplingFraction = d.SamplingFraction;
    c.options.sensitivity = d.Sensitivity;
    c.setResizeMode(d.ScaleToFit ? plot::ResizeMode::ScaleToFit : plot::ResizeMode::KeepScale);
    c.setAction(d.mouseAction);
}

}  // namespace qx::app
