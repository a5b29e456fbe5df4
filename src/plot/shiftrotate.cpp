/*
 * Converts and formats the window's amounts, then moves the plot's points. Shifts add an amount to
 * one view axis of every record, and rotation turns X and Y about an origin. ShifTurn sends each
 * action to one of these, or, for Save and Reset, hands the points to the plot table queries
 * through per-record callbacks. Movements change only the in-memory point set; only Save and Reset
 * use the database.
 */
#include "plot/shiftrotate.h"

#include <cmath>

#include "database/plotqueries.h"

namespace qx::plot {

// Unlisted units fall to the default and come back unchanged; 250 centimetres gives 2.5.
double toMetres(double value, LengthUnit u) {
    switch (u) {
        case LengthUnit::Centimetres:
            return value / 100;
        case LengthUnit::Millimetres:
            return value / 1000;
        case LengthUnit::Metres:
        default:
            return value;
    }
}

double leadingNumber(const QString& text) {
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == u' ' || text[i] == u'\t')) ++i;
    const int start = i;
    if (i < n && (text[i] == u'+' || text[i] == u'-')) ++i;
    bool digits = false, point = false;
    for (; i < n; ++i) {
        if (text[i].isDigit() && text[i].unicode() < 128) {
            digits = true;
        } else if (text[i] == u'.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    if (!digits) return 0;
    const double v = text.mid(start, i - start).toDouble();
    return std::isfinite(v) ? v : 0;
}

std::optional<double> decimalNumber(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Values that are finite as doubles but not after narrowing to float are refused too, because
    // ShifTurn takes the amount as a float.
    if (!ok || !std::isfinite(v) || !std::isfinite(float(v))) return std::nullopt;
    return v;
}

QString totalText(double v) {
    QString s = QString::number(v, 'f', 3);
    // A small negative total such as -0.0004 rounds to "-0.000" and is shown without the sign.
    if (s == u"-0.000") s = QStringLiteral("0.000");
    return s;
}

void shiftHorizontal(PointSet& ps, ViewPlane plane, double amount) {
    // Every record counter from 1 to maxRecordCounter is moved, with no valid or excluded check,
    // unlike Save and Reset.
    const Axis a = axisMap(plane).h;
    for (std::int32_t rc = 1; rc <= ps.maxRecordCounter(); ++rc)
        ps.setCoord(a, rc, ps.coord(a, rc) + amount);
}

void shiftVertical(PointSet& ps, ViewPlane plane, double amount) {
    const Axis a = axisMap(plane).v;
    for (std::int32_t rc = 1; rc <= ps.maxRecordCounter(); ++rc)
        ps.setCoord(a, rc, ps.coord(a, rc) + amount);
}

void rotatePlan(PointSet& ps, float degrees, float ox, float oy) {
    // The angle is taken to radians in double; the sine, cosine and offsets are then all worked in
    // float.
    const float theta = float(double(degrees) * 0.0174532925199433);
    const float s = std::sin(theta), c = std::cos(theta);
    for (std::int32_t rc = 1; rc <= ps.maxRecordCounter(); ++rc) {
        const float dx = float(ps.x(rc) - ox), dy = float(ps.y(rc) - oy);
        // With 90 degrees (s = 1, c = 0), an offset of (1, 0) becomes (0, -1), so positive angles
        // turn clockwise.
        const float rx = dx * c + dy * s;
        const float ry = dy * c - dx * s;
        ps.setCoord(Axis::X, rc, double(ox) + double(rx));
        ps.setCoord(Axis::Y, rc, double(oy) + double(ry));
    }
}

ShiftOutcome ShifTurn(CurrentPlotState& st, ViewPlane plane, ShiftAction action, float amount,
                      float ox, float oy, db::Database* db, Progress& progress) {
    ShiftOutcome out;
    PointSet& ps = st.points;
    switch (action) {
        case ShiftAction::Horizontal:
            shiftHorizontal(ps, plane, amount);
            return out;
        case ShiftAction::Vertical:
            shiftVertical(ps, plane, amount);
            return out;
        case ShiftAction::Rotate:
            // Only ox is compared with the sentinel, but both coordinates are then replaced; data
            // X from 10 to 30 gives ox = 20.
            if (ox == kMidpointOrigin) {
                const Box3& d = st.data;
                ox = float(d[Axis::X].lo + (d[Axis::X].hi - d[Axis::X].lo) / 2);
                oy = float(d[Axis::Y].lo + (d[Axis::Y].hi - d[Axis::Y].lo) / 2);
            }
            rotatePlan(ps, amount, ox, oy);
            return out;
        case ShiftAction::Save:
        case ShiftAction::Reset:
            break;
    }
    // Movement actions have already returned with ok still true. Save and Reset fail here, leaving
    // the points untouched, when there is no database or data table.
    if (!db || st.WorkbookDataTable.isEmpty()) {
        out.ok = false;
        out.error = QStringLiteral("No plot data table");
        return out;
    }
    db::PlotTableQueries q(*db);
    db::CoordinateOutcome r;
    if (action == ShiftAction::Save) {
        r = q.writeShotCoordinates(
            st.WorkbookDataTable,
            [&ps](std::int32_t rc) -> std::optional<db::ShotPosition> {
                // Returning nullopt skips the record, so invalid and excluded points are neither
                // written nor read back.
                if (!ps.valid(rc) || ps.excluded(rc)) return std::nullopt;
                return db::ShotPosition{ps.suffix(rc), ps.x(rc), ps.y(rc), ps.z(rc)};
            },
            progress);
    } else {
        r = q.readShotCoordinates(
            st.WorkbookDataTable,
            [&ps](std::int32_t rc) -> std::optional<std::int32_t> {
                if (!ps.valid(rc) || ps.excluded(rc)) return std::nullopt;
                return ps.suffix(rc);
            },
            [&ps](std::int32_t rc, double x, double y, double z) {
                ps.setCoord(Axis::X, rc, x);
                ps.setCoord(Axis::Y, rc, y);
                ps.setCoord(Axis::Z, rc, z);
            },
            progress);
    }
    out.ok = r.ok;
    out.rows = r.rows;
    out.error = r.error.description;
    return out;
}

}  // namespace qx::plot
