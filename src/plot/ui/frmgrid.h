#pragma once
// "Grid View": the data grid over the current plot (or one subset) and its commands, and
// frmGridView, a plain read-only grid of a whole table. Both read rows as they are shown.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "plot/datagrid.h"
#include "plot/ui/frmplot.h"

class QLabel;
class QPushButton;
class QTableView;

namespace qx::plot {

// The highlight colour box: takes a colour by click or double-click (colour dialog) and
// by a dropped colour.
class ColourBox : public QWidget {
    Q_OBJECT
  public:
    explicit ColourBox(QWidget* parent = nullptr);
    Bgr colour() const { return colour_; }
    void setColour(Bgr c);
    // Whether a dropped colour becomes the box's own at once (else only `dropped`).
    void setTakesDrops(bool on) { takesDrops_ = on; }
  Q_SIGNALS:
    void colourChanged(qx::Bgr c);
    void dropped(qx::Bgr c);

  protected:
    void paintEvent(QPaintEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dropEvent(QDropEvent*) override;

  private:
    Bgr colour_ = 255;
    bool takesDrops_ = true;
};

class frmGrid : public QWidget {
    Q_OBJECT
  public:
    // The grid is open (DataGrid::open succeeded) before the window is made.
    frmGrid(std::unique_ptr<DataGrid> grid, frmPlot& plot, Bgr highlight,
            QWidget* parent = nullptr);
    ~frmGrid() override;

    // Builds the grid and the window; nullptr after the grid's refusal message.
    static frmGrid* open(db::Database& db, CurrentPlotState& st, const QString& iniFile,
                         const QStringList& tables, frmPlot& plot, Bgr highlight,
                         std::optional<int> subset = std::nullopt, QWidget* parent = nullptr);

    // The table-and-field chooser for "Add" (table, field); nullopt when cancelled.
    std::function<std::optional<std::pair<QString, QString>>()> chooseField;
    // "Graph": the current column's name and value counts for the chart window.
    std::function<void(const QString& column, const std::vector<std::pair<QVariant, qint64>>&)>
        onGraph;

    DataGrid& grid() { return *grid_; }
    QTableView* view() const { return view_; }
    int currentColumn() const { return column_; }
    QPushButton* button(const QString& caption) const;

    // Public operations of the window.
    void GetObjRow(std::int32_t rc);
    void ChangeColor(Bgr c);
    void selectColumn(int column);  // a click on the column heading
    void press(const QString& caption);
    // As wide as the columns shown, at least 5900 twips and at most the width of `owner`
    // (the main window) less 200 twips.
    void widenToFit(const QWidget* owner);

  protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

  private:
    void reopened();
    std::unique_ptr<DataGrid> grid_;
    QPointer<frmPlot> plot_;
    QTableView* view_ = nullptr;
    ColourBox* colour_ = nullptr;
    QHash<QString, QPushButton*> buttons_;
    int column_ = -1;
    QString plotCaption_;
};

// A whole table, read-only.
class frmGridView : public QWidget {
    Q_OBJECT
  public:
    frmGridView(db::Database& db, QWidget* parent = nullptr);
    QString Tablename;
    void LoadTable();
    QTableView* view() const { return view_; }
    LazyTableModel* model() const { return model_.get(); }

  private:
    db::Database& db_;
    QTableView* view_ = nullptr;
    std::unique_ptr<LazyTableModel> model_;
};

}  // namespace qx::plot
