#pragma once
// "PlotFile Edit": a plotfile's objects in a grid, typed Unit-IDs and ID ranges, objects
// highlighted on the plot, the workbook clipboard, and deletes. A thin window over
// plotfileedit.h; what it asks of the plot goes out through signals and the hooks below.

#include <QWidget>
#include <functional>

#include "database/site.h"
#include "selection/plotfileedit.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace qx::sel {

class frmPlotFileEdit : public QWidget {
    Q_OBJECT
  public:
    // `plot` is the current plot's state (read by "Add" from the plot).
    frmPlotFileEdit(db::Site& site, CurrentPlotState& plot, QWidget* mainWindow);
    ~frmPlotFileEdit() override;

    // "Edit PlotFiles": every plotfile; `only`: that plotfile alone (from "Select Data").
    void load(const QString& only = QString());
    // "Level Changes": the "->" plotfiles, names restricted, the update button shown.
    void setLevelMode(bool on);
    void setPlotOpen(bool open);
    void ChangeColor(Bgr colour);
    Bgr colour() const { return colour_; }

    QString current() const;
    void choose(const QString& plotfile);
    void New();
    void addTyped();
    void addFromPlot();
    void deleteCurrent();
    void deleteAll();
    void paste();
    // A picked object's Unit and ID go into the boxes.
    void setUnitId(const QString& unit, const QString& id);

    QComboBox* plotfileList() const { return list_; }
    QLabel* recordCount() const { return count_; }
    QLineEdit* unitBox() const { return unit_; }
    QLineEdit* idBox() const { return id_; }
    QTableWidget* grid() const { return grid_; }
    QGroupBox* plotFrame() const { return plotFrame_; }
    QRadioButton* screenOnly() const { return screenOnly_; }
    QPushButton* updateLevelButton() const { return updateLevel_; }

    // The "Auto Update Level Changes" window (shown modally by whoever sets it).
    std::function<void()> onUpdateLevelChanges;

  Q_SIGNALS:
    // 0 "Select Points", 1 "UnSelect Points", 2 "Invert Selection"; the plot's mouse
    // action becomes "Highlight".
    void selectionOptionChanged(int option);
    void selectAllRequested();
    void clearAllRequested();

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void refresh(int row = -1);
    db::Site& site_;
    CurrentPlotState& plot_;
    PlotfileEditor editor_;
    bool levelMode_ = false;
    Bgr colour_ = 255;
    QComboBox* list_;
    QLabel* count_;
    QLineEdit *unit_, *id_;
    QGroupBox* plotFrame_;
    QLabel* swatch_;
    QRadioButton* screenOnly_;
    QTableWidget* grid_;
    QPushButton* updateLevel_;
    std::vector<PlotfileObject> rows_;
};

}  // namespace qx::sel
