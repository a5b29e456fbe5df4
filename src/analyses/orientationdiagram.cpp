/*
 * Turns orientation counts into drawings in two forms. One form is a Diagram, a list of layered
 * line, circle, text and wedge primitives in a world where the rim has radius 90, which a separate
 * renderer can draw. The other is a QImage painted directly onto a black square. Each figure is
 * drawn in the same order: a frame of arcs, axes, labels and 10-degree ticks, then one wedge per
 * non-empty rose class scaled to the largest class, and, for the net, a mark per pole or axis. The
 * painted images use a world transform with y up and turn it off for text, so labels stay upright;
 * their wedges are traced with wedgeOutline.
 */
#include "analyses/orientationdiagram.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace qx::analyses {

namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;
const QString kFrame = QStringLiteral("Frame");
const QString kRose = QStringLiteral("RoseDiagram");
const QString kNormals = QStringLiteral("Normals");
const QString kArtifacts = QStringLiteral("Artifacts");

// Bearings run clockwise from north: bearing 90 at radius 90 gives (90, 0).
Point2 onRing(double bearing, double r) {
    return {r * std::sin(bearing * kRad), r * std::cos(bearing * kRad)};
}

void ticks(Diagram& d, int fromBearing, int toBearing) {
    // Ticks run from radius 90 to 92, both ends included: 90 to 180 gives ten of them.
    for (int b = fromBearing; b <= toBearing; b += 10) d.line(kFrame, onRing(b, 90), onRing(b, 92));
}

// One wedge per class with a count, radius 90 x count / largest (an empty class would be a
// degenerate polyline of zero radius); none when nothing counts.
template <std::size_t N>
void roseWedges(Diagram& d, const std::array<std::int64_t, N>& counts, std::size_t classes,
                std::int64_t largest, double firstBearing) {
    // This also avoids a division by zero below.
    if (largest <= 0) return;
    for (std::size_t k = 0; k < classes && k < N; ++k) {
        if (counts[k] == 0) continue;
        // Class k covers firstBearing + 10k to +10: plunge class 3, drawn from 90, spans 120 to
        // 130.
        const double from = firstBearing + 10.0 * double(k);
        // A count of 5 with a largest of 20 gives radius 22.5.
        d.wedge(kRose, 90.0 * double(counts[k]) / double(largest), from, from + 10);
    }
}

}  // namespace

// Each appender fills one Primitive and moves it into items; the fields its kind does not use keep
// their defaults.
void Diagram::line(const QString& layer, Point2 a, Point2 b) {
    Primitive p;
    p.kind = Primitive::Kind::Line;
    p.layer = layer;
    p.a = a;
    p.b = b;
    items.push_back(std::move(p));
}

void Diagram::circle(const QString& layer, Point2 c, double r) {
    Primitive p;
    p.kind = Primitive::Kind::Circle;
    p.layer = layer;
    p.a = c;
    p.radius = r;
    items.push_back(std::move(p));
}

void Diagram::text(const QString& layer, Point2 at, const QString& t, double height) {
    Primitive p;
    p.kind = Primitive::Kind::Text;
    p.layer = layer;
    p.a = at;
    p.text = t;
    p.height = height;
    items.push_back(std::move(p));
}

void Diagram::wedge(const QString& layer, double r, double fromBearing, double toBearing) {
    Primitive p;
    p.kind = Primitive::Kind::Wedge;
    p.layer = layer;
    p.radius = r;
    p.fromBearing = fromBearing;
    p.toBearing = toBearing;
    items.push_back(std::move(p));
}

Diagram inclinationDiagram(const RoseCounts& counts) {
    Diagram d;
    d.layers = {{kFrame, 7}, {kRose, 5}};
    // The plunge frame is the quarter from east (plunge 0) to south (plunge 90), so plunge class k
    // is drawn at bearing 90 + 10k.
    d.wedge(kFrame, 90, 90, 180);
    d.line(kFrame, {0, 0}, {90, 0});
    d.text(kFrame, {93, -2}, QStringLiteral("0"));
    d.text(kFrame, {-4, -98}, QStringLiteral("90"));
    ticks(d, 90, 180);
    // Only classes 0..8 are drawn, matching largestPlunge.
    roseWedges(d, counts.plunge, 9, counts.largestPlunge(), 90);
    return d;
}

Diagram declinationDiagram(const RoseCounts& counts) {
    Diagram d;
    d.layers = {{kFrame, 7}, {kRose, 5}};
    // A half circle from 0 to 180, since bearings lie in [0, 180).
    d.wedge(kFrame, 90, 0, 180);
    d.line(kFrame, {0, 0}, {90, 0});
    d.text(kFrame, {-1.5, 93}, QStringLiteral("0"));
    d.text(kFrame, {93, -2}, QStringLiteral("90"));
    d.text(kFrame, {-5.5, -98}, QStringLiteral("180"));
    ticks(d, 0, 180);
    roseWedges(d, counts.bearing, 18, counts.largestBearing(), 0);
    return d;
}

QuadrantCounts quadrantCounts(const std::vector<Orientation>& v, const NetOptions& o) {
    QuadrantCounts q;
    for (const Orientation& x : v) {
        if (!x.defined) continue;
        // Poles are counted by their own azimuth (trend - 180) and axes by the trend; row 0 holds
        // poles, row 1 axes.
        if (o.normals) ++q.n[0][size_t(quadrantOf(poleOf(x).azimuth))];
        if (o.axes) ++q.n[1][size_t(quadrantOf(x.trend))];
    }
    return q;
}

Diagram netDiagram(const std::vector<Orientation>& v, const NetOptions& o) {
    Diagram d;
    d.layers = {{kFrame, 7}, {kNormals, 2}, {kArtifacts, 4}, {kRose, 5}};
    d.circle(kFrame, {0, 0}, 90);
    d.line(kFrame, {-90, 0}, {90, 0});
    d.line(kFrame, {0, -90}, {0, 90});
    d.text(kFrame, {-1.5, 93}, QStringLiteral("0"));
    d.text(kFrame, {93, -2}, QStringLiteral("90"));
    d.text(kFrame, {-5.5, -99}, QStringLiteral("180"));
    d.text(kFrame, {-104, -2}, QStringLiteral("270"));
    // Ticks stop at 350, since 360 would redraw the tick at 0.
    ticks(d, 0, 350);
    for (const Orientation& x : v) {
        if (!x.defined) continue;
        if (o.normals) {
            const NetPoint p = poleOf(x);
            d.circle(kNormals, {p.x, p.y}, 1);
        }
        if (o.axes) {
            const NetPoint p = axisOf(x);
            d.circle(kArtifacts, {p.x, p.y}, 1);
        }
    }
    if (o.rose) {
        const RoseCounts c = roseCounts(v);
        // The trend rose is added after the points, so it comes later in items.
        roseWedges(d, c.trend, 36, c.largestTrend(), 0);
    }
    return d;
}

QImage netImage(const std::vector<Orientation>& v, const NetOptions& o, int side) {
    QImage img(side, side, QImage::Format_RGB32);
    img.fill(Qt::black);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, true);
    // World x -90..90, y -90..90 with y up, a small margin for the rim.
    const double s = side / 190.0;
    QTransform world;
    world.translate(side / 2.0, side / 2.0);
    // The negative y scale puts north at the top of the image.
    world.scale(s, -s);
    p.setTransform(world);
    QPen white(Qt::white);
    // A cosmetic pen stays one pixel wide despite the scale.
    white.setCosmetic(true);
    p.setPen(white);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), 90, 90);
    p.drawLine(QPointF(-90, 0), QPointF(90, 0));
    p.drawLine(QPointF(0, -90), QPointF(0, 90));

    // Points as plain arrays of rectangles: one call per colour keeps 10^5 pairs fast.
    std::vector<QRectF> poles, axes;
    if (o.normals || o.axes) {
        // Space is reserved only for the kinds that will be drawn.
        poles.reserve(o.normals ? v.size() : 0);
        axes.reserve(o.axes ? v.size() : 0);
        for (const Orientation& x : v) {
            if (!x.defined) continue;
            if (o.normals) {
                const NetPoint q = poleOf(x);
                // Each point is a 1 x 1 world square centred on its net position.
                poles.emplace_back(q.x - 0.5, q.y - 0.5, 1.0, 1.0);
            }
            if (o.axes) {
                const NetPoint q = axisOf(x);
                axes.emplace_back(q.x - 0.5, q.y - 0.5, 1.0, 1.0);
            }
        }
    }
    // Antialiasing is off for the bulk squares and is turned back on for the rose.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 0));
    if (!poles.empty()) p.drawRects(poles.data(), int(poles.size()));
    p.setBrush(QColor(0, 255, 255));
    if (!axes.empty()) p.drawRects(axes.data(), int(axes.size()));
    p.setRenderHint(QPainter::Antialiasing, true);

    if (o.rose) {
        const RoseCounts c = roseCounts(v);
        const std::int64_t largest = c.largestTrend();
        if (largest > 0) {
            p.setPen(white);
            p.setBrush(Qt::NoBrush);
            for (std::size_t k = 0; k < 36; ++k) {
                if (c.trend[k] == 0) continue;
                // Class k spans 10k to 10k + 10 degrees, with its radius scaled to the largest
                // class.
                const auto ring = wedgeOutline(10.0 * double(k), 10.0 * double(k + 1),
                                               90.0 * double(c.trend[k]) / double(largest));
                QPolygonF poly;
                for (const Point2& q : ring) poly << QPointF(q.x, q.y);
                p.drawPolygon(poly);
            }
        }
    }

    // Quadrant counts, upright text in the net's four corners.
    const QuadrantCounts q = quadrantCounts(v, o);
    // Without the transform the y flip no longer mirrors the text; world.map still converts each
    // position to pixels.
    p.resetTransform();
    QFont f = p.font();
    // The font grows with the image but is never below 10 pixels.
    f.setPixelSize(std::max(10, side / 40));
    p.setFont(f);
    auto put = [&](double x, double y, std::int64_t n, QColor colour) {
        p.setPen(colour);
        p.drawText(world.map(QPointF(x, y)), QString::number(n));
    };
    // Quadrants 0..3 are [0, 90), [90, 180), [180, 270), [270, 360).
    const double nx[4] = {75, 75, -85, -85}, ny[4] = {85, -65, -65, 85};
    const double ax[4] = {75, 75, -85, -85}, ay[4] = {75, -75, -75, 75};
    for (int k = 0; k < 4; ++k) {
        if (o.normals) put(nx[k], ny[k], q.n[0][size_t(k)], QColor(255, 255, 0));
        if (o.axes) put(ax[k], ay[k], q.n[1][size_t(k)], QColor(0, 255, 255));
    }
    p.end();
    return img;
}

namespace {

// A painter on a black square picture whose world runs over `window` with north up.
struct WorldPainter {
    QImage img;
    QPainter p;
    QTransform world;
    // The scale fits the larger side of the window into the image; QRectF's bottom is its largest
    // y, which the flip maps to pixel row 0, and its left goes to column 0.
    WorldPainter(int side, const QRectF& window) : img(side, side, QImage::Format_RGB32) {
        img.fill(Qt::black);
        p.begin(&img);
        p.setRenderHint(QPainter::Antialiasing, true);
        // A 130 x 240 window on 480 pixels gives s = 2, so x from -10 to 120 fills pixels 0 to 260
        // and the rest stays black.
        const double s = side / std::max(window.width(), window.height());
        world.translate(-window.left() * s, window.bottom() * s);
        world.scale(s, -s);
        p.setTransform(world);
        QPen pen(Qt::white);
        pen.setCosmetic(true);
        p.setPen(pen);
    }
    void polygon(const std::vector<Point2>& pts, bool filled) {
        QPolygonF poly;
        for (const Point2& q : pts) poly << QPointF(q.x, q.y);
        p.setBrush(filled ? QBrush(Qt::white) : QBrush(Qt::NoBrush));
        p.drawPolygon(poly);
    }
    void text(double x, double y, const QString& t) {
        const QPointF at = world.map(QPointF(x, y));
        // save and restore bring the world transform back for the shapes drawn afterwards.
        p.save();
        p.resetTransform();
        p.drawText(at, t);
        p.restore();
    }
};

}  // namespace

QImage roseImage(Rose kind, const RoseCounts& c, const OrientationSummary& s, int side) {
    // The bearing rose is a right half disc, the trend rose a full disc, and the plunge rose the
    // lower-right quarter, each with room for labels.
    const QRectF window = kind == Rose::Bearings ? QRectF(-10, -120, 130, 240)
                          : kind == Rose::Trends ? QRectF(-120, -120, 240, 240)
                                                 : QRectF(-10, -120, 130, 130);
    WorldPainter w(side, window);
    const double from = kind == Rose::Plunges ? 90 : 0;
    const double to = kind == Rose::Bearings ? 180 : kind == Rose::Trends ? 360 : 180;
    // For trends the ticks stop at 350, since 360 falls on 0.
    for (double b = from; b <= to - (kind == Rose::Trends ? 10 : 0); b += 10) {
        const Point2 a = onRing(b, 100), e = onRing(b, 103);
        w.p.drawLine(QPointF(a.x, a.y), QPointF(e.x, e.y));
    }
    if (kind == Rose::Trends) {
        w.p.setBrush(Qt::NoBrush);
        w.p.drawEllipse(QPointF(0, 0), 100, 100);
    } else {
        // The frame is a half (0 to 180) or quarter (90 to 180) wedge outline of radius 100.
        w.polygon(wedgeOutline(from, to, 100), false);
    }
    std::size_t classes = 0, first = 0;
    std::int64_t largest = 0;
    const std::int64_t* counts = nullptr;
    switch (kind) {
        case Rose::Bearings:
            classes = 18, counts = c.bearing.data(), largest = c.largestBearing();
            w.text(105, 3, QStringLiteral("90"));
            w.text(-2, 110, QStringLiteral("0"));
            w.text(-3, -107, QStringLiteral("180"));
            break;
        case Rose::Trends:
            classes = 36, counts = c.trend.data(), largest = c.largestTrend();
            w.text(105, 3, QStringLiteral("90"));
            w.text(-120, 3, QStringLiteral("270"));
            w.text(-3, 110, QStringLiteral("0"));
            w.text(-5, -106, QStringLiteral("180"));
            break;
        case Rose::Plunges:
            // first = 9 shifts plunge class k to bearing 90 + 10k; class 9 (plunge 90) is not
            // drawn.
            classes = 9, counts = c.plunge.data(), largest = c.largestPlunge(), first = 9;
            w.text(105, 3, QStringLiteral("0"));
            w.text(-3, -105, QStringLiteral("90"));
            w.text(30, -112,
                   s.count > 0
                       ? QStringLiteral("Avg. Dip = ") + QString::number(s.meanPlunge, 'f', 2)
                       : QStringLiteral("Avg. Dip = n/a"));
            break;
    }
    if (largest > 0)
        for (std::size_t k = 0; k < classes; ++k) {
            if (counts[k] == 0) continue;
            const double b = 10.0 * double(first + k);
            // Filled wedges scaled to radius 100: a class holding half the largest count reaches
            // 50.
            w.polygon(wedgeOutline(b, b + 10, 100.0 * double(counts[k]) / double(largest)), true);
        }
    w.p.end();
    return w.img;
}

Point2 bennPosition(double isotropy, double elongation) {
    // Out-of-range indices are clamped to 0..1 before weighting.
    const double i = std::clamp(isotropy, 0.0, 1.0), e = std::clamp(elongation, 0.0, 1.0);
    // Barycentric weights: isotropic I, cluster (1 - I) E, girdle (1 - I)(1 - E).
    const double wIso = i, wCluster = (1 - i) * e;
    // Corners: girdle (0, 0), cluster (1, 0), isotropic (0.5, h); the girdle weight multiplies the
    // origin and drops out. I 0.2 with E 0.5 gives cluster weight 0.4 and the point (0.5, 0.173).
    return {wCluster * 1.0 + wIso * 0.5, wIso * std::sqrt(3.0) / 2};
}

QImage bennImage(const OrientationSummary& s, int side) {
    // The window extends 0.15 past the unit triangle on every side, leaving room for the corner
    // labels.
    WorldPainter w(side, QRectF(-0.15, -0.15, 1.3, 1.3));
    const double h = std::sqrt(3.0) / 2;
    w.polygon({{0, 0}, {1, 0}, {0.5, h}}, false);
    w.text(0.38, h + 0.05, QStringLiteral("Isotropic"));
    w.text(-0.12, -0.1, QStringLiteral("Girdle"));
    w.text(0.85, -0.1, QStringLiteral("Cluster"));
    // The point is drawn only when some pair had a direction; otherwise the indices hold no data.
    if (s.count > 0) {
        const Point2 q = bennPosition(s.isotropy, s.elongation);
        w.p.setBrush(QColor(255, 255, 0));
        w.p.setPen(Qt::NoPen);
        w.p.drawEllipse(QPointF(q.x, q.y), 0.025, 0.025);
    }
    w.p.end();
    return w.img;
}

}  // namespace qx::analyses
