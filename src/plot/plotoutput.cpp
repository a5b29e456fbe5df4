/*
 * Produces the plot as output. capturePlot stretches the window's cached image and paints
 * annotations over it. paintPlot re-renders the points layer at page resolution and then draws
 * overlays and annotations as vectors in client coordinates. savePlot picks one of these paths
 * from the file extension and writes through a QSaveFile, so an existing file stays intact on
 * failure. The rest builds clipboard text from visible points, makes default picture names, and
 * runs PrintLayout, which keeps the plot box in a page space 3000 units wide and maps it onto a
 * real page by its width.
 */
#include "plot/plotoutput.h"

#include <QDir>
#include <QFileInfo>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <cmath>

#include "plot/overlays.h"
#include "shell/surface.h"

namespace qx::plot {

// Example: client 800×600 (r = 0.75) on a 1920×1080 screen. Since 0.75 × 1920 = 1440 exceeds 1080,
// the height limits the size, and the result is 1080 × 800 / 600 = 1440 wide, giving 1440×1080. An
// empty input returns the screen size.
QSize captureSize(QSize client, QSize screen) {
    if (client.isEmpty() || screen.isEmpty()) return screen;
    const double r = double(client.height()) / client.width();
    if (r * screen.width() > screen.height())
        return {std::max(1, int(std::lround(double(screen.height()) * client.width() /
                                            client.height()))),
                screen.height()};
    return {screen.width(), std::max(1, int(std::lround(screen.width() * r)))};
}

QImage capturePlot(const PlotController& c, QSize size) {
    const QImage& src = c.image();
    if (src.isNull() || size.isEmpty()) return {};
    // Nearest-pixel scaling, converted to an opaque 32-bit format.
    QImage out = src.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                     .convertToFormat(QImage::Format_RGB32);
    out.setDevicePixelRatio(1);
    // The annotations are placed in client pixels, whatever the cached image's resolution.
    const QSize client = c.viewport().client;
    QPainter p(&out);
    p.scale(double(size.width()) / client.width(), double(size.height()) / client.height());
    c.paintAnnotations(p);
    return out;
}

void paintPlot(QPainter& p, const QRectF& target, PlotController& c, double imageScale,
               bool frame) {
    const QSize client = c.viewport().client;
    if (target.isEmpty() || client.isEmpty() || c.image().isNull()) return;
    // The points layer at output resolution, within a bound a page can carry.
    constexpr double kMaxSide = 4096;
    double scale = imageScale;
    const double side = std::max(target.width(), target.height()) * scale;
    // The longer side is capped at 4096 pixels. A 3000-unit target at scale 2 would be 6000
    // pixels, so the scale becomes 2 × 4096 / 6000.
    if (side > kMaxSide) scale *= kMaxSide / side;
    const QSize px(std::max(1, int(std::lround(target.width() * scale))),
                   std::max(1, int(std::lround(target.height() * scale))));
    RenderRequest rq = c.renderRequest();
    // Output pixels per client pixel. The inset and point size scale by it, so an 800-pixel client
    // rendered at 1600 pixels turns point size 3 into 6.
    const double factor = double(px.width()) / client.width();
    rq.viewport.client = px;
    rq.viewport.inset *= factor;
    rq.options.pointSize = std::max(1, int(std::lround(c.options.pointSize * factor)));
    QImage layer;
    CurrentPlotState& st = c.plotState();
    render(layer, st.points, st.subsets, rq);
    c.paintUnderlay(layer, rq.viewport);
    // The points' flags follow the view on screen again.
    QImage again;
    render(again, st.points, st.subsets, c.renderRequest());

    p.save();
    // Intersecting keeps any clip the caller already set, such as the printer's frame.
    p.setClipRect(target, Qt::IntersectClip);
    p.drawImage(target, layer);
    p.translate(target.topLeft());
    // From here on, overlays and annotations are placed in client pixels exactly as in the window.
    // Passing true tells paintOverlays it is printing, which widens its pens.
    p.scale(target.width() / client.width(), target.height() / client.height());
    c.paintOverlays(p, true);
    c.paintAnnotations(p);
    p.restore();
    if (frame) {
        p.save();
        QPen pen(Qt::black);
        // The frame is one unit wide per 1000 target units, and never thinner than 1.
        pen.setWidthF(std::max(1.0, target.width() / 1000));
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(target);
        p.restore();
    }
}

OutputFormat outputFormatOf(const QString& path) {
    // Only the text after the last dot counts, compared in lower case.
    const QString s = QFileInfo(path).suffix().toLower();
    if (s == u"bmp") return OutputFormat::Bmp;
    if (s == u"png") return OutputFormat::Png;
    if (s == u"pdf") return OutputFormat::Pdf;
    if (s == u"svg") return OutputFormat::Svg;
    return OutputFormat::Unknown;
}

QString outputFilter() {
    return QStringLiteral("BMP file (*.bmp);;PNG file (*.png);;PDF file (*.pdf);;SVG file (*.svg)");
}

bool savePlot(const QString& path, PlotController& c, QSize pictureSize, QSize pageSize,
              QString* error) {
    const OutputFormat fmt = outputFormatOf(path);
    auto fail = [error](const QString& e) {
        if (error) *error = e;
        return false;
    };
    if (fmt == OutputFormat::Unknown) return fail(QStringLiteral("unknown picture type: ") + path);
    if (c.image().isNull()) return fail(QStringLiteral("nothing plotted"));
    // QSaveFile writes to a temporary file, and the target is replaced only by commit().
    // cancelWriting() discards the temporary file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    bool ok = true;
    if (fmt == OutputFormat::Bmp || fmt == OutputFormat::Png) {
        const QImage img = capturePlot(c, pictureSize);
        ok = img.save(&file, fmt == OutputFormat::Bmp ? "BMP" : "PNG");
    } else if (fmt == OutputFormat::Pdf) {
        QPdfWriter w(&file);
        // At 96 dpi, device pixels equal pageSize pixels. A 960×720 pageSize becomes a 10 × 7.5
        // inch page.
        w.setResolution(96);
        w.setCreator(QStringLiteral("Quarrix"));
        w.setPageSize(QPageSize(QSizeF(pageSize) / 96.0, QPageSize::Inch));
        w.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter p;
        ok = p.begin(&w);
        if (ok) {
            // The painter's units are the writer's device pixels.
            const QRectF page(0, 0, w.width(), w.height());
            // The page is about pageSize.width() device pixels wide, so imageScale is about 2 and
            // the points layer has roughly twice the page's pixels, within paintPlot's 4096 cap.
            // The max() guards against a zero-width page.
            paintPlot(p, page, c, 2.0 * pageSize.width() / std::max(1.0, page.width()), false);
            ok = p.end();
        }
    } else {
        QSvgGenerator g;
        g.setOutputDevice(&file);
        g.setSize(pageSize);
        // With the view box equal to the size, SVG user units are pageSize pixels, so the layer is
        // drawn at scale 1.
        g.setViewBox(QRect(QPoint(0, 0), pageSize));
        g.setResolution(96);
        g.setTitle(c.annotations().title.text);
        QPainter p;
        ok = p.begin(&g);
        if (ok) {
            paintPlot(p, QRectF(QPointF(0, 0), QSizeF(pageSize)), c, 1.0, false);
            ok = p.end();
        }
    }
    if (!ok) {
        file.cancelWriting();
        return fail(QStringLiteral("cannot write ") + path);
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

QString pictureFileName(const QString& folder, const QString& caption, const QString& ext) {
    QString name;
    // Slashes and control characters become underscores, so "Unit A/B" becomes "Unit A_B".
    // Trimming happens after that, and a name left empty, "." or ".." becomes "plot".
    for (QChar ch : caption) name += (ch == u'/' || ch == u'\\' || ch.unicode() < 0x20) ? u'_' : ch;
    name = name.trimmed();
    if (name.isEmpty() || name == u"." || name == u"..") name = QStringLiteral("plot");
    return QDir(folder.isEmpty() ? QDir::currentPath() : folder).filePath(name + ext);
}

QString singleText(double v) {
    // The value is rounded to float first, so the text carries float precision. 0.1 prints as
    // "0.1", and both +0 and -0 print "0".
    const float f = float(v);
    if (f == 0) return QStringLiteral("0");
    return QString::number(double(f), 'g', 7);
}

ClipboardText plotDataText(const PointSet& ps, ViewPlane plane, Bgr background,
                           const UnitIdRows& unitIds) {
    ClipboardText out;
    std::vector<std::int32_t> wanted;
    // Counters ascend. A shot drawn in the background colour counts as hidden and is left out.
    for (std::int32_t rc = 1; rc <= ps.maxRecordCounter(); ++rc)
        if (ps.onScreen(rc) && !ps.excluded(rc) && ps.colour(rc) != background)
            wanted.push_back(rc);
    if (wanted.empty() || !unitIds) return out;
    const AxisMap m = axisMap(plane);
    const QChar tab = u'\t';
    for (const auto& [rc, ui] : unitIds(wanted)) {
        // Rows follow the callback's order and are checked for validity again.
        if (!ps.valid(rc)) continue;
        out.text += ui.first + tab + ui.second + tab + singleText(ps.coord(m.h, rc)) + tab +
                    singleText(ps.coord(m.v, rc)) + tab + singleText(ps.coord(m.d, rc)) + tab +
                    QString::number(ps.suffix(rc)) + tab + QString::number(ps.colour(rc)) +
                    QStringLiteral("\r\n");
        ++out.lines;
    }
    return out;
}

// ---------------------------------------------------------------- print layout

PrintLayout::PrintLayout(double ratio, QSize client)
    : ratio_(ratio > 0 ? ratio : 1.0),
      aspect_(client.isEmpty() ? 0.75 : double(client.height()) / client.width()),
      pageH_(3000 * ratio_) {
    // The box starts with 100-unit left and top margins and a width of pageW_ - 200. An 800×600
    // client gives a 2800×2100 box.
    box_ = QRectF(100, 100, pageW_ - 200, (pageW_ - 200) * aspect_);
}

void PrintLayout::setLandscape(bool on) {
    landscape_ = on;
    // Landscape swaps the sides: the width becomes 3000 × ratio. The box keeps its place and size.
    pageW_ = on ? 3000 * ratio_ : 3000;
    pageH_ = on ? 3000 : 3000 * ratio_;
}

void PrintLayout::centreHorizontally() {
    box_.moveLeft(pageW_ / 2 - box_.width() / 2);
}

void PrintLayout::centreVertically() {
    box_.moveTop(pageH_ / 2 - box_.height() / 2);
}

void PrintLayout::setSizeValue(int value) {
    // The width is the maximum minus the value, and at least 1. In portrait, 6000 - 3200 gives
    // 2800, and the height follows the aspect (2100 at 0.75).
    const double w = std::max(1, sizeMaximum() - value);
    box_.setWidth(w);
    box_.setHeight(w * aspect_);
}

void PrintLayout::moveBoxTo(QPointF topLeft) {
    box_.moveTopLeft(topLeft);
}

QRectF PrintLayout::boxOn(const QRectF& page) const {
    // One scale factor, taken from the widths, serves both axes. An A4 page 2480 pixels wide gives
    // s ≈ 0.827, so a box left edge of 100 lands at about 83.
    const double s = page.width() / pageW_;
    return {page.left() + box_.left() * s, page.top() + box_.top() * s, box_.width() * s,
            box_.height() * s};
}

}  // namespace qx::plot
