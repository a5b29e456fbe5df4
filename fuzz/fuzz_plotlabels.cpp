// The plot's label file reader on arbitrary contents, painting what it read.

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "offscreenapp.h"

#include "plot/annotations.h"
#include "plot/controller.h"

using namespace qx;
using namespace qx::plot;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ensureOffscreenApp("fuzz_plotlabels");
    // Static, so the directory and the plot state the controller is built from last for every
    // input the process runs.
    static QTemporaryDir dir;
    static CurrentPlotState st;
    // Built once, on the first input: four points at record counters 1 to 4, one subset over them,
    // and a shown plot in a 200 x 150 client area.
    static PlotController* c = [] {
        st.points.redim(4);
        for (std::int32_t rc = 1; rc <= 4; ++rc) st.points.setRow(rc, rc, rc, rc, 0, 65535, true);
        st.subsets = {{"s", 1, -1, 1, 4, true, false, {}}};
        st.finishSubset(0);
        auto* ctl = new PlotController(st);
        ctl->setClientSize({200, 150});
        ctl->showPlot();
        return ctl;
    }();
    const QString path = dir.filePath(QStringLiteral("f.lbl"));
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    const auto f = readLabelFile(path);
    if (!f) return 0;
    // A result with a non-finite title position or a font size outside 0..kMaxFontSize traps, so
    // the fuzzer records the input.
    if (!std::isfinite(f->titleX) || !std::isfinite(f->titleY) || f->titleFontSize < 0 ||
        f->titleFontSize > kMaxFontSize || f->labelFontSize < 0 || f->labelFontSize > kMaxFontSize)
        __builtin_trap();
    Annotations& a = c->annotations();
    // The controller and its annotations are shared by every run, so the labels of the previous
    // input are removed first.
    a.removeAllLabels();
    a.title.text = f->titleText;
    a.title.font = f->titleFont;
    a.title.fontSize = f->titleFontSize;
    a.placeTitle(c->view().screen, f->titleX, f->titleY);
    a.labelFont = f->labelFont;
    a.labelFontSize = f->labelFontSize;
    for (std::size_t i = 0; i < f->labels.size(); ++i) {
        const LabelFile::Entry& e = f->labels[i];
        if (!std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.z)) __builtin_trap();
        const double world[3] = {e.x, e.y, e.z};
        // Each label is named unit-dash-id and tied to record counters 1 to 4 in turn: entry 4
        // goes to record 1 again (4 % 4 + 1).
        a.addLabel(e.unit + QLatin1Char('-') + e.id, std::int32_t(i % 4) + 1, world);
    }
    // Painting onto an offscreen image drives the drawing code with whatever the reader produced.
    QImage canvas(200, 150, QImage::Format_RGB32);
    QPainter p(&canvas);
    c->paintAnnotations(p);
    return 0;
}
