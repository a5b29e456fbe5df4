#include "analyses/orientationdiagram.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace qx::analyses {

namespace {

constexpr double kRad = 3.14159265358979323846 / 180.0;
const QString kFrame = QStringLiteral("Frame");
const QString kRose = QStringLiteral("RoseDiagram");
const QString kNormals = QStringLiteral("Normals");
const QString kArtifacts = QStringLiteral("Artifacts");

Point2 onRing(double bearing, double r) {
    return {r * std::sin(bearing * kRad), r * std::cos(bearing * kRad)};
}

void ticks(Diagram& d, int fromBearing, int toBearing) {
    for (int b = fromBearing; b <= toBearing; b += 10) d.line(kFrame, onRing(b, 90), onRing(b, 92));
}

// One wedge per class with a count, radius 90 x count / largest; none when nothing counts.
template <std::size_t N>
void roseWedges(Diagram& d, const std::array<std::int64_t, N>& counts, std::size_t classes,
                std::int64_t largest, double firstBearing) {
    if (largest <= 0) return;
    for (std::size_t k = 0; k < classes && k < N; ++k) {
        const double from = firstBearing + 10.0 * double(k);
        d.wedge(kRose, 90.0 * double(counts[k]) / double(largest), from, from + 10);
    }
}

}  // namespace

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
    d.wedge(kFrame, 90, 90, 180);
    d.line(kFrame, {0, 0}, {90, 0});
    d.text(kFrame, {93, -2}, QStringLiteral("0"));
    d.text(kFrame, {-4, -98}, QStringLiteral("90"));
    ticks(d, 90, 180);
    roseWedges(d, counts.plunge, 9, counts.largestPlunge(), 90);
    return d;
}

Diagram declinationDiagram(const RoseCounts& counts) {
    Diagram d;
    d.layers = {{kFrame, 7}, {kRose, 5}};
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
    world.scale(s, -s);
    p.setTransform(world);
    QPen white(Qt::white);
    white.setCosmetic(true);
    p.setPen(white);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QPointF(0, 0), 90, 90);
    p.drawLine(QPointF(-90, 0), QPointF(90, 0));
    p.drawLine(QPointF(0, -90), QPointF(0, 90));

    // Points as plain arrays of rectangles: one call per colour keeps 10^5 pairs fast.
    std::vector<QRectF> poles, axes;
    if (o.normals || o.axes) {
        poles.reserve(o.normals ? v.size() : 0);
        axes.reserve(o.axes ? v.size() : 0);
        for (const Orientation& x : v) {
            if (!x.defined) continue;
            if (o.normals) {
                const NetPoint q = poleOf(x);
                poles.emplace_back(q.x - 0.5, q.y - 0.5, 1.0, 1.0);
            }
            if (o.axes) {
                const NetPoint q = axisOf(x);
                axes.emplace_back(q.x - 0.5, q.y - 0.5, 1.0, 1.0);
            }
        }
    }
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
                const auto ring = wedgeOutline(10.0 * double(k), 10.0 * double(k + 1),
                                               90.0 * double(c.trend[k]) / double(largest));
                QPolygonF poly;
                for (const Point2& q : ring) poly << QPointF(q.x, q.y);
                p.drawPolygon(poly);
            }
        }
    }

    // Quadrant counts, upright text at the spec's positions.
    const QuadrantCounts q = quadrantCounts(v, o);
    p.resetTransform();
    QFont f = p.font();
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

}  // namespace qx::analyses
