#pragma once
// frmTakeCFImages ("Take Images on Unconnected Camera"): logs which camera image number
// holds which object's photograph.

#include <QWidget>
#include <memory>

#include "images/processing.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QScrollBar;

namespace qx::img {

class frmTakeCFImages : public QWidget {
    Q_OBJECT
  public:
    frmTakeCFImages(db::Database& db, int unitWidth, int idWidth, QWidget* parent = nullptr);

    // The message shown on opening (through the prompter).
    void greet();
    // Enter in the Unit-ID box.
    void enterUnitId();
    // The start box lost the focus.
    void startChanged();
    void changeNumber();  // "Change #"
    void deleteEntry();   // "Delete"
    void showEntry(int index);

    CameraLog& log() { return *log_; }
    QLineEdit* startBox() const { return start_; }
    QLineEdit* endBox() const { return end_; }
    QLineEdit* unitIdBox() const { return unitId_; }
    QCheckBox* verifyBox() const { return verify_; }
    QLabel* lastLabel() const { return last_; }

  private:
    void refresh();

    std::unique_ptr<CameraLog> log_;
    int shown_ = -1;
    QLineEdit *start_, *end_, *unitId_;
    QCheckBox* verify_;
    QLabel* last_;
    QScrollBar* entries_;
};

}  // namespace qx::img
