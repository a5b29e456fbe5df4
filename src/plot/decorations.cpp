/*
 * Paints the reading aids over a finished plot in client pixels. drawDecorations sets an 11-pixel
 * plain font and picks an ink that contrasts with the background, using the background itself as
 * the halo. It then calls the name, scale and legend painters in that order inside one
 * save/restore, so the legend lies above the ticks and the ticks above the names. niceStep rounds
 * a minimum length up to a round value and sets both the scale bar length and the tick spacing.
 * colourLegend turns a colour-by list into legend entries, counting the drawn points that carry
 * each value.
 */
#include "plot/decorations.h"

#include <QFontMetricsF>
#include <cmath>

#include "plot/colorby.h"
#include "plot/renderer.h"
#include "shell/surface.h"

namespace qx::plot {

double niceStep(double least) {
    // Zero, negative, NaN and infinite requests all get a step of 1, so callers always receive a
    // positive finite step.
    if (!(least > 0) || !std::isfinite(least)) return 1;
    // p is the power of ten at or below least: for least = 37, log10 gives 1.57, so p = 10.
    const double p = std::pow(10.0, std::floor(std::log10(least)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= least * (1 - 1e-12)) return m * p;
    // Reached only if even 10·p fails the test; it still returns 10·p.
    return 10 * p;
}

std::vector<LegendEntry> colourLegend(const ColorBy& cb, const PointSet& ps) {
    std::vector<LegendEntry> out;
    out.reserve(cb.values.size());
    // One entry per value, in list order, so entry k lines up with the index k that cb.valueOf
    // stores per record; counts start at zero.
    for (const ColorValue& v : cb.values) out.push_back({v.text, v.colour, 0});
    // valueOf is indexed by record counter, which starts at 1, so the last counter read is capped
    // by both valueOf's size and the point set's highest counter.
    const std::int32_t n =
        std::min<std::int32_t>(ps.maxRecordCounter(), std::int32_t(cb.valueOf.size()) - 1);
    for (std::int32_t rc = 1; rc <= n; ++rc) {
        const std::int32_t k = cb.valueOf[std::size_t(rc)];
        // A negative or out-of-range index means the record has no listed value and is not
        // counted; excluded points are skipped because they are not drawn.
        if (k >= 0 && std::size_t(k) < out.size() && !ps.excluded(rc)) ++out[std::size_t(k)].count;
    }
    return out;
}

namespace {

// Ink that reads on the plot's background, and the opposite for halos behind text.
QColor inkOn(Bgr background) {
    const QColor b = toQColor(background);
    // Lightness below 0.5 counts as a dark background and gets near-white ink, anything else
    // near-black.
    return b.lightnessF() < 0.5 ? QColor(240, 240, 240) : QColor(20, 20, 20);
}

// Text with a one-pixel halo of the background colour so it reads over dense points.
void haloText(QPainter& p, QPointF at, const QString& text, const QColor& ink, const QColor& halo) {
    // The eight neighbouring offsets are drawn first in the halo colour, then the text once in
    // ink, so the ink always sits on top.
    p.setPen(halo);
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
            if (dx || dy) p.drawText(at + QPointF(dx, dy), text);
    p.setPen(ink);
    p.drawText(at, text);
}

QString coordText(double v, double step) {
    // Enough decimals to tell neighbouring ticks apart: step 0.2 gives ceil(0.699) = 1, step 0.05
    // gives ceil(1.301) = 2. The epsilon keeps step 0.1 at 1 when log10 comes out a hair off; the
    // count is capped at 6.
    const int decimals = step >= 1 ? 0 : std::min(6, int(std::ceil(-std::log10(step) - 1e-9)));
    return QString::number(v, 'f', decimals);
}

void drawScale(QPainter& p, const Viewport& vp, const QColor& ink, const QColor& halo) {
    const QSize c = vp.client;
    const double perPixel = 1 / vp.sx();  // world units (metres) per pixel
    // The bar: a round length between 1/8 and 1/4 of the width, bottom left.
    const double length = niceStep(perPixel * c.width() / 8);
    const double px = length / perPixel;
    const QFontMetricsF fm(p.font());
    const QPointF a(12, c.height() - 14), b(12 + px, c.height() - 14);
    // Both passes draw the same bar and end marks: a 4-pixel halo first, then a 2-pixel ink line
    // over it, leaving a rim of background on each side.
    for (int pass = 0; pass < 2; ++pass) {
        QPen pen(pass ? ink : halo, pass ? 2 : 4);
        // A cosmetic pen keeps its width in device pixels whatever transform the painter has.
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawLine(a, b);
        p.drawLine(a + QPointF(0, -5), a + QPointF(0, 5));
        p.drawLine(b + QPointF(0, -5), b + QPointF(0, 5));
    }
    // Lengths under a metre are labelled in centimetres, so 0.5 becomes "50 cm".
    const QString label = length >= 1 ? QString::number(length) + QStringLiteral(" m")
                                      : QString::number(length * 100) + QStringLiteral(" cm");
    // The label is centred over the bar, 7 pixels above it.
    haloText(p, QPointF(a.x() + (px - fm.horizontalAdvance(label)) / 2, a.y() - 7), label, ink,
             halo);

    // Ticks on the frame at round coordinates, about every 100 pixels.
    const double step = niceStep(perPixel * 100);
    QPen tick(ink, 1);
    tick.setCosmetic(true);
    // The first multiple of step at or right of the left edge: left 12.3 with step 5 starts at 15.
    const double h0 = std::ceil(vp.e.left / step) * step;
    for (double h = h0; h <= vp.e.right; h += step) {
        // Only the horizontal device position is used; the top edge just fills the second
        // argument.
        const double x = vp.toDevice(h, vp.e.top).x();
        p.setPen(tick);
        p.drawLine(QPointF(x, 0), QPointF(x, 6));
        p.drawLine(QPointF(x, c.height() - 6), QPointF(x, c.height()));
        const QString t = coordText(h, step);
        // Labels sit just below the top-edge tick marks, centred on them.
        haloText(p, QPointF(x - fm.horizontalAdvance(t) / 2, 6 + fm.ascent()), t, ink, halo);
    }
    // Ordering the two edges lets the loop run upward whichever of bottom and top holds the larger
    // value.
    const double lo = std::min(vp.e.bottom, vp.e.top), hi = std::max(vp.e.bottom, vp.e.top);
    for (double v = std::ceil(lo / step) * step; v <= hi; v += step) {
        const double y = vp.toDevice(vp.e.left, v).y();
        p.setPen(tick);
        p.drawLine(QPointF(0, y), QPointF(6, y));
        p.drawLine(QPointF(c.width() - 6, y), QPointF(c.width(), y));
        const QString t = coordText(v, step);
        // Labels sit right of the left-edge ticks, vertically centred on them.
        haloText(p, QPointF(8, y + fm.ascent() / 2 - 1), t, ink, halo);
    }
}

void drawNames(QPainter& p, const Viewport& vp, ViewPlane plane, const Decorations& d,
               const OverlayScene& s, const QColor& ink, const QColor& halo) {
    const AxisMap m = axisMap(plane);
    const QFontMetricsF fm(p.font());
    // Picks the world coordinate that feeds a screen axis for this view plane, so a mark's x, y
    // and z map to a horizontal and vertical device position.
    auto coord = [](Axis a, double x, double y, double z) {
        return a == Axis::X ? x : a == Axis::Y ? y : z;
    };
    // A name is drawn only when both the decoration is asked for and the scene shows the marks
    // themselves.
    if (d.datumNames && s.datumsOn)
        for (const DatumMark& dm : s.datums) {
            const QPointF at =
                vp.toDevice(coord(m.h, dm.x, dm.y, dm.z), coord(m.v, dm.x, dm.y, dm.z));
            // The name starts just past the datum symbol's radius, vertically centred on the mark.
            haloText(p, at + QPointF(kDatumSymbolRadius + 3, fm.ascent() / 2 - 1), dm.name, ink,
                     halo);
        }
    // Unit names appear only in plan view, the only view where drawOverlays outlines units.
    if (d.unitNames && s.unitsOn && plane == ViewPlane::Plan)
        for (const UnitShape& u : s.units) {
            // Circles are labelled at their centre, boxes at the midpoint of their limits; the
            // text is centred there.
            const QPointF centre = u.circle
                                       ? vp.toDevice(u.cx, u.cy)
                                       : vp.toDevice((u.minX + u.maxX) / 2, (u.minY + u.maxY) / 2);
            haloText(p, centre - QPointF(fm.horizontalAdvance(u.unit) / 2, -fm.ascent() / 2),
                     u.unit, ink, halo);
        }
}

void drawLegend(QPainter& p, QSize client, const std::vector<LegendEntry>& entries,
                const QColor& ink, const QColor& back) {
    if (entries.empty()) return;
    const QFontMetricsF fm(p.font());
    // Row height follows the font but is never under 12 pixels.
    const double line = std::max(12.0, fm.height() + 2);
    // As many rows as fit; the rest are summed into one "…" row.
    const int fit = std::max(1, int((client.height() - 24) / line) - 1);
    std::vector<LegendEntry> shown(
        entries.begin(),
        entries.begin() + std::min<std::ptrdiff_t>(std::ptrdiff_t(entries.size()), fit));
    const bool summed = entries.size() > shown.size();
    // On overflow the last shown row is replaced by a summary naming how many entries were left
    // out, with the total count of the entries past the shown ones.
    if (summed) {
        LegendEntry more{QStringLiteral("%1 more").arg(entries.size() - shown.size()), 0, 0};
        for (std::size_t i = shown.size(); i < entries.size(); ++i) more.count += entries[i].count;
        shown.back() = more;
    }
    double width = 0;
    for (const LegendEntry& e : shown)
        width = std::max(
            width, fm.horizontalAdvance(e.text + QStringLiteral("  ") + QString::number(e.count)));
    // The box hugs the top-right corner, 8 pixels down, and is as wide as the widest text plus a
    // square swatch one row high and padding.
    const QRectF box(client.width() - width - line - 24, 8, width + line + 16,
                     line * double(shown.size()) + 8);
    // save/restore keeps this pen, brush and fill from leaking into later drawing.
    p.save();
    QColor fill = back;
    // Alpha 220 of 255 leaves the plot faintly visible through the box.
    fill.setAlpha(220);
    p.setPen(QPen(ink, 1));
    p.setBrush(fill);
    p.drawRect(box);
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const double y = box.top() + 4 + line * double(i);
        const LegendEntry& e = shown[i];
        // The summary row has no colour of its own, so it gets no swatch.
        if (!(summed && i + 1 == shown.size())) {
            p.setPen(QPen(ink, 1));
            p.setBrush(toQColor(e.colour));
            p.drawRect(QRectF(box.left() + 6, y + 2, line - 4, line - 4));
        }
        p.setPen(ink);
        // The text baseline is placed so the text is vertically centred in its row.
        p.drawText(QPointF(box.left() + line + 8, y + (line + fm.ascent() - fm.descent()) / 2),
                   e.text + QStringLiteral("  ") + QString::number(e.count));
    }
    p.restore();
}

}  // namespace

void drawDecorations(QPainter& p, const Viewport& vp, ViewPlane plane, const Decorations& d,
                     const OverlayScene* scene, Bgr background) {
    // Nothing is set up when nothing would be drawn; names also need a scene.
    if (!d.scaleBar && !d.legend && !((d.datumNames || d.unitNames) && scene)) return;
    p.save();
    // Lines and rectangles are drawn without antialiasing, text with it.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    QFont f = p.font();
    f.setPixelSize(11);
    f.setBold(false);
    p.setFont(f);
    // The halo is the background colour itself, so haloed text cuts a background-coloured gap
    // through points behind it.
    const QColor ink = inkOn(background), halo = toQColor(background);
    if (scene) drawNames(p, vp, plane, d, *scene, ink, halo);
    if (d.scaleBar) drawScale(p, vp, ink, halo);
    // The legend box is filled with the halo colour, that is, the background.
    if (d.legend) drawLegend(p, vp.client, d.legendEntries, ink, halo);
    p.restore();
}

}  // namespace qx::plot
