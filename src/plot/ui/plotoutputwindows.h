#pragma once
// The plot's output commands on the desktop: "Print Current Plot" through the "Print
// Preview" window, "Save Plot Image as BMP file" (also PNG, PDF, SVG), "Copy Plot Image to
// Clipboard" and "Copy data to system Clipboard".

#include <QDialog>
#include <memory>

#include "plot/plotoutput.h"
#include "plot/ui/frmplot.h"

class QButtonGroup;
class QComboBox;
class QPrinter;
class QRadioButton;
class QScrollBar;

namespace qx::plot {

class PageBox;

// "Print Preview": the page with the plot box the user drags and sizes, the printer and
// the orientation. exec() returns Accepted when "Print" set the printer up.
class frmPrintPreview : public QDialog {
    Q_OBJECT
  public:
    // ratio: the printer's page height / width (portrait); client: the plot's client size.
    frmPrintPreview(const QImage& plot, double ratio, QSize client, QWidget* parent = nullptr);
    ~frmPrintPreview() override;

    PrintLayout& layout() { return layout_; }
    QComboBox* printerList() const { return printers_; }
    // Sets up `printer` as chosen (device, orientation); false with the printer error shown
    // when it cannot print. A "PDF file" choice asks for the file name.
    bool setUpPrinter(QPrinter& printer);
    void setLandscape(bool on);
    void setSizeValue(int v);
    // The plot box's place on the page box widget (tests drag it).
    QRectF boxOnWidget() const;
    QWidget* pageWidget() const;

  private:
    void syncSize();
    PrintLayout layout_;
    QImage plot_;
    PageBox* page_ = nullptr;
    QComboBox* printers_ = nullptr;
    QRadioButton* portrait_ = nullptr;
    QRadioButton* landscape_ = nullptr;
    QScrollBar* size_ = nullptr;
    friend class PageBox;
};

// Prints the plot onto a set-up printer with its box placed by `layout`: clipped to the
// box and framed. False when painting on the printer could not start.
bool printPlot(QPrinter& printer, const PrintLayout& layout, PlotController& c);

// The whole "Print Current Plot": preview, then print. `printer` is the one to use (the
// caller's, so tests can give a PDF printer); false when cancelled or failed.
bool PrintCurrentPlot(frmPlot& w, QPrinter& printer);

// "Save Plot Image as BMP file": the save dialog (also PNG, PDF, SVG), the overwrite
// question, then the file. dataPath is the folder proposed.
bool SavePlotImage(frmPlot& w, const QString& dataPath);
// "Copy Plot Image to Clipboard".
void CopyPlotImage(frmPlot& w);
// "Copy data to system Clipboard": shows the count; returns the lines copied.
int CopyPlotData(frmPlot& w, const UnitIdRows& unitIds);

// The capture size for the plot window on its screen.
QSize screenCaptureSize(const frmPlot& w);

}  // namespace qx::plot
