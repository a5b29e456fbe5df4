/*
 * Builds the depth-slice panel and keeps the plot controller's slice in step with a vertical
 * slider and a thickness box. The slider value times kStep is the slice's lower depth and the
 * thickness is its width; apply() sends that range to the controller and shows the controller's
 * slice text. syncFromPlot() works the other way, moving the slider under syncing_ so the move is
 * not sent back. Each path checks the QPointer, so the panel does nothing once the plot window has
 * gone.
 */
#include "plot/ui/frmslice.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <cmath>

namespace qx::plot {

frmSlice::frmSlice(frmPlot& plot, QWidget* parent) : QWidget(parent), plot_(&plot) {
    setObjectName(QStringLiteral("frmSlice"));
    setWindowTitle(QStringLiteral("Depth Slice"));
    slider_ = new QSlider(Qt::Vertical, this);
    thickness_ = new QDoubleSpinBox(this);
    thickness_->setDecimals(3);
    thickness_->setRange(0.001, 100);
    thickness_->setSingleStep(0.01);
    thickness_->setValue(0.05);
    thickness_->setSuffix(QStringLiteral(" m"));
    text_ = new QLabel(this);
    auto* all = new QPushButton(QStringLiteral("All Depths"), this);
    auto* side = new QVBoxLayout;
    side->addWidget(new QLabel(QStringLiteral("Thickness"), this));
    side->addWidget(thickness_);
    side->addWidget(text_);
    side->addStretch();
    side->addWidget(all);
    auto* row = new QHBoxLayout(this);
    row->addWidget(slider_);
    row->addLayout(side);

    const Range z = depths();
    // Range in kStep units, floored and ceiled so both ends of the data stay reachable; a low of
    // 1.2345 m gives a minimum of 1234.
    slider_->setRange(int(std::floor(z.lo / kStep)), int(std::ceil(z.hi / kStep)));
    slider_->setPageStep(int(std::lround(thickness_->value() / kStep)));
    const Range now = plot.controller().slice();
    // With no slice yet, the slider starts one page step below its maximum, so the first slice
    // ends at the top of the range.
    slider_->setValue(now.empty() ? slider_->maximum() - slider_->pageStep()
                                  : int(std::lround(now.lo / kStep)));
    if (!now.empty()) thickness_->setValue(std::max(0.001, now.width()));
    connect(slider_, &QSlider::valueChanged, this, [this] { apply(); });
    connect(thickness_, &QDoubleSpinBox::valueChanged, this, [this] {
        // The page step follows the thickness, kept at least 1 so Page Up/Down always moves the
        // slider.
        slider_->setPageStep(std::max(1, int(std::lround(thickness_->value() / kStep))));
        apply();
    });
    connect(all, &QPushButton::clicked, this, [this] {
        if (plot_) plot_->controller().setSlice(Range());
    });
    apply();
}

Range frmSlice::depths() const {
    if (!plot_) return Range(0, 1);
    CurrentPlotState& st = plot_->controller().plotState();
    // Extents are recomputed before Z is read, so the slider covers the current points; no Z data
    // falls back to 0..1.
    st.recomputeDataExtents();
    const Range z = st.data[Axis::Z];
    return z.empty() ? Range(0, 1) : z;
}

void frmSlice::apply() {
    // syncing_ is set only inside syncFromPlot(), so a slider move made there is not sent back to
    // the controller.
    if (syncing_ || !plot_) return;
    const double lo = slider_->value() * kStep;
    plot_->controller().setSlice(Range(lo, lo + thickness_->value()));
    text_->setText(depthText());
}

QString frmSlice::depthText() const {
    if (!plot_) return {};
    const QString t = plot_->controller().sliceText();
    return t.isEmpty() ? QStringLiteral("All depths") : t.trimmed();
}

void frmSlice::syncFromPlot() {
    if (!plot_) return;
    const Range s = plot_->controller().slice();
    syncing_ = true;
    if (!s.empty()) slider_->setValue(int(std::lround(s.lo / kStep)));
    syncing_ = false;
    text_->setText(depthText());
}

}  // namespace qx::plot
