#pragma once
// "Manual Field Entry" (ManualEntry): a thin window over field::ManualEntry. Clicks on the
// plot reach it through plotClicked() while it is open.

#include <QVector>
#include <QWidget>

#include "fieldexchange/manualentry.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qx::field {

class ManualEntryWindow : public QWidget {
    Q_OBJECT
  public:
    explicit ManualEntryWindow(db::Database& site, QWidget* parent = nullptr);

    bool ready() const { return entry_.canSave(); }
    // The plot's view: "XY", "XZ" or "YZ"; empty without a plot. Enables the coordinate
    // check boxes of its two axes.
    void setViewAxes(const QString& axes);
    // A mouse-down on the plot at (h, v) in site coordinates.
    void plotClicked(double h, double v);

    void chooseUnit(const QString& unit);
    void toggleIdMode();
    // "next ID number" (next = true) or "Same ID number".
    void saveAndContinue(bool next);
    void copyLookup();

    QComboBox* unitBox() const { return txtSquare_; }
    QLineEdit* idBox() const { return txtID_; }
    QLineEdit* suffixBox() const { return txtSuffix_; }
    QLineEdit* coordinateBox(int i) const { return coords_[i]; }
    QCheckBox* mouseBox(int i) const { return chkMouseClick_[i]; }
    QLineEdit* rowBox(int i) const { return rowBoxes_.value(i); }
    QRadioButton* copyOption() const { return optCopy_; }
    QLineEdit* sourceUnit() const { return Text8_; }
    QLineEdit* sourceId() const { return Text9_; }

  private:
    void syncRows(bool fromBoxes);
    void confirmUnit();

    ManualEntry entry_;
    QString axes_;
    QRadioButton *optDirect_ = nullptr, *optCopy_ = nullptr;
    QLineEdit *Text8_ = nullptr, *Text9_ = nullptr;
    QPushButton *next_ = nullptr, *same_ = nullptr, *Command1_ = nullptr;
    QComboBox* txtSquare_ = nullptr;
    QLineEdit *txtID_ = nullptr, *txtSuffix_ = nullptr;
    QLineEdit* coords_[3] = {};
    QCheckBox* chkMouseClick_[3] = {};
    QVector<QLineEdit*> rowBoxes_;
    bool letters_ = false;
    bool unitConfirmed_ = true;
};

}  // namespace qx::field
