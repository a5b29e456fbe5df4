#pragma once
// "Refits": one check box per refit series of the current plot (five rows per column),
// each name in its series colour on the plot background, with a pop-up menu to rename,
// plot or clear all, and colour the series. While the window exists the plot draws the
// checked series and highlights the series under the cursor.

#include <QWidget>
#include <functional>

#include "plot/overlays.h"

class QColor;
class QGridLayout;
class QMenu;

namespace qx::plot {

class frmRefits : public QWidget {
    Q_OBJECT
  public:
    frmRefits(db::Database& db, OverlayScene& scene, QWidget* parent = nullptr);
    ~frmRefits() override;

    Bgr defaultColour = 65535;
    Bgr backColour = 986895;
    std::function<void()> onRepaint;

    // Loadrefits: false (nothing to show) when no pair lies within the plot.
    bool Loadrefits(const QString& dataTable);
    void setPlotted(const QString& series, bool on);
    void renameSeries(const QString& from, const QString& to);
    void plotAll(bool on);
    void colourUnique();
    void colourDefault();
    void setSeriesColour(const QString& series, Bgr c);
    void highlight(const QString& series);  // caption follows the series under the cursor
    // The series whose name lies at pos (window coordinates); empty when none.
    QString seriesAt(const QPoint& pos) const;
    // A colour dropped at pos colours the series named there; false when none is.
    bool dropColour(const QPoint& pos, const QColor& c);

  protected:
    void contextMenuEvent(QContextMenuEvent* e) override;
    // A dropped colour (a swatch or a colour dialog's well) colours the series it lands on.
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;

  private:
    void layoutRows();
    void repaintPlot() {
        if (onRepaint) onRepaint();
    }

    db::Database& db_;
    OverlayScene& scene_;
    QString dataTable_;
    QGridLayout* grid_;
};

}  // namespace qx::plot
