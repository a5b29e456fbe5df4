#pragma once
// The chart window ("Breakdown of ..."): one series of values as horizontal bars, each with
// its row label, and the "Clip" button that copies label texts and counts.

#include <QWidget>
#include <vector>

#include "analyses/surface.h"

namespace qx::analyses {

// One bar: its value (a share, or a calculated value) and its label.
struct ChartBar {
    QString label;
    double value = 0;
};

class ChartView : public QWidget {
    Q_OBJECT
  public:
    explicit ChartView(QWidget* parent = nullptr) : QWidget(parent) {}
    void setBars(std::vector<ChartBar> bars);
    const std::vector<ChartBar>& bars() const { return bars_; }
    QSize sizeHint() const override { return {420, 300}; }

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    std::vector<ChartBar> bars_;
};

class frmChart : public QWidget {
    Q_OBJECT
  public:
    explicit frmChart(QWidget* parent = nullptr);
    // Value shares ("value (count)" rows): "Clip" copies them.
    void showCounts(const QString& caption, const std::vector<ChartRow>& rows);
    // Calculated values per group; "Clip" copies "label"<TAB>value lines.
    void showValues(const QString& caption, std::vector<ChartBar> bars);
    ChartView* view() const { return view_; }
    QString clipText() const;

  private:
    ChartView* view_;
    QString clip_;
};

}  // namespace qx::analyses
