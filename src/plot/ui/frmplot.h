#pragma once
// The plot window: a thin widget hosting PlotController in an MDI child. It forwards mouse,
// keys and resizes, paints the controller's cached image and overlay, and offers the
// "PFs" pop-up menu.

#include <QWidget>

#include "plot/controller.h"

class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace qx::plot {

class frmPlot : public QWidget {
    Q_OBJECT
  public:
    explicit frmPlot(CurrentPlotState& state, QWidget* parent = nullptr);
    ~frmPlot() override;

    // Creates the window as a child of area (no minimise button) where the last plot window
    // was left, and makes it the current plot of state.
    static frmPlot* open(QMdiArea* area, CurrentPlotState& state);

    PlotController& controller() { return controller_; }
    QMenu* popupMenu() { return pfs_; }
    QMenu* labelsMenu() { return labels_; }
    // The label the "Labels" menu acts on (-1 none).
    int labelMenuIndex() const { return labelMenuIndex_; }

  Q_SIGNALS:
    void statusText(int panel, const QString& text);
    void pickedChanged(const qx::plot::PickedObject& picked);

  protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void keyReleaseEvent(QKeyEvent*) override;
    // Records the window's place in the "[Forms]" list as it closes.
    void hideEvent(QHideEvent*) override;

  private:
    void buildMenu();

    CurrentPlotState& state_;
    PlotController controller_;
    QMenu* pfs_ = nullptr;
    QMenu* labels_ = nullptr;
    int labelMenuIndex_ = -1;
};

}  // namespace qx::plot
