#pragma once
// "WorkBooks" (the workbook list: plot, delete, rename, fix, properties, and dragging
// subsets between workbooks), the subset manager "Subsets" and the subset properties
// window. Thin windows over workbookcommands.h; the plot is redrawn by the caller on
// plotChanged.

#include <QDialog>
#include <QWidget>

#include "database/site.h"
#include "selection/workbookcommands.h"

class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

namespace qx::sel {

class frmShowWorkbooks : public QWidget {
    Q_OBJECT
  public:
    frmShowWorkbooks(db::Site& site, CurrentPlotState& plot, QWidget* mainWindow);
    ~frmShowWorkbooks() override;

    void reload();
    QListWidget* workbookList() const { return workbooks_; }
    QListWidget* subsetList() const { return subsets_; }
    QString workbook() const;
    QString subset() const;

    void Plot();
    void Delete();
    void Rename();
    void Properties();
    void Fix();
    // A subset dropped on workbook `target`: moved, or copied with Ctrl.
    bool dropSubset(const QString& target, bool copy);

  Q_SIGNALS:
    // "Plot": the caller closes the open plot, then opens `workbook` (origin 2).
    void plotWorkbook(const QString& workbook);

  protected:
    bool eventFilter(QObject* o, QEvent* e) override;

  private:
    void showSubsets();
    void enableButtons();
    db::Site& site_;
    CurrentPlotState& plot_;
    QListWidget *workbooks_, *subsets_;
    QPushButton *plotB_, *deleteB_, *renameB_, *propertiesB_, *fixB_;
};

class SubsetProperties : public QDialog {
    Q_OBJECT
  public:
    SubsetProperties(db::Database& db, CurrentPlotState& plot, const QString& workbook,
                     const QString& subset, QWidget* parent);
    bool valid() const { return valid_; }
    QLineEdit* nameBox() const { return name_; }
    QPlainTextEdit* notesBox() const { return notes_; }
    void ChangeColor(std::int32_t colour);
    // "OK": writes the definition; false (window stays) when refused.
    bool save();

  private:
    void fill();
    db::Database& db_;
    CurrentPlotState& plot_;
    QString workbook_, subset_;
    bool valid_ = false;
    QLineEdit* name_;
    QLabel *created_, *modified_, *records_, *swatch_;
    QPlainTextEdit *query_, *notes_;
    QPushButton* rebuild_;
    SubsetInfo props_;
};

class frmPlotOverlays : public QWidget {
    Q_OBJECT
  public:
    frmPlotOverlays(db::Site& site, CurrentPlotState& plot, QWidget* mainWindow);

    // Rebuilds the rows from the subset arrays (columns of at most five rows).
    void LoadSubSets();
    // Ticking or unticking subset `index` (the check box's handler).
    void setSubsetPlotted(int index, bool plotted);
    void ChangeColor(int index, std::int32_t colour);
    QCheckBox* checkBox(int index) const;
    QLabel* nameLabel(int index) const;

    // The pop-up menus' commands.
    void ClearAll();
    void PlotAll();
    void RebuildAll();
    void ColorUnique();
    void ColorDefault();
    void Sort(WorkbookCommands::SortKey key);
    void Rename(int index, const QString& name);
    void Delete(int index);
    void Rebuild(int index);
    void Paste(int index);

    Bgr backColour = 0;
    Bgr defaultColour = 65535;

  Q_SIGNALS:
    void plotChanged();
    // A subset's box was ticked or unticked by hand and the plot redrawn (after plotChanged).
    void subsetTicked(int index, bool plotted);
    void propertiesRequested(const QString& subset);
    void pasteRequested();
    void gridRequested(int index);

  protected:
    void resizeEvent(QResizeEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

  private:
    void layoutRows(int rowsPerColumn);
    WorkbookCommands commands();
    db::Site& site_;
    CurrentPlotState& plot_;
    QGridLayout* grid_;
    std::vector<QCheckBox*> checks_;
    std::vector<QLabel*> names_, counts_;
};

}  // namespace qx::sel
