/*
 * Shows the refit series held in the shared OverlayScene as a grid of check boxes with pair
 * counts. Every change to plotted state, colour or name goes to scene_.refits along with the
 * database, and then onRepaint lets the plot redraw. Loadrefits must run first: it loads the
 * series for a data table and sets refitsShown, and renaming later reloads through the stored
 * table name. Changes to names or colours rebuild every row through layoutRows, while a single
 * plotted toggle only updates the matching box. Destroying the window turns refitsShown off and
 * clears the highlighted series before a last repaint.
 */
#include "plot/ui/frmrefits.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDropEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QSignalBlocker>

#include "shell/prompter.h"
#include "shell/surface.h"

namespace qx::plot {

frmRefits::frmRefits(db::Database& db, OverlayScene& scene, QWidget* parent)
    : QWidget(parent, Qt::Tool), db_(db), scene_(scene) {
    setObjectName(QStringLiteral("frmRefits"));
    setWindowTitle(QStringLiteral("Refits"));
    setAttribute(Qt::WA_DeleteOnClose);
    setToolTip(QStringLiteral("Right-click for more options"));
    setAcceptDrops(true);
    grid_ = new QGridLayout(this);
}

frmRefits::~frmRefits() {
    scene_.refitsShown = false;
    scene_.highlightedSeries.clear();
    repaintPlot();
}

bool frmRefits::Loadrefits(const QString& dataTable) {
    dataTable_ = dataTable;
    scene_.refits.load(db_, dataTable);
    // refitsShown is true only when at least one series was loaded.
    scene_.refitsShown = !scene_.refits.series().empty();
    layoutRows();
    return scene_.refitsShown;
}

void frmRefits::layoutRows() {
    // Taking item 0 until none is left empties the layout. Deleting each widget also removes its
    // toggled connection.
    while (QLayoutItem* it = grid_->takeAt(0)) {
        delete it->widget();
        delete it;
    }
    const auto& series = scene_.refits.series();
    for (std::size_t k = 0; k < series.size(); ++k) {
        const RefitSeries& s = series[k];
        // Each series takes two cells, a box and a count label, and columns hold five rows.
        // Example: k = 7 gives row 2 and grid column 2, beside series 2 in columns 0 and 1.
        const int row = int(k % 5), col = int(k / 5) * 2;
        QString caption = s.name;
        // caption is a copy, so doubling '&' (to show it literally rather than as a mnemonic)
        // leaves s.name and the "series" property unchanged.
        auto* box = new QCheckBox(caption.replace(QLatin1Char('&'), QStringLiteral("&&")), this);
        box->setProperty("series", s.name);
        box->setChecked(s.plotted);
        box->setStyleSheet(QStringLiteral("color: %1; background-color: %2;")
                               .arg(toQColor(s.colour.value_or(defaultColour)).name(),
                                    toQColor(backColour).name()));
        const QString name = s.name;
        // The name is captured by value because layoutRows may replace the scene's series before
        // the box is destroyed.
        connect(box, &QCheckBox::toggled, this, [this, name](bool on) { setPlotted(name, on); });
        grid_->addWidget(box, row, col);
        grid_->addWidget(new QLabel(QString::number(s.pairs), this), row, col + 1);
    }
}

void frmRefits::setPlotted(const QString& series, bool on) {
    scene_.refits.setPlotted(db_, series, on);
    // Also called from outside the window (the legend): its box follows.
    for (QCheckBox* box : findChildren<QCheckBox*>())
        if (box->property("series").toString() == series && box->isChecked() != on) {
            // Blocking signals keeps this setChecked from firing toggled and calling setPlotted a
            // second time.
            const QSignalBlocker quiet(box);
            box->setChecked(on);
        }
    repaintPlot();
}

void frmRefits::renameSeries(const QString& from, const QString& to) {
    // A refused rename changes nothing. Otherwise the series are reloaded so box captions and
    // properties carry the new name.
    if (!scene_.refits.rename(db_, from, to)) return;
    Loadrefits(dataTable_);
    repaintPlot();
}

void frmRefits::plotAll(bool on) {
    // The loop walks a copy, so it does not depend on the scene's vector staying unchanged while
    // setPlotted runs.
    for (const RefitSeries& s : std::vector<RefitSeries>(scene_.refits.series()))
        scene_.refits.setPlotted(db_, s.name, on);
    layoutRows();
    repaintPlot();
}

void frmRefits::colourUnique() {
    scene_.refits.colourUnique(db_);
    layoutRows();
    repaintPlot();
}

void frmRefits::colourDefault() {
    scene_.refits.colourDefault(db_, defaultColour);
    layoutRows();
    repaintPlot();
}

void frmRefits::setSeriesColour(const QString& series, Bgr c) {
    scene_.refits.setColour(db_, series, c);
    layoutRows();
    repaintPlot();
}

void frmRefits::highlight(const QString& series) {
    // Only the caption changes; an empty series restores "Refits".
    setWindowTitle(series.isEmpty() ? QStringLiteral("Refits") : series);
}

QString frmRefits::seriesAt(const QPoint& pos) const {
    // A pair-count label is not a QCheckBox, so a position over it gives an empty name.
    auto* box = qobject_cast<QCheckBox*>(childAt(pos));
    return box ? box->property("series").toString() : QString();
}

void frmRefits::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasColor()) e->acceptProposedAction();
}

void frmRefits::dragMoveEvent(QDragMoveEvent* e) {
    // A drag is accepted only over a series box, so the cursor shows where a drop would land.
    if (e->mimeData()->hasColor() && !seriesAt(e->position().toPoint()).isEmpty())
        e->acceptProposedAction();
    else
        e->ignore();
}

bool frmRefits::dropColour(const QPoint& pos, const QColor& c) {
    const QString series = seriesAt(pos);
    // An invalid colour, as from mime data without a usable colour, is refused.
    if (series.isEmpty() || !c.isValid()) return false;
    setSeriesColour(series, fromQColor(c));
    return true;
}

void frmRefits::dropEvent(QDropEvent* e) {
    if (dropColour(e->position().toPoint(), qvariant_cast<QColor>(e->mimeData()->colorData())))
        e->acceptProposedAction();
}

void frmRefits::contextMenuEvent(QContextMenuEvent* e) {
    const QString series = seriesAt(e->pos());
    QMenu menu(this);
    // "Rename" appears only when the right-click lands on a series box; the other actions are
    // always offered.
    if (!series.isEmpty())
        menu.addAction(QStringLiteral("Rename"), this, [this, series] {
            const auto to = prompter().input(QStringLiteral("New name for ") + series,
                                             QStringLiteral("Rename"), series);
            // A cancelled prompt gives no value and renames nothing.
            if (to) renameSeries(series, *to);
        });
    menu.addAction(QStringLiteral("Plot All"), this, [this] { plotAll(true); });
    menu.addAction(QStringLiteral("Clear All"), this, [this] { plotAll(false); });
    menu.addAction(QStringLiteral("Color Unique"), this, [this] { colourUnique(); });
    menu.addAction(QStringLiteral("Color Default"), this, [this] { colourDefault(); });
    menu.exec(e->globalPos());
}

}  // namespace qx::plot
