#pragma once
// "Refit Table Edit": the pairs of one refit series in a grid, four boxes and three option
// buttons to add a pair, and the edit and delete commands. The work is RefitEdit's.

#include <QWidget>
#include <array>

#include "plot/refitedit.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace qx::plot {

class frmRefitEdit : public QWidget {
    Q_OBJECT
  public:
    explicit frmRefitEdit(db::Database& db, QWidget* parent = nullptr);

    // The combo's last entry; choosing it asks for a new series name.
    static inline const QString kNewEntry = QStringLiteral("New");

    QString currentSeries() const { return series_; }
    // Selects a series (existing or new); empty shows no series.
    void setSeries(const QString& series);
    // The "New" entry: asks for a name and selects it; false when cancelled.
    bool newSeries();

    RefitBoxes boxes() const;
    void setBoxes(const RefitBoxes& b);
    bool moveChildToParent() const;
    bool keepUnit() const;
    void setMoveChildToParent(bool on);
    void setKeepUnit(bool on);
    bool editing() const { return editRow_ != 0; }

    // "Add" (or "Save" while editing); false when refused.
    bool addOrSave();
    // "Edit Current Record": the grid's current row into the boxes; false with no row.
    bool editCurrent();
    void cancelEdit();
    bool deleteCurrent();
    bool deleteAll();

    QTableWidget* grid() const { return grid_; }
    QComboBox* seriesBox() const { return combo_; }
    QLineEdit* box(RefitBox b) const;

  private:
    void fillCombo();
    void refreshGrid();
    void setEditing(qint64 rowid);
    qint64 currentRowid() const;

    RefitEdit edit_;
    QString series_;
    qint64 editRow_ = 0;
    QComboBox* combo_;
    QTableWidget* grid_;
    std::array<QLineEdit*, 4> boxes_{};
    std::array<QRadioButton*, 3> types_{};
    QCheckBox* moveChild_;
    QCheckBox* keepUnit_;
    QPushButton* add_;
    QPushButton* cancel_;
    QPushButton* editButton_;
};

}  // namespace qx::plot
