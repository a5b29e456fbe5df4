#pragma once
// "Define New Label Sheet": a custom label stock in centimetres, checked field by field,
// stored in the stock catalogue; "Print Test Page" outlines every label position.

#include <QDialog>

#include "labels/stocks.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace qx::labels {

class frmLabeldef : public QDialog {
    Q_OBJECT
  public:
    explicit frmLabeldef(StockCatalogue& catalogue, QWidget* parent = nullptr);

    // Set by "Cancel" (CancelFlag).
    bool cancelled = false;
    int addedId = 0;

    StockInput input() const;
    // "OK": checks and stores; false (after the message) when a field is wrong.
    bool save();
    // "Print Test Page" on the chosen printer; false when refused or failed.
    bool printTestPage();

  private:
    StockCatalogue& catalogue_;
    QLineEdit *name_, *across_, *top_, *left_, *height_, *width_, *hgap_, *vgap_;
    QCheckBox* a4_;
    QComboBox* printer_;
};

}  // namespace qx::labels
