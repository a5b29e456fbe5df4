/*
 * Draws labels through a Surface measured in twips. Provides the element fonts, barcode placement
 * for field and designed labels, page setup for PDF and single-label devices, and SheetPainter for
 * one painting job. A caller builds a SheetPainter on a device and checks isActive. It then clips
 * to each cell and paints with fitText, bars, outline and line, calling newPage between sheets and
 * finish at the end. A failed page is remembered, so finish then returns false. paintDesign draws
 * one designed label from its barcode and element list, asking a callback for linked values by
 * element index.
 */
#include "labels/render.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <algorithm>
#include <cmath>

#include "labels/design.h"

namespace qx::labels {

QFont normalFont() {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(7.5);
    return f;
}

QFont boldFont() {
    QFont f(QStringLiteral("Arial Black"));
    f.setPointSizeF(10.5);
    f.setWeight(QFont::Black);
    return f;
}

QFont squidFont() {
    QFont f(QStringLiteral("Arial Black"));
    f.setPointSizeF(10.5);
    f.setWeight(QFont::Black);
    return f;
}

QFont fieldFont() {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(8);
    return f;
}

// Example: a cell from 0 to 1000 with textBottom 500 gives bottom 717 and top max(217, 530) = 530.
// That height of 187 is below 283, so bottom becomes min(940, 813) = 813, leaving exactly the
// minimum height of 283.
BarPlacement fieldBarPlacement(const QRectF& cell, int modules, double textBottom) {
    BarPlacement b;
    const double gap = 30;
    double bottom = cell.bottom() - kFieldBarBottom;
    // The bar's top is the lower of half the label above its bottom and 30 twips below the text.
    double top = std::max(bottom - cell.height() / 2, textBottom + gap);
    if (bottom - top < kMinBarHeight) {
        // Small labels: give up part of the bottom margin before refusing.
        bottom = std::min(cell.bottom() - 60, top + kMinBarHeight);
    }
    if (bottom - top < kMinBarHeight) return b;
    // A result of zero or less from narrowBarTwips means the modules don't fit within the label's
    // width less the two insets.
    b.narrow = narrowBarTwips(modules, cell.width() - 2 * kDesignBarInset);
    if (b.narrow <= 0) return b;
    b.top = top;
    b.height = bottom - top;
    // Centred, 0.1 cm to the left, as field labels always were; the quiet zone stays on the
    // label.
    b.left = std::max(cell.center().x() - b.width(modules) / 2 - kFieldBarShift,
                      cell.left() + kQuietModules * b.narrow);
    return b;
}

BarPlacement designBarPlacement(const QRectF& cell, int modules, bool centred) {
    BarPlacement b;
    b.height = cell.height() / 2;
    b.top = cell.bottom() - kDesignBarInset - b.height;
    // Designed labels accept bars down to half the field labels' minimum height. For example, a
    // cell 250 twips high gives 125, which is refused.
    if (b.height < kMinBarHeight / 2) return b;
    b.narrow = narrowBarTwips(modules, cell.width() - 2 * kDesignBarInset);
    if (b.narrow <= 0) return b;
    // When not centred, the bars start after the inset plus the quiet zone, so the quiet zone lies
    // inside the label.
    b.left = centred ? cell.center().x() - b.width(modules) / 2
                     : cell.left() + kDesignBarInset + kQuietModules * b.narrow;
    return b;
}

void setUpPdf(QPdfWriter& pdf, const Stock& stock, const QString& title) {
    pdf.setResolution(600);
    pdf.setPageSize(paperOf(stock));
    pdf.setPageOrientation(QPageLayout::Portrait);
    // Zero margins make painter coordinates start at the paper's corner, which is where the
    // stock's twip offsets are measured from.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
    pdf.setTitle(title);
    pdf.setCreator(QStringLiteral("Quarrix"));
}

void setUpSingleLabel(QPagedPaintDevice& device, const Stock& stock) {
    // Example: dxLabel 3600 and dyLabel 1440 twips give 63.5 by 25.4 mm. The size is defined as
    // 25.4 by 63.5, with landscape orientation because w is at least h.
    const double w = stock.dxLabel / 1440 * 25.4, h = stock.dyLabel / 1440 * 25.4;  // twips -> mm
    const QPageSize size(QSizeF(std::min(w, h), std::max(w, h)), QPageSize::Millimeter,
                         QStringLiteral("Label"), QPageSize::ExactMatch);
    device.setPageLayout(QPageLayout(size, w >= h ? QPageLayout::Landscape : QPageLayout::Portrait,
                                     QMarginsF(0, 0, 0, 0)));
}

QRectF singleLabelCell(const Stock& stock) {
    return {0, 0, stock.dxLabel, stock.dyLabel};
}

SheetPainter::SheetPainter(QPaintDevice* device) : device_(device) {
    // setTwips makes every later coordinate passed to the surface a twip value.
    surface_ = std::make_unique<Surface>(device);
    surface_->setTwips();
}

SheetPainter::~SheetPainter() {
    // Ends the surface if the painter was never finished, so an early return still closes the
    // device.
    if (surface_) surface_->end();
}

bool SheetPainter::isActive() const {
    return surface_ && surface_->painter().isActive();
}

bool SheetPainter::newPage() {
    // The previous cell's clip is removed so it doesn't carry over to the new page.
    noClip();
    auto* paged = dynamic_cast<QPagedPaintDevice*>(device_);
    // A failure, or a device that isn't paged, is remembered in pageFailed_, so every later
    // newPage and finish reports it.
    if (!paged || !paged->newPage()) pageFailed_ = true;
    return !pageFailed_;
}

bool SheetPainter::finish() {
    if (!isActive()) return false;
    // painter().end() is called even after a page failure, so the device is always closed.
    const bool ended = surface_->painter().end();
    return ended && !pageFailed_;
}

void SheetPainter::clipTo(const QRectF& cell) {
    // The cell's corners are mapped from twips to the painter's coordinates, then normalized so
    // the rectangle has a positive size whatever direction the mapping takes.
    const QRectF d =
        QRectF(surface_->toDevice(cell.topLeft()), surface_->toDevice(cell.bottomRight()))
            .normalized();
    surface_->painter().setClipRect(d);
}

void SheetPainter::noClip() {
    surface_->painter().setClipping(false);
}

void SheetPainter::note(const QString& text, const QString& how) {
    const QString n = QStringLiteral("The text \"") + text +
                      QStringLiteral("\" did not fit on its label and was ") + how +
                      QStringLiteral(".");
    // Identical notes are kept once, so a text repeated on many labels is reported a single time.
    if (!notes.contains(n)) notes << n;
}

double SheetPainter::fitText(const QRectF& bounds, double left, double top, const QString& text,
                             QFont font, bool centred) {
    if (text.isEmpty()) return top;
    Surface& s = *surface_;
    // Centred text may use the whole width of bounds. Left-aligned text may use only the width
    // from left to the right edge.
    const double room = centred ? bounds.width() : bounds.right() - left;
    const double below = bounds.bottom() - top;
    // A start point outside bounds, or no room at all, leaves the text out entirely.
    if (room <= 0 || below <= 0 || top < bounds.top() || left < bounds.left()) {
        note(text, QStringLiteral("left out"));
        return top;
    }
    const double wanted = font.pointSizeF();
    double size = wanted;
    s.setFont(font);
    // The size drops by 0.5 pt per step until the text fits or reaches kMinPointSize. For example,
    // 10.5 pt can shrink through 10, 9.5 and so on down to 5.
    while ((s.textWidth(text) > room || s.textHeight(text) > below) && size > kMinPointSize) {
        size = std::max(kMinPointSize, size - 0.5);
        font.setPointSizeF(size);
        s.setFont(font);
    }
    QString shown = text;
    // Still too tall at the smallest size means the text is left out. Still too wide means it is
    // cut instead.
    if (s.textHeight(shown) > below) {
        note(text, QStringLiteral("left out"));
        return top;
    }
    if (s.textWidth(shown) > room) {
        while (!shown.isEmpty() && s.textWidth(shown) > room) shown.chop(1);
        note(text, QStringLiteral("cut to \"") + shown + QStringLiteral("\""));
        if (shown.isEmpty()) return top;
    } else if (size < wanted) {
        note(text, QStringLiteral("printed smaller"));
    }
    // Centring uses the width of the text as finally shown, which may be cut.
    const double x = centred ? bounds.center().x() - s.textWidth(shown) / 2 : left;
    s.setCurrent(QPointF(x, top));
    s.print(shown, Qt::black);
    return top + s.textHeight(shown);
}

void SheetPainter::bars(const BarPattern& p, const BarPlacement& at) {
    drawBars(*surface_, p, at.left, at.top, at.narrow, at.height);
}

void SheetPainter::outline(const QRectF& r, int pen) {
    surface_->setPenWidth(pen);
    surface_->setFill(std::nullopt);
    surface_->box(r.topLeft(), r.bottomRight(), Qt::black);
}

void SheetPainter::line(QPointF a, QPointF b, int pen) {
    surface_->setPenWidth(pen);
    surface_->line(a, b, Qt::black);
}

void paintTestPage(SheetPainter& p, const SheetLayout& layout) {
    for (const QRectF& r : layout.cells) p.outline(r, kTestPagePen);
}

void paintDesign(SheetPainter& p, const LabelDesign& d, const QRectF& cell, const QString& unit,
                 const QString& id, const std::function<QString(int)>& linked) {
    const double x0 = cell.left(), y0 = cell.top();
    // The bars are painted before the elements, so texts, boxes and lines are drawn over them.
    if (d.barcode) {
        const BarPattern bars = encodeCode39(barcodeText(unit, id));
        const BarPlacement at = designBarPlacement(cell, bars.modules, d.centerBarcode);
        // A barcode that can't be encoded or doesn't fit is skipped here without a note.
        if (bars.ok() && at.narrow > 0) p.bars(bars, at);
    }
    const QString squid = unit.trimmed().toUpper() + QStringLiteral("-") + printedId(id);
    for (int i = 0; i < d.elements.size(); ++i) {
        const Element& e = d.elements[i];
        const double x = x0 + e.left, y = y0 + e.top;
        switch (e.kind) {
            case ElementKind::Squid:
                p.fitText(cell, x, y, squid, squidFont(), false);
                break;
            case ElementKind::Normal:
                p.fitText(cell, x, y, e.text, normalFont(), false);
                break;
            case ElementKind::Bold:
                p.fitText(cell, x, y, e.text, boldFont(), false);
                break;
            case ElementKind::Linked:
                p.fitText(cell, x, y, linked ? linked(i) : QString(), normalFont(), false);
                break;
            case ElementKind::Box: {
                // Boxes and lines are clipped to the label; what lies wholly outside is
                // skipped.
                const QRectF box(x, y, kBoxSide, kBoxSide);
                // A box only partly inside the cell is still drawn. SheetPainter's clip trims it
                // when one is set.
                if (cell.intersects(box)) p.outline(box, kElementPen);
                break;
            }
            case ElementKind::Line: {
                // The ends may be given in either order. Each is clamped to the cell's width, and
                // the line is skipped when y lies outside the cell or the clamped length is zero.
                const double a =
                    std::clamp(x0 + std::min(e.left, e.right), cell.left(), cell.right());
                const double b =
                    std::clamp(x0 + std::max(e.left, e.right), cell.left(), cell.right());
                if (y >= cell.top() && y <= cell.bottom() && b > a)
                    p.line(QPointF(a, y), QPointF(b, y), kElementPen);
                break;
            }
        }
    }
}

}  // namespace qx::labels
