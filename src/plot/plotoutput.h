#pragma once
// The plot as output: the captured picture (saved or copied), the plot drawn onto a page
// (printer, PDF, SVG), the plot's visible points as clipboard text, and the print layout
// the preview edits. Everything paints through one routine, so a page shows what the
// window shows: points, grid, overlays, title and labels.

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>
#include <functional>

#include "plot/controller.h"

namespace qx::plot {

// The capture's size for a plot client area on a screen: as wide as the screen when the
// plot's aspect allows, otherwise as high, keeping the client's aspect.
QSize captureSize(QSize client, QSize screen);

// The plot window's picture stretched to `size`, with the title and the labels of
// on-screen points printed over it at fonts scaled by the same factor.
QImage capturePlot(const PlotController& c, QSize size);

// Paints the plot into `target` of any painter: the points and grid as an image of
// target's size times `imageScale` device pixels per target unit (point width scaled
// alike), overlays, title and labels as vector drawing, all clipped to the target.
// `frame` draws a black frame round it (the printed plot). The points' on-screen flags
// are those of the current view afterwards.
void paintPlot(QPainter& p, const QRectF& target, PlotController& c, double imageScale, bool frame);

enum class OutputFormat { Bmp, Png, Pdf, Svg, Unknown };
// From the file name's extension (any case).
OutputFormat outputFormatOf(const QString& path);
// The save dialog's filter list: BMP first.
QString outputFilter();

// Writes the plot to `path` in the format its extension names. BMP and PNG hold the
// capture at `pictureSize` (24-bit BMP); PDF and SVG a page of `pageSize` pixels at 96 per
// inch with the plot filling it. The file is replaced only when complete.
bool savePlot(const QString& path, PlotController& c, QSize pictureSize, QSize pageSize,
              QString* error = nullptr);

// A default file name for the picture: the caption with characters no file name may hold
// replaced, in `folder`.
QString pictureFileName(const QString& folder, const QString& caption, const QString& ext);

// "Copy data to system Clipboard": one line per on-screen, not hidden shot in
// record-counter order: Unit TAB ID TAB h TAB v TAB d TAB suffix TAB colour CR LF, the
// coordinates on the view's axes as single-precision text. `unitIds` gives the stored
// Unit and ID of the wanted record counters (ascending).
struct ClipboardText {
    QString text;
    int lines = 0;
};
using UnitIdRows = std::function<std::vector<std::pair<std::int32_t, std::pair<QString, QString>>>(
    const std::vector<std::int32_t>&)>;
ClipboardText plotDataText(const PointSet& ps, ViewPlane plane, Bgr background,
                           const UnitIdRows& unitIds);
// A single-precision number as text: 7 significant digits, "." decimal.
QString singleText(double v);

// The print preview's page and plot box. The page box is 3000 units wide in portrait; the
// plot box keeps the plot's client aspect.
class PrintLayout {
  public:
    // ratio: page height / page width of the printer in portrait; client: the plot's.
    PrintLayout(double ratio, QSize client);

    double pageWidth() const { return pageW_; }
    double pageHeight() const { return pageH_; }
    QRectF box() const { return box_; }
    bool landscape() const { return landscape_; }
    int sizeMaximum() const { return int(2 * pageW_); }
    int sizeValue() const { return int(sizeMaximum() - box_.width()); }

    void setLandscape(bool on);
    void centreHorizontally();
    void centreVertically();
    // The "Size" scroll bar: box width := maximum - value.
    void setSizeValue(int value);
    void moveBoxTo(QPointF topLeft);

    // The plot box on a page of `page` device units (the whole paper).
    QRectF boxOn(const QRectF& page) const;

  private:
    double ratio_, aspect_;  // aspect_: client height / width
    double pageW_ = 3000, pageH_;
    bool landscape_ = false;
    QRectF box_;
};

}  // namespace qx::plot
