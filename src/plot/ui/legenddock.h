#pragma once
// The legend beside the plot: the rows of plot::legendRows() under their group headings,
// each with its colour, its count and a box that shows or hides what it names. The window
// only shows the rows and reports ticks; the host carries them out and sets the rows again.

#include <QDockWidget>
#include <functional>
#include <vector>

#include "plot/legend.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace qx::plot {

class LegendDock : public QDockWidget {
    Q_OBJECT
  public:
    explicit LegendDock(QWidget* parent = nullptr);

    // Shows `rows`; the list is rebuilt only when they differ from those shown.
    void setRows(const std::vector<LegendRow>& rows);
    const std::vector<LegendRow>& rows() const { return rows_; }
    // The item of a row; null when not listed.
    QTreeWidgetItem* item(LegendGroup group, int index) const;
    QTreeWidget* tree() const { return tree_; }

    // A box ticked (shown true) or unticked by the user.
    std::function<void(const LegendRow& row, bool shown)> onToggle;

  private:
    void rebuild();
    void fill(QTreeWidgetItem* it, const LegendRow& r);
    QTreeWidget* tree_;
    std::vector<LegendRow> rows_;
    std::vector<QTreeWidgetItem*> items_;  // parallel to rows_
    bool filling_ = false;
    bool inToggle_ = false;
};

}  // namespace qx::plot
