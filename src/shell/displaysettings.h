#pragma once
// Display options shared by the main window and every plot window: colours, grid, point
// size, pick tolerance and the draw flags chosen on the options bar and the Draw menu.
// Loaded from "[options]" of the program settings file at start-up and written back at
// shut-down; the plot windows read them while drawing.

#include <QString>
#include <QStringList>
#include <cstdint>

#include "shell/displaychoices.h"

#include "shell/ini.h"

namespace qx {

// Colours are 32-bit blue-green-red values (255 is pure red).

struct DisplaySettings {
    Bgr HighlightColor = 255;
    Bgr DefaultPointColor = 65535;
    Bgr PlotBackColor = 986895;
    Bgr OverlayColor = 16776960;
    Bgr GridColor = 10461087;
    Bgr UnitsColor = 16776960;
    Bgr DatumsColor = 16711935;
    Bgr LabelColor = 16711680;
    Bgr TitleColor = 16711680;
    double GridSpacing = 1.0;  // world units; 0 means no grid, never negative
    int PointSize = 1;         // pixels, at least 1
    int Sensitivity = 2;       // pick tolerance in pixels, at least 1
    bool ShowGrid = false;
    bool ScaleToFit = true;  // false: plots keep their scale when resized
    bool ClipObjects = true;
    bool DensityShading = false;  // points shaded by how many share a pixel
    double SamplingFraction = 1.0;

    MouseAction mouseAction = MouseAction::Pick;
    ViewPlane viewDirection = ViewPlane::Plan;
    DrawOption drawOption = DrawOption::Pixels;
    bool numberedOnly = false;  // "#'d Only"
};

// The program-wide display settings.
DisplaySettings& displaySettings();

// Keys of "[options]" read at start-up.
QStringList displayOptionKeys();

// Applies the "[options]" values of `options` (a request over displayOptionKeys()) to
// `s`: blank values keep the defaults; unreadable colours are ignored; Gridwidth that is
// negative or not a number becomes 1; Pixelwidth below 1 becomes 1; Sensitivity 0 keeps
// the default.
void applyDisplayOptions(DisplaySettings& s, const IniRequest& options);

// Window and bar states written with the display settings at shut-down.
struct ShellFlags {
    bool buttonBar = true;
    bool optionsBar = true;
    bool toolBox = false;
    bool subsetManager = false;
};

// The sixteen "[options]" pairs written at shut-down, in their fixed order.
IniVars shutdownOptions(const DisplaySettings& s, const ShellFlags& f);

}  // namespace qx
