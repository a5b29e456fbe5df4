#pragma once
// "Add Units": a thin window over UnitsEditor that adds, changes and deletes units and
// keeps their last ID.

#include <QDialog>
#include <functional>

#include "fieldexchange/units.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace qx::field {

class AddUnits : public QDialog {
    Q_OBJECT
  public:
    explicit AddUnits(db::Database& site, QWidget* parent = nullptr);

    // Closes the window after the next successful save (a caller that needs one unit).
    bool closeAfterSave = false;
    // True once a unit was stored (the caller's CancelFlag cleared).
    bool saved() const { return saved_; }
    // Called after every change of the units table (the plot redraws its units).
    std::function<void()> onUnitsChanged;

    void setUnitName(const QString& unit);
    void chooseShape(UnitShape s);
    void chooseUnit(const QString& unit);
    void addOrUpdate();
    void deleteUnit();
    void lookupLastId();
    void updateLastId();
    void clear();
    UnitDef current() const;

    QComboBox* unitBox() const { return unit_; }
    QLineEdit* box(const QString& name) const;
    QPushButton* addButton() const { return add_; }

  protected:
    void reject() override;

  private:
    void refill();
    void sizeChanged();
    void changed();

    UnitsEditor editor_;
    QComboBox* unit_ = nullptr;
    QRadioButton *rect_ = nullptr, *circle_ = nullptr, *none_ = nullptr;
    QGroupBox *corners_ = nullptr, *centre_ = nullptr;
    QLineEdit *x1_, *y1_, *x2_, *y2_, *size_, *cx_, *cy_, *radius_, *lastId_;
    QPushButton* add_ = nullptr;
    bool updating_ = false;  // the button reads "Update"
    bool editing_ = false;
    bool saved_ = false;
};

}  // namespace qx::field
