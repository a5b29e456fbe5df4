#pragma once
// The Edit menu's data maintenance windows: "Assign Missing Values", "Global Change" and
// the level changes ("Global Level Change Plotfiles" with "Auto Update Level Changes").
// Thin: the rules, counts and updates are rec::/sel:: functions.

#include <QDialog>
#include <QWidget>
#include <functional>

#include "database/engine.h"
#include "records/maintenance.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;
class QStackedWidget;

namespace qx::rec {

class frmMissingValues : public QDialog {
    Q_OBJECT
  public:
    frmMissingValues(db::Database& db, const QStringList& dataTables, const QString& iniFile,
                     QWidget* parent = nullptr);
    QListWidget* tables() const { return tables_; }
    QListWidget* fields() const { return fields_; }
    QListWidget* values() const { return values_; }
    QLineEdit* number() const { return number_; }
    QRadioButton* option(int i) const;  // 0 "<=", 1 ">=", 2 "=", 3 "None"
    void tableClicked();
    void fieldClicked();
    void assignNumber();
    void assignCodes();
    void clearCodes();

  private:
    db::Database& db_;
    QString ini_;
    QListWidget *tables_, *fields_, *values_;
    QStackedWidget* frames_;
    QLineEdit* number_;
    QButtonGroup* ops_;
};

class frmGlobalChange : public QWidget {
    Q_OBJECT
  public:
    // `plotTable` is the current plot's objects table, empty when no plot shows.
    frmGlobalChange(db::Database& db, const QStringList& dataTables, const QString& plotTable,
                    UndoStore& undo, QWidget* parent = nullptr);
    QListWidget* tables() const { return tables_; }
    QListWidget* fields() const { return fields_; }
    QListWidget* values() const { return values_; }
    QLineEdit* newValue() const { return new_; }
    QRadioButton* plotted() const { return plotted_; }
    QRadioButton* entire() const { return entire_; }

    // The plot of the chosen values' objects (query, title); set by the application.
    std::function<void(const QString& sql, const QString& title)> onPlot;
    // After a change ran (Edit > "Undo" becomes available).
    std::function<void()> onChanged;

    void tableClicked();
    void listValues();
    void globalChange();
    void plot();

  private:
    GlobalChange current() const;
    db::Database& db_;
    QString plotTable_;
    UndoStore& undo_;
    QListWidget *tables_, *fields_, *values_;
    QLineEdit* new_;
    QRadioButton *plotted_, *entire_;
};

// The level change plotfiles and the "Auto Update Level Changes" controls in one window.
class frmLevelChanges : public QWidget {
    Q_OBJECT
  public:
    frmLevelChanges(db::Database& db, const QStringList& plotfiles, UndoStore& undo,
                    QWidget* parent = nullptr);
    QListWidget* plotfiles() const { return plotfiles_; }
    QList<QCheckBox*> levelBoxes() const { return boxes_; }
    QLineEdit* newLevel() const { return level_; }
    std::function<void()> onChanged;

    void plotfileChosen();
    bool updateCurrent();
    void updateAll();

  private:
    QStringList checkedFields() const;
    bool run(const QVector<LevelStep>& steps);
    db::Database& db_;
    UndoStore& undo_;
    QListWidget* plotfiles_;
    QList<QCheckBox*> boxes_;
    QLineEdit *current_, *level_;
};

}  // namespace qx::rec
