#pragma once
// "Depth Slice": a slider that moves a slice of chosen thickness up and down through the
// plot's depths; the plot shows only the points inside it (Page Up and Page Down on the plot
// move it too). "All Depths" ends the slice.

#include <QPointer>
#include <QWidget>

#include "plot/ui/frmplot.h"

class QDoubleSpinBox;
class QLabel;
class QSlider;

namespace qx::plot {

class frmSlice : public QWidget {
    Q_OBJECT
  public:
    explicit frmSlice(frmPlot& plot, QWidget* parent = nullptr);

    QSlider* slider() const { return slider_; }
    QDoubleSpinBox* thickness() const { return thickness_; }
    QString depthText() const;
    // Follows a slice moved on the plot (Page Up/Down) or ended there.
    void syncFromPlot();
    // Slider steps are millimetres of the slice's lower depth.
    static constexpr double kStep = 0.001;

  private:
    void apply();
    Range depths() const;

    QPointer<frmPlot> plot_;
    QSlider* slider_ = nullptr;
    QDoubleSpinBox* thickness_ = nullptr;
    QLabel* text_ = nullptr;
    bool syncing_ = false;
};

}  // namespace qx::plot
