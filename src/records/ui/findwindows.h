#pragma once
// The finding windows: "Find Partial Data" (FindPartial), "Last IDs" (frmLastIDs), the
// look-up table choice ("Looking"), a value list, the error-table grid (EditBad) and the
// find options ("Display", FindObjOpt). Thin shells over records/finding.h and
// records/errortablemodel.h.

#include <QDialog>
#include <QVector>
#include <QWidget>

#include "database/site.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QTableView;
class QTableWidget;

namespace qx::rec {

class ErrorTableModel;

class FindPartial : public QWidget {
    Q_OBJECT
  public:
    FindPartial(db::Database& db, const db::KeyWidths& keys, QWidget* parent = nullptr);
    // "Find": fills the grid; false when nothing was found (the user has been told).
    bool find();
    void clear();
    QVector<QLineEdit*> unitBoxes, idBoxes, xBoxes, yBoxes, zBoxes;
    QTableWidget* grid() const { return grid_; }

  private:
    QVector<QLineEdit*> row(const QString& label, int count, int gridRow, bool coordinate);
    db::Database& db_;
    QTableWidget* grid_ = nullptr;
};

class LastIdsWindow : public QWidget {
    Q_OBJECT
  public:
    LastIdsWindow(db::Database& db, QWidget* parent = nullptr);
    void refresh();
    QListWidget* list() const { return list_; }

  private:
    db::Database& db_;
    QListWidget* list_ = nullptr;
};

// "Looking": the table chosen for "Look for Records" (shown name, or empty).
class LookingDialog : public QDialog {
    Q_OBJECT
  public:
    LookingDialog(db::Site& site, QWidget* parent = nullptr);
    // Applies the choice to the site; false when it could not be used (told).
    bool apply();
    QListWidget* list() const { return list_; }

  private:
    db::Site& site_;
    QListWidget* list_ = nullptr;
};

class ValueListWindow : public QWidget {
    Q_OBJECT
  public:
    ValueListWindow(const QString& caption, const QStringList& values, QWidget* parent = nullptr);
};

// "Editing <table>": rows changed, added and deleted directly, each addressed by row id.
class EditBad : public QDialog {
    Q_OBJECT
  public:
    EditBad(db::Database& db, const QString& table, QWidget* parent = nullptr);
    bool loaded() const { return loaded_; }
    void addRow();
    // Deletes the selected rows after "Delete N row(s)?".
    void deleteRows();
    ErrorTableModel* model() const { return model_; }
    QTableView* view() const { return view_; }

  private:
    ErrorTableModel* model_ = nullptr;
    QTableView* view_ = nullptr;
    bool loaded_ = false;
};

// "Select Bad Cases Table": the chosen errors table, or empty.
QString selectBadCasesTable(db::Database& db, QWidget* parent = nullptr);

// "Display" (FindObjOpt): 1 Edit + 2 Image + 4 Notebook, or -1 when cancelled.
class FindObjOpt : public QDialog {
    Q_OBJECT
  public:
    FindObjOpt(bool notebook, bool image, QWidget* parent = nullptr);
    int viewOption() const;
    QCheckBox *edit = nullptr, *image = nullptr, *notebook = nullptr;
};

}  // namespace qx::rec
