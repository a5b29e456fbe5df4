#pragma once
// "Calulate Analytical Values": the lithic statistics of the current plot for all points or
// per subset, in a grid of one row per statistic and one column per group. Clicking a row
// heading charts that row; clicking "*" copies the grid as tab-separated text.

#include <QWidget>
#include <functional>

#include "analyses/calculated.h"
#include "analyses/ui/chartwindow.h"
#include "database/site.h"
#include "selection/pointset.h"

class QRadioButton;
class QTableWidget;

namespace qx::analyses {

// Captions of the statistics this window offers, in its order of "Do all Variables".
QStringList calculatedCaptions();

class frmCalculate : public QWidget {
    Q_OBJECT
  public:
    frmCalculate(db::Site& site, CurrentPlotState& plot, QWidget* parent = nullptr);

    // Shows a chart of one row (installed by the host).
    std::function<void(const QString& caption, std::vector<ChartBar> bars)> showChart;

    // Runs one statistic by its check-box caption.
    bool run(const QString& caption);
    void doAll();
    void clearGrid();
    // The chart bars of a grid row: the columns whose cell is neither empty nor "n/a".
    std::vector<ChartBar> rowBars(int row) const;
    const ValueGrid& grid() const { return grid_; }
    QTableWidget* table() const { return table_; }
    QString gridText() const;

  private:
    void chartRow(int row);
    void sync();
    db::Site& site_;
    CurrentPlotState& plot_;
    ValueGrid grid_;
    QTableWidget* table_;
    QRadioButton* bySubset_;
    QRadioButton* onScreen_;
};

}  // namespace qx::analyses
