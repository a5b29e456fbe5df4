#pragma once
// "Shift and Rotate": moving every plotted point along the view's axes or turning them in
// plan view, in memory only; writing them into XYZ or taking them back from it is the
// database's (PlotTableQueries) and happens only on the user's word. Only XYZ is written:
// the plot's data table keeps the coordinates it was made with, and a new plot reads the
// moved ones.

#include <QString>
#include <cstdint>
#include <optional>

#include "database/database.h"
#include "plot/view.h"
#include "selection/pointset.h"
#include "shell/progress.h"

namespace qx::plot {

enum class LengthUnit : std::uint8_t { Metres, Centimetres, Millimetres };

// The amount in metres of a value in the chosen unit.
double toMetres(double value, LengthUnit u);
// The leading number of a text, as the Up/Down box reads it: blanks skipped, then an
// optional sign, digits and one decimal point ("12.5cm" -> 12.5, "abc" -> 0).
double leadingNumber(const QString& text);
// A decimal number as the Right/Left, angle and origin boxes read it ("." decimal, blanks
// around allowed); nullopt for anything else, infinities and NaN among them: such an
// amount would carry every point to a place no coordinate can hold.
std::optional<double> decimalNumber(const QString& text);
// A running total as the window shows it ("####0.000").
QString totalText(double v);

// Adds `amount` to the view's horizontal (vertical) coordinate of every point.
void shiftHorizontal(PointSet& ps, ViewPlane plane, double amount);
void shiftVertical(PointSet& ps, ViewPlane plane, double amount);

// Turns every point about (ox, oy) in plan view by `degrees`, clockwise for a positive
// angle; single-precision arithmetic. Z does not change.
void rotatePlan(PointSet& ps, float degrees, float ox, float oy);

// The origin asked for by (-9999, y): the centre of the data extents.
constexpr float kMidpointOrigin = -9999.0f;

// The three running totals of the window (vertical, horizontal, angle).
struct ShiftTotals {
    double vertical = 0, horizontal = 0, angle = 0;
};

enum class ShiftAction : std::uint8_t {
    Horizontal = 0,
    Vertical = 1,
    Rotate = 2,
    Save = 3,
    Reset = 4
};

struct ShiftOutcome {
    bool ok = true;
    qint64 rows = 0;  // XYZ rows written or read (Save, Reset)
    QString error;
};

// ShifTurn without the redraw: moves the plot's points (Horizontal, Vertical: `amount`
// metres along the view's axis; Rotate: `amount` degrees about (ox, oy), kMidpointOrigin
// for the centre of the data), writes them into XYZ (Save, one transaction) or takes them
// back from it (Reset). Excluded points are neither written nor read.
ShiftOutcome ShifTurn(CurrentPlotState& st, ViewPlane plane, ShiftAction action, float amount,
                      float ox, float oy, db::Database* db, Progress& progress);

}  // namespace qx::plot
