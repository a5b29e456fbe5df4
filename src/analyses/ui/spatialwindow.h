#pragma once
// "Prepare Analysis Table": picks the levels and the cell size, runs one statistic per
// check box, writes the cells into the scratch table and asks the host to plot it as a
// bubble map.

#include <QWidget>
#include <functional>

#include "analyses/spatial.h"
#include "database/site.h"

class QLabel;
class QListWidget;
class QRadioButton;

namespace qx::analyses {

class frmSpatialAnalysis : public QWidget {
    Q_OBJECT
  public:
    frmSpatialAnalysis(db::Site& site, QWidget* parent = nullptr);

    // Plots the scratch table with the title (installed by the host).
    std::function<void(const QString& title)> plotTable;

    QListWidget* levels() const { return levels_; }
    double halfCell() const;
    // Runs the statistic of a check box caption ("Highest Z" included); false when nothing
    // was written.
    bool run(const QString& caption);
    QString outsideText() const;

  private:
    db::Site& site_;
    QListWidget* levels_;
    QRadioButton* sizes_[3] = {};
    QLabel* x_;
    QLabel* y_;
    QLabel* value_;
    QLabel* outside_;
};

}  // namespace qx::analyses
