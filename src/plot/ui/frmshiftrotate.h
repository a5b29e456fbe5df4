#pragma once
// "Shift and Rotate": moves or turns every plotted point, writes them into XYZ on "Save"
// (after the question) or takes them back from it on "Reset". Rotation is offered in plan
// view only. The moves touch the point set alone until "Save".

#include <QPointer>
#include <QWidget>

#include "database/database.h"
#include "plot/shiftrotate.h"
#include "plot/ui/frmplot.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace qx::plot {

class frmShiftRotate : public QWidget {
    Q_OBJECT
  public:
    frmShiftRotate(frmPlot& plot, db::Database* db, QWidget* parent = nullptr);

    const ShiftTotals& totals() const { return totals_; }
    // The buttons, by caption: "Up", "Down", "Right", "Left", "CW", "CCW", "Save", "Reset",
    // "Cancel".
    void press(const QString& caption);
    QLineEdit* upDownAmount() const { return upDown_; }
    QLineEdit* rightLeftAmount() const { return rightLeft_; }
    QLineEdit* angle() const { return angle_; }
    QLineEdit* originX() const { return originX_; }
    QLineEdit* originY() const { return originY_; }
    // Unit choice of a frame (0 m, 1 cm, 2 mm) and the origin choice.
    void setUnit(bool upDown, LengthUnit u);
    void setManualOrigin(bool manual);
    bool rotationShown() const;

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void run(ShiftAction a, float amount, float ox = 0, float oy = 0);
    void move(bool upDown, bool negate);
    void rotate(bool ccw);
    void showTotals();

    QPointer<frmPlot> plot_;  // the window may close first
    db::Database* db_;
    ShiftTotals totals_;
    QLineEdit* upDown_ = nullptr;
    QLineEdit* rightLeft_ = nullptr;
    QLineEdit* angle_ = nullptr;
    QLineEdit* originX_ = nullptr;
    QLineEdit* originY_ = nullptr;
    QRadioButton* units_[2][3] = {};
    QRadioButton* manual_ = nullptr;
    QRadioButton* midpoint_ = nullptr;
    QLabel* totalV_ = nullptr;
    QLabel* totalH_ = nullptr;
    QLabel* totalA_ = nullptr;
    QGroupBox* rotateBox_ = nullptr;
    bool closing_ = false;
};

}  // namespace qx::plot
