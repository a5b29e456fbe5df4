#pragma once
// What is drawn around the data to read it: a scale bar, coordinate ticks on the frame,
// the names of datums and units beside their marks, and a legend of the colouring. Drawn in
// client pixels over the finished plot, on screen and in every picture or page made of it.

#include <QPainter>
#include <QString>
#include <vector>

#include "plot/overlays.h"
#include "plot/view.h"

namespace qx::plot {

class ColorBy;

struct LegendEntry {
    QString text;
    Bgr colour = 0;
    qint64 count = 0;
};

struct Decorations {
    bool scaleBar = false;    // with the coordinate ticks on the frame
    bool datumNames = false;  // beside the datum marks (when datums are shown)
    bool unitNames = false;   // inside the unit outlines (plan view, when units are shown)
    bool legend = false;
    std::vector<LegendEntry> legendEntries;
};

// The smallest of 1, 2 and 5 times a power of ten that is at least `least` (> 0).
double niceStep(double least);

// Per colour-by value (in the list's order) the points that carry it and are drawn: loaded
// and not excluded.
std::vector<LegendEntry> colourLegend(const ColorBy& cb, const PointSet& ps);

void drawDecorations(QPainter& p, const Viewport& vp, ViewPlane plane, const Decorations& d,
                     const OverlayScene* scene, Bgr background);

}  // namespace qx::plot
