#pragma once
// "Create Surfaces": the spacings, the output file and top or bottom of the layer; "Start"
// computes the surface of the on-screen shots and writes it through the host's writer.

#include <QWidget>
#include <functional>
#include <vector>

#include "analyses/surface.h"
#include "selection/pointset.h"

class QLineEdit;
class QRadioButton;

namespace qx::analyses {

class frmSurface : public QWidget {
    Q_OBJECT
  public:
    explicit frmSurface(CurrentPlotState& plot, QWidget* parent = nullptr);

    // Writes the kept shots to the file (installed by the host); false with `error` set.
    std::function<bool(const QString& path, const std::vector<SurfacePoint>& cells, QString* error)>
        writeFile;

    QLineEdit* xSpacing() const { return sx_; }
    QLineEdit* ySpacing() const { return sy_; }
    QLineEdit* file() const { return file_; }
    QRadioButton* bottom() const { return bottom_; }
    // "Start": true when the file was written (the window then closes).
    bool start();

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    CurrentPlotState& plot_;
    QLineEdit* sx_;
    QLineEdit* sy_;
    QLineEdit* file_;
    QRadioButton* bottom_;
    QRadioButton* top_;
};

}  // namespace qx::analyses
