#pragma once
// Painting labels on a sheet through the drawing surface, in twips from the paper's
// top-left corner. Whatever is painted for a label stays inside its cell: texts too wide
// or too tall are shrunk, then cut, and a note says so; every label is also clipped to its
// cell. Barcodes are vector bars.

#include <QFont>
#include <QPagedPaintDevice>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "labels/barcode.h"
#include "labels/stocks.h"
#include "shell/surface.h"

class QPdfWriter;
class QPagedPaintDevice;

namespace qx::labels {

// Fonts of the Parts' element kinds. "Arial" resolves to a metric-compatible face.
QFont normalFont();  // Arial 7.5
QFont boldFont();    // Arial Black 10.5 bold
QFont squidFont();   // Arial Black 10.5
QFont fieldFont();   // the field labels' texts: 8 pt

// Smallest size a text is shrunk to before it is cut.
inline constexpr double kMinPointSize = 5.0;
// Pen widths (device pixels) of boxes and lines, and of the test page's outlines.
inline constexpr int kElementPen = 2;
inline constexpr int kTestPagePen = 20;
// Field labels: the texts' tops below the label's top, and the barcode's distance from the
// label's bottom (0.2, 0.6 and 0.5 cm).
inline constexpr double kFieldSiteTop = 113;
inline constexpr double kFieldTextTop = 340;
inline constexpr double kFieldBarBottom = 283;
inline constexpr double kFieldBarShift = 57;  // the barcode sits 0.1 cm left of centre
// Designed labels: the barcode's margins inside the label.
inline constexpr double kDesignBarInset = 50;
// A barcode shorter than this (5 mm) is refused rather than printed unreadable.
inline constexpr double kMinBarHeight = 283;

// Where a barcode goes on a label, in twips; narrow == 0 when it cannot fit.
struct BarPlacement {
    double left = 0, top = 0, narrow = 0, height = 0;
    double width(int modules) const { return narrow * modules; }
};

// Field label barcode: half the label high, its bottom 0.5 cm above the label's bottom,
// below the "U-n" text, centred less 0.1 cm. `textBottom` is the bottom of that text's cell.
BarPlacement fieldBarPlacement(const QRectF& cell, int modules, double textBottom);
// Designed label barcode: half the label high, its bottom 50 twips above the label's bottom,
// at most the label's width less 50 twips each side; centred or at the left margin.
BarPlacement designBarPlacement(const QRectF& cell, int modules, bool centred);

// Sets a PDF writer up for the stock's paper: full page, no margins, 600 dpi.
void setUpPdf(QPdfWriter& pdf, const Stock& stock, const QString& title);

// PrintLabel, for printers that feed single labels: the page is one label of the stock,
// landscape, without margins; the design is painted in singleLabelCell() (twips), as on a
// sheet without its offset.
void setUpSingleLabel(QPagedPaintDevice& device, const Stock& stock);
QRectF singleLabelCell(const Stock& stock);

// One print job of sheets on a paged device (a printer or a PDF writer set up for the
// stock's paper, full page), or the painting of one label on a window.
class SheetPainter {
  public:
    explicit SheetPainter(QPaintDevice* device);
    ~SheetPainter();
    SheetPainter(const SheetPainter&) = delete;
    SheetPainter& operator=(const SheetPainter&) = delete;

    // False when the device refused to start (the file cannot be written, no printer).
    bool isActive() const;
    Surface& surface() { return *surface_; }
    bool newPage();
    // Ends the job; true only when every page went to the device without error.
    bool finish();

    // Texts that had to be shrunk or cut, one note each.
    QStringList notes;

    // Clips what follows to the cell (none: the whole page).
    void clipTo(const QRectF& cell);
    void noClip();

    // Prints `text` with its cell's top at `top`, from x = `left` (or centred on `bounds`
    // when `centred`), inside `bounds`. Returns the bottom of the printed text's cell (top
    // when nothing was printed).
    double fitText(const QRectF& bounds, double left, double top, const QString& text, QFont font,
                   bool centred);

    void bars(const BarPattern& p, const BarPlacement& at);
    void outline(const QRectF& r, int pen);
    void line(QPointF a, QPointF b, int pen);

  private:
    void note(const QString& text, const QString& how);
    QPaintDevice* device_;
    std::unique_ptr<Surface> surface_;
    bool pageFailed_ = false;
};

// The outline of every label position of the sheet (the stock dialog's test page).
void paintTestPage(SheetPainter& p, const SheetLayout& layout);

struct LabelDesign;

// Paints a designed label for the object in `cell`: its barcode, Unit-ID texts (the ID
// without its check suffix), texts, linked values (`linked(element)`), boxes and lines.
// The designer and the printer share it.
void paintDesign(SheetPainter& p, const LabelDesign& d, const QRectF& cell, const QString& unit,
                 const QString& id, const std::function<QString(int)>& linked);

}  // namespace qx::labels
