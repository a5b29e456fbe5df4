#pragma once
// frmEdit: the edit form, a thin tool window over EditSession. It shows the chosen field
// rows of one shot, forwards typing, keys and buttons to the session, and asks the host
// (the main window) for the plot-side work through signals.
//
// Host wiring:
//     if (!appState().Editing) {
//         auto* f = new rec::frmEdit(site, mainWindow);
//         f->session().plot = &plotState;
//         f->session().locateInPlot = ...;   // controller.getSquid(...), returns the record
//         f->openForm(picked.unit, picked.id, picked.suffix, picked.record);
//     }
//     plot pick / find:  if (editForm) editForm->SetFields(unit, id, suffix, record);
//     plot closed:       if (editForm) editForm->ClearFields();

#include <QPointer>
#include <QVector>
#include <QWidget>

#include "records/editsession.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollArea;
class QScrollBar;
class QVBoxLayout;
class QGridLayout;

namespace qx::rec {

class frmEdit : public QWidget {
    Q_OBJECT
  public:
    frmEdit(db::Site& site, QWidget* parent = nullptr);
    ~frmEdit() override;

    EditSession& session() { return session_; }

    // Opening: rows from the saved field list, the main window's Editing set, the shot shown
    // when one is known (unit and ID not empty), else "Delete Record" disabled.
    void openForm(const QString& unit = {}, const QString& id = {}, int suffix = 0,
                  std::int32_t recordCounter = 0);

    // A pick or a find in the plot. An empty unit or ID clears the form.
    void SetFields(const QString& unit, const QString& id, int suffix, std::int32_t recordCounter);
    void ClearFields();
    SaveResult chkUpdate(bool ask);

    // --- Controls (named as the window's interface; tests drive them)
    QLineEdit* txtSquare() const { return txtSquare_; }
    QLineEdit* txtID() const { return txtID_; }
    QLineEdit* txtSuffix() const { return txtSuffix_; }
    QPushButton* cmdFind() const { return cmdFind_; }
    QPushButton* cmdDelete() const { return cmdDelete_; }
    QScrollBar* IDscroll() const { return idScroll_; }
    QScrollBar* SuffixScroll() const { return suffixScroll_; }
    QLineEdit* Text1(int row) const { return rows_.value(row).box; }
    QLabel* Label1(int row) const { return rows_.value(row).label; }
    QListWidget* lstTables() const { return lstTables_; }
    QListWidget* lstFields() const { return lstFields_; }
    QLabel* Image1() const { return image_; }
    bool widened() const { return widened_; }

    void find();
    void addNewFields();  // "Add New Fields" / "Shrink"
    void addSelectedFields();
    void removeRow(int row);
    void deleteRecord();
    void showValues(int row);  // "Current Values" beside the form

  Q_SIGNALS:
    void plotChanged();          // coordinates changed in the point set: repaint
    void plotRedrawNeeded();     // records deleted: redraw the plot from its tables
    void mainShortcut(int key);  // Ctrl+A, E, F, G, L, P, Q, R, W for the main window
    void openArtifactImage(const QString& unit, const QString& id);
    void closed();

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    struct Row {
        QLabel* label = nullptr;
        QLineEdit* box = nullptr;
    };
    void buildRows();
    void fillRows();
    void fillRow(int i);
    void showShot();  // boxes, arrows, colours and picture after the session changed
    void rowKey(int i, QKeyEvent* e, bool* handled);
    void unitKey(QKeyEvent* e, bool* handled);

    EditSession session_;
    QLineEdit *txtSquare_, *txtID_, *txtSuffix_;
    QPushButton *cmdFind_, *cmdDelete_, *cmdFields_, *cmdSaveList_, *cmdOpenList_;
    QScrollBar *idScroll_, *suffixScroll_;
    QScrollArea* scroll_;
    QWidget* rowsHost_;
    QGridLayout* rowsGrid_;
    QWidget* chooser_;
    QListWidget *lstTables_, *lstFields_;
    QLabel* image_;
    QVector<Row> rows_;
    QPointer<QListWidget> values_;
    int valuesRow_ = -1;
    bool filling_ = false;
    bool widened_ = false;
};

}  // namespace qx::rec
