/*
 * Pure arithmetic behind the plot view: copying a 3-D box's axes to and from the view's
 * horizontal, vertical and depth ranges, widening a box to equal units for the client's shape,
 * sizing a window to data, zoom ranges, and the distance and bearing read-out. The functions share
 * no state and can be called in any order.
 */
#include "plot/view.h"

#include <cmath>

namespace qx::plot {

ViewBox toView(const Box3& b, const AxisMap& m) {
    return {b[m.h], b[m.v], b[m.d]};
}

void assignView(Box3& b, const ViewBox& v, const AxisMap& m, bool includeDepth) {
    b[m.h] = v.h;
    b[m.v] = v.v;
    if (includeDepth) b[m.d] = v.d;
}

std::optional<ScreenEdges> fitEqualUnits(const Range& h, const Range& v, QSize client) {
    const double W = h.width(), H = v.width();
    const double Fw = client.width(), Fh = client.height();
    if (h.empty() || v.empty() || !(W > 0) || !(H > 0) || !std::isfinite(W) || !std::isfinite(H) ||
        Fw <= 0 || Fh <= 0)
        return std::nullopt;
    ScreenEdges e{h.lo, h.hi, v.lo, v.hi};
    // Compare shapes, not sizes: widen whichever axis is short for the client's aspect, so
    // the requested box is never cut.
    if (W / H >= Fw / Fh) {
        // Example: h of width 100, v of width 50, client 400 x 400: 100 / 50 = 2 is at least 400 /
        // 400 = 1, so grow = (400 * 100 / 400 - 50) / 2 = 25 and v becomes 100 wide as well.
        const double grow = (Fh * W / Fw - H) / 2;
        e.bottom -= grow;
        e.top += grow;
    } else {
        const double grow = (Fw * H / Fh - W) / 2;
        e.left -= grow;
        e.right += grow;
    }
    return e;
}

SizedWindow sizeWindowToData(const Range& h0, const Range& v0, int maxHeight) {
    SizedWindow s{QSize(), h0, v0};
    const double w = h0.width(), h = v0.width();
    if (!(w > 0) || !(h > 0) || maxHeight <= 0) return s;
    int height = maxHeight, width = maxHeight;
    // Example: h width 10, v width 100, maxHeight 600: r = 0.1 is below one half, so h is reset to
    // 50 wide about its centre, r becomes 0.5 and the client is 300 x 600.
    if (w < h) {
        double r = w / h;
        if (r < 0.5) {
            s.h = Range(h0.centre() - h / 4, h0.centre() + h / 4);
            r = 0.5;
        }
        width = int(std::lround(r * height));
    } else {
        double r = h / w;
        if (r < 0.5) {
            s.v = Range(v0.centre() - w / 4, v0.centre() + w / 4);
            r = 0.5;
        }
        height = int(std::lround(r * width));
    }
    s.client = QSize(std::max(width, 1), std::max(height, 1));
    return s;
}

// Any value other than 4, 8 or 16 keeps f = 2 and so acts as 2 X.
Range zoomOutRange(const Range& r, int times) {
    double f = 2;
    if (times == 4) f = 1;
    if (times == 8) f = 0.5;
    if (times == 16) f = 0.25;
    const double d = r.width() / f;
    return Range(r.lo - d, r.hi + d);
}

std::pair<Range, Range> clickZoomBox(double x, double y, const Range& viewH, bool zoomIn,
                                     const ScreenEdges& s) {
    const double w = viewH.width() * (zoomIn ? 0.3 : 0.7);
    // The half-height follows the screen's aspect: edges 200 wide and 100 tall with w = 30 give hh
    // = 15.
    const double hh = w * std::abs(s.top - s.bottom) / (s.right - s.left);
    return {Range(x - w, x + w), Range(y - hh, y + hh)};
}

std::optional<std::pair<Range, Range>> narrowCoordinateZoom(double hMin, double hMax, double vMin,
                                                            double vMax) {
    if (!(hMax > hMin) || !(vMin < vMax)) return std::nullopt;
    const double dh = (hMax - hMin) * 0.05, dv = (vMax - vMin) * 0.05;
    return std::make_pair(Range(hMin + dh, hMax - dh), Range(vMin + dv, vMax - dv));
}

int bearingDegrees(double x0, double y0, double x1, double y1) {
    const double dx = x1 - x0, dy = y1 - y0;
    if (dx == 0 && dy == 0) return 0;
    // atan2 takes dx first, so the angle runs from the vertical axis toward the horizontal: (0,0)
    // to (1,1) gives 45, and (0,0) to (-1,0) gives -90, which the next steps turn into 270; a
    // rounded 360 becomes 0.
    long b = std::lround(std::atan2(dx, dy) * 180.0 / M_PI);
    b %= 360;
    if (b < 0) b += 360;
    return int(b);
}

QString formatHashes(double value) {
    // Examples: 0.5 gives "0.500", then ".5"; 12 gives "12." with its dot kept; -0.0004 gives
    // "0.000", then ".", which keeps no minus sign.
    QString s = QString::number(std::abs(value), 'f', 3);
    while (s.endsWith(QLatin1Char('0'))) s.chop(1);
    if (s.startsWith(QLatin1String("0."))) s.remove(0, 1);
    if (value < 0 && s != QLatin1String(".")) s.prepend(QLatin1Char('-'));
    return s;
}

QString measureText(double x0, double y0, double x1, double y1) {
    const double d = std::hypot(x1 - x0, y1 - y0);
    return QStringLiteral("Distance: ") + formatHashes(d) + QStringLiteral("  Angle: ") +
           QString::number(bearingDegrees(x0, y0, x1, y1));
}

}  // namespace qx::plot
