/*
 * Holds the print preview dialog and the free functions that print, save, copy the plot image and
 * copy the plot data. PageBox draws the page scaled so its longer side is 300 pixels and lets the
 * user drag the plot box; it reads and moves the dialog's PrintLayout, which the orientation,
 * centre and size controls also edit. PrintCurrentPlot() repeats preview, setUpPrinter() and
 * printPlot() until a print succeeds or the user cancels. The save and copy functions size their
 * image with screenCaptureSize().
 */
#include "plot/ui/plotoutputwindows.h"

#include <QApplication>
#include <QButtonGroup>
#include <QClipboard>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include "shell/appstate.h"
#include "shell/progress.h"
#include "shell/prompter.h"
#include "shell/ui/modal.h"
#include "shell/ui/printers.h"

namespace qx::plot {

namespace {

const QString kPrinterError =
    QStringLiteral("Printer Error -- check to make sure that printer is connected and turned on");
constexpr int kPageWidgetSide = 300;  // pixels of the longer page side on screen

}  // namespace

// The page box: a white page scaled into the widget, with the plot box the user drags.
class PageBox : public QWidget {
  public:
    explicit PageBox(frmPrintPreview& owner) : QWidget(&owner), owner_(owner) {
        setObjectName(QStringLiteral("picPage"));
        setFixedSize(kPageWidgetSide + 20, kPageWidgetSide + 20);
    }
    // Page units -> widget pixels.
    double scale() const {
        const PrintLayout& l = owner_.layout_;
        // For a page of 8.5 by 11 units the scale is 300/11, about 27.27 pixels per unit, so the
        // page is drawn about 232 by 300 pixels.
        return kPageWidgetSide / std::max(l.pageWidth(), l.pageHeight());
    }
    QRectF pageRect() const {
        const PrintLayout& l = owner_.layout_;
        // The 10-pixel offset matches the 20 pixels added to the widget's fixed size.
        return {10, 10, l.pageWidth() * scale(), l.pageHeight() * scale()};
    }
    QRectF boxRect() const { return owner_.layout_.boxOn(pageRect()); }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        p.fillRect(pageRect(), Qt::white);
        p.setPen(Qt::black);
        p.drawRect(pageRect());
        const QRectF b = boxRect();
        // During a drag only the outline is drawn, dotted, at the pointer position; the image is
        // drawn only at rest.
        if (!dragging_) p.drawImage(b, owner_.plot_);
        p.setPen(QPen(Qt::black, 1, dragging_ ? Qt::DotLine : Qt::SolidLine));
        // The translation puts the box's top-left at the pointer minus the grab offset.
        p.drawRect(dragging_ ? b.translated(dragAt_ - grab_ - b.topLeft()) : b);
    }
    void mousePressEvent(QMouseEvent* e) override {
        const QRectF b = boxRect();
        if (!b.contains(e->position())) return;
        dragging_ = true;
        // The grab offset keeps the box from jumping so its corner sits under the pointer.
        grab_ = e->position() - b.topLeft();
        dragAt_ = e->position();
        update();
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (!dragging_) return;
        dragAt_ = e->position();
        update();
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (!dragging_) return;
        dragging_ = false;
        // Widget to page units: remove the page's origin and divide by the scale. A release at
        // (120, 60) with grab (10, 10) and page origin (10, 10) gives (100, 40) / 27.27, about
        // (3.67, 1.47).
        const QPointF topLeft = (e->position() - grab_ - pageRect().topLeft()) / scale();
        owner_.layout_.moveBoxTo(topLeft);
        update();
    }

  private:
    frmPrintPreview& owner_;
    bool dragging_ = false;
    QPointF grab_, dragAt_;
};

frmPrintPreview::frmPrintPreview(const QImage& plot, double ratio, QSize client, QWidget* parent)
    : QDialog(parent), layout_(ratio, client), plot_(plot) {
    setObjectName(QStringLiteral("frmPrintPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    auto* outer = new QHBoxLayout(this);
    page_ = new PageBox(*this);
    outer->addWidget(page_);
    auto* side = new QVBoxLayout;
    outer->addLayout(side);
    side->addWidget(new QLabel(QStringLiteral("Select Printer:"), this));
    printers_ = new QComboBox(this);
    printers_->setObjectName(QStringLiteral("lstPrinters"));
    printers_->addItems(printerNames());
    printers_->setCurrentIndex(0);
    side->addWidget(printers_);

    auto* orient = new QGroupBox(QStringLiteral("Orientation"), this);
    auto* ol = new QVBoxLayout(orient);
    portrait_ = new QRadioButton(QStringLiteral("Portrait"), orient);
    landscape_ = new QRadioButton(QStringLiteral("Landscape"), orient);
    portrait_->setChecked(true);
    ol->addWidget(portrait_);
    ol->addWidget(landscape_);
    side->addWidget(orient);
    connect(landscape_, &QRadioButton::toggled, this, [this](bool on) { setLandscape(on); });

    auto* centre = new QGroupBox(QStringLiteral("Center"), this);
    auto* cl = new QVBoxLayout(centre);
    // Two buttons that look like options: the box moves, the option does not stay checked.
    for (const bool horizontal : {true, false}) {
        auto* b = new QRadioButton(
            horizontal ? QStringLiteral("Horizontal") : QStringLiteral("Vertical"), centre);
        // Not exclusive, so these buttons never uncheck each other, and unchecking after each
        // click keeps them usable as buttons.
        b->setAutoExclusive(false);
        connect(b, &QRadioButton::clicked, this, [this, b, horizontal] {
            if (horizontal)
                layout_.centreHorizontally();
            else
                layout_.centreVertically();
            b->setChecked(false);
            page_->update();
        });
        cl->addWidget(b);
    }
    side->addWidget(centre);

    side->addWidget(new QLabel(QStringLiteral("Size"), this));
    size_ = new QScrollBar(Qt::Horizontal, this);
    size_->setObjectName(QStringLiteral("hsbSize"));
    syncSize();
    connect(size_, &QScrollBar::valueChanged, this, [this](int v) { setSizeValue(v); });
    side->addWidget(size_);
    side->addStretch();

    auto* print = new QPushButton(QStringLiteral("Print"), this);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    side->addWidget(print);
    side->addWidget(cancel);
    connect(print, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

frmPrintPreview::~frmPrintPreview() = default;

void frmPrintPreview::syncSize() {
    // Blocked so a change of range or value does not reach setSizeValue() while the bar is being
    // set.
    const QSignalBlocker block(size_);
    size_->setRange(0, layout_.sizeMaximum());
    size_->setValue(layout_.sizeValue());
}

void frmPrintPreview::setLandscape(bool on) {
    layout_.setLandscape(on);
    // Checking the other button emits toggled again, and that call finds the buttons already
    // matching.
    if (landscape_->isChecked() != on) (on ? landscape_ : portrait_)->setChecked(true);
    // Orientation changes the size range, so the bar is reset from the layout.
    syncSize();
    page_->update();
}

void frmPrintPreview::setSizeValue(int v) {
    layout_.setSizeValue(v);
    // The bar is set only when it differs, blocked so setSizeValue() is not entered again.
    if (size_->value() != v) {
        const QSignalBlocker block(size_);
        size_->setValue(v);
    }
    page_->update();
}

QRectF frmPrintPreview::boxOnWidget() const {
    return page_->boxRect();
}

QWidget* frmPrintPreview::pageWidget() const {
    return page_;
}

bool frmPrintPreview::setUpPrinter(QPrinter& printer) {
    const QString name = printers_->currentText();
    if (name == u"PDF file") {
        // A file is asked for only when the printer is not already writing PDF to a named file, so
        // a retry from the loop reuses the first answer.
        if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
            const QString file = prompter().saveFile(QStringLiteral("Print to PDF file"), QString(),
                                                     QStringLiteral("PDF file (*.pdf)"));
            // No file chosen: false, and the caller reopens the preview.
            if (file.isEmpty()) return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(file);
        }
    } else {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(name);
    }
    printer.setPageOrientation(layout_.landscape() ? QPageLayout::Landscape
                                                   : QPageLayout::Portrait);
    if (!printer.isValid()) {
        prompter().message(kPrinterError);
        return false;
    }
    return true;
}

bool printPlot(QPrinter& printer, const PrintLayout& layout, PlotController& c) {
    // Full page, so coordinates start at the paper's edge, as on the preview page.
    printer.setFullPage(true);
    QPainter p;
    if (!p.begin(&printer)) return false;
    const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
    // The box is placed on the paper's device-pixel rectangle the same way it is placed on the
    // preview.
    const QRectF target = layout.boxOn(QRectF(QPointF(0, 0), paper.size()));
    // Points at about 300 per inch of paper; texts and overlays stay vector.
    const double scale = 300.0 / std::max(1, printer.resolution());
    paintPlot(p, target, c, scale, true);
    return p.end();
}

bool PrintCurrentPlot(frmPlot& w, QPrinter& printer) {
    PlotController& c = w.controller();
    if (c.image().isNull()) return false;
    const QRectF paper = printer.pageLayout().fullRectPoints();
    // Height over width of the paper; a zero width uses 1.294, and landscape takes the inverse.
    const double ratio = paper.width() > 0 ? paper.height() / paper.width() : 1.294;
    const bool landscape = printer.pageLayout().orientation() == QPageLayout::Landscape;
    frmPrintPreview preview(c.image(), landscape ? 1 / ratio : ratio, c.viewport().client,
                            w.window());
    // Cancel returns false, a failed setup reopens the preview, and a failed print shows the error
    // and reopens it.
    for (;;) {
        if (execDialog(preview) != QDialog::Accepted) return false;
        if (!preview.setUpPrinter(printer)) continue;  // the preview stays open
        WaitCursor wait;
        if (printPlot(printer, preview.layout(), c)) return true;
        // The normal cursor is restored before the message appears.
        wait.restore();
        prompter().message(kPrinterError);
    }
}

QSize screenCaptureSize(const frmPlot& w) {
    const QScreen* s = w.screen() ? w.screen() : QGuiApplication::primaryScreen();
    // With no screen at all, 1024 by 768 is used.
    const QSize screen = s ? s->geometry().size() : QSize(1024, 768);
    return captureSize(w.size(), screen);
}

bool SavePlotImage(frmPlot& w, const QString& dataPath) {
    Prompter& pr = prompter();
    const QString start = pictureFileName(dataPath, w.windowTitle(), QStringLiteral(".bmp"));
    QString path;
    // Repeats until a path is chosen and any overwrite is accepted, or the user cancels.
    while (path.isEmpty()) {
        path = pr.saveFile(QStringLiteral("Save Plot as BMP"), start, outputFilter());
        if (path.isEmpty()) return false;
        // A name of no picture type is a BMP; the question is asked of the file written.
        if (outputFormatOf(path) == OutputFormat::Unknown) path += QStringLiteral(".bmp");
        if (QFileInfo::exists(path) &&
            pr.message(QStringLiteral("Overwrite existing file?"), Buttons::YesNo) != Answer::Yes)
            path.clear();
    }
    WaitCursor wait;
    const QSize size = screenCaptureSize(w);
    QString error;
    const bool ok = savePlot(path, w.controller(), size, size, &error);
    wait.restore();
    if (!ok) pr.message(error);
    // Repaints the window after the capture.
    w.update();
    return ok;
}

void CopyPlotImage(frmPlot& w) {
    QClipboard* cb = QGuiApplication::clipboard();
    cb->clear();
    WaitCursor wait;
    cb->setImage(capturePlot(w.controller(), screenCaptureSize(w)));
    appState().ClipboardInUse = true;
}

int CopyPlotData(frmPlot& w, const UnitIdRows& unitIds) {
    PlotController& c = w.controller();
    // The text's columns are the view's axes, which a section or 3-D view does not have.
    if (const QString why = c.axesAsColumnsRefusal(); !why.isEmpty()) {
        prompter().message(why);
        return 0;
    }
    ClipboardText t;
    {
        WaitCursor wait;
        QGuiApplication::clipboard()->clear();
        t = plotDataText(c.plotState().points, c.view().plane, c.colors.background, unitIds);
        // With no lines the clipboard stays cleared, and the message still reports 0 records.
        if (t.lines > 0) {
            QGuiApplication::clipboard()->setText(t.text);
            appState().ClipboardInUse = true;
        }
    }
    prompter().message(QString::number(t.lines) + QStringLiteral(" records sent to clipboard"));
    return t.lines;
}

}  // namespace qx::plot
