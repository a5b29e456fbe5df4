#pragma once
// "Print Final Labels": objects are scanned or typed, checked, given the label designs
// ticked for them (by hand or by the value of a chosen field) and queued on the positions of
// one sheet, which is printed when full or on request.

#include <QPointer>
#include <QWidget>
#include <functional>

#include "database/site.h"
#include "labels/finaldesk.h"
#include "labels/stocks.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QVBoxLayout;

namespace qx::labels {

class SheetPreview;
class StockChooser;

class SheetArtifactLabels : public QWidget {
    Q_OBJECT
  public:
    SheetArtifactLabels(db::Site& site, StockCatalogue& catalogue, QWidget* parent = nullptr);
    ~SheetArtifactLabels() override;

    FinalLabelDesk& desk() { return desk_; }
    // Reloads the design list (GetLabelDefinitions).
    void GetLabelDefinitions();
    // Enter in the "Square-ID:" box.
    void enterCode();
    // "OK": queues the ticked designs' labels; a full sheet is printed at once.
    bool queueLabels();
    // "Print Sheet": false when cancelled or failed (the queue is then kept).
    bool printSheet();
    // Opens the designer on a design (empty: a new one).
    void openDesigner(const QString& design);
    void deleteDesign(const QString& design);

    QLineEdit* codeBox() const { return code_; }
    QCheckBox* autoOk() const { return autoOk_; }
    QRadioButton* unitIdOnly() const { return unitIdOnly_; }
    QList<QCheckBox*> designBoxes() const { return boxes_; }
    SheetPreview* preview() const { return preview_; }

  protected:
    void closeEvent(QCloseEvent* e) override;

  private:
    void stockChanged();
    void refreshCaptions();
    void listValues();
    void designToggled(int i, bool on);
    db::Site& site_;
    StockCatalogue& catalogue_;
    FinalLabelDesk desk_;
    StockChooser* chooser_;
    SheetPreview* preview_;
    QLineEdit* code_;
    QCheckBox *autoOk_, *byField_;
    QRadioButton *tickets_, *unitIdOnly_;
    QComboBox *table_, *field_;
    QListWidget* values_;
    QVBoxLayout* designLayout_;
    QList<QCheckBox*> boxes_;
    QPushButton *ok_, *print_;
    bool updatingTicks_ = false;
};

}  // namespace qx::labels
