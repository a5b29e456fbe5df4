// Plot-window commands that reach the database: cutting a section, removing or keeping
// the visible points, and zooming to typed coordinates.

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>

#include "app/mdimain.h"
#include "app/session.h"
#include "database/engine.h"
#include "selection/workbook.h"
#include "shell/displaysettings.h"
#include "shell/prompter.h"

namespace qx::app {

namespace {

// Writes 17 significant digits in 'g' form, so a double put into the SQL or a dialog box reads
// back as the same value; for example, 0.1 becomes "0.10000000000000001".
QString num(double v) {
    return QString::number(v, 'g', 17);
}

// "Zoom to Exact Coordinates": the upper-left and lower-right corners of the box.
std::optional<std::array<double, 4>> askCoordinates(QWidget* parent, const Range& h,
                                                    const Range& v) {
    // The four boxes start out holding the plot's visible ranges. Cancel or closing the dialog
    // gives nullopt, so the caller leaves the zoom unchanged.
    QDialog d(parent);
    d.setWindowTitle(QStringLiteral("Zoom to Exact Coordinates"));
    auto* form = new QFormLayout(&d);
    auto box = [&](double value) {
        auto* e = new QLineEdit(num(value), &d);
        return e;
    };
    // The boxes are made in the order of the form's rows: the upper-left corner (Left, Top) comes
    // first, then the lower-right corner (Right, Bottom).
    QLineEdit* hMin = box(h.lo);
    QLineEdit* vMax = box(v.hi);
    QLineEdit* hMax = box(h.hi);
    QLineEdit* vMin = box(v.lo);
    form->addRow(QStringLiteral("Left"), hMin);
    form->addRow(QStringLiteral("Top"), vMax);
    form->addRow(QStringLiteral("Right"), hMax);
    form->addRow(QStringLiteral("Bottom"), vMin);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(buttons);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    return std::array<double, 4>{hMin->text().toDouble(), hMax->text().toDouble(),
                                 vMin->text().toDouble(), vMax->text().toDouble()};
}

}  // namespace

// Each handler acts on window_ at the time it runs, not on w, so a menu item works on whichever
// plot window is current when it is clicked.
void Session::wirePlotCommands(plot::frmPlot* w) {
    plot::PlotController& c = w->controller();
    // The ranges are copied into the timer's lambda, so they stay valid after the controller's
    // call returns.
    c.onSection = [this](const Range& h, const Range& v) {
        // The section replaces this window, so it runs once the event that asked has finished.
        QTimer::singleShot(0, this, [this, h, v] { cutSection(h, v); });
    };
    QMenu* m = w->popupMenu();
    m->addSeparator();
    // false removes the points inside the visible area; the next item passes true and keeps only
    // those points.
    QObject::connect(m->addAction(QStringLiteral("Remove Visible Points")), &QAction::triggered,
                     this, [this] { removeVisible(false); });
    QObject::connect(m->addAction(QStringLiteral("Keep only Visible Points")), &QAction::triggered,
                     this, [this] { removeVisible(true); });
    QObject::connect(
        m->addAction(QStringLiteral("Coordinate Zoom")), &QAction::triggered, this, [this] {
            if (!window_) return;
            const plot::VisibleArea a = window_->controller().visibleArea();
            if (const auto z = askCoordinates(window_, a.h, a.v))
                window_->controller().coordinateZoom((*z)[0], (*z)[1], (*z)[2], (*z)[3]);
        });
    QObject::connect(m->addAction(QStringLiteral("Section")), &QAction::triggered, this, [this] {
        if (window_) window_->controller().section();
    });
}

// Nothing happens when either range is empty or no database is open. A false result from closePlot
// also stops the section before any query runs.
void Session::cutSection(const Range& h, const Range& v) {
    if (h.empty() || v.empty() || !site_.isOpen()) return;
    if (!closePlot()) return;
    // SQL BETWEEN is inclusive, so points lying on the box's edges are part of the section. num
    // keeps the bounds exact to the drawn box.
    const QString sql =
        QStringLiteral(
            "select xyz.Unit, xyz.id, xyz.x, xyz.y, xyz.z, xyz.suffix from [XYZ] where  "
            "xyz.x between ") +
        num(h.lo) + QStringLiteral(" and ") + num(h.hi) + QStringLiteral(" and xyz.y between ") +
        num(v.lo) + QStringLiteral(" and ") + num(v.hi);
    runPlot([this, sql](db::Database& db, CurrentPlotState& st) {
        return sel::PlotValuesPlot(db, st, {sql, QStringLiteral("Section"), PlotOrigin::Temporary},
                                   colours());
    });
    // When plotting left no window, the view settings below are not touched.
    if (!window_) return;
    // A box wider in x than in y gives a Front view, otherwise a Side view. For example, h
    // 100..150 (width 50) and v 20..30 (width 10) give Front; equal widths give Side.
    const ViewPlane dir = h.width() > v.width() ? ViewPlane::Front : ViewPlane::Side;
    // The main window, the shared display settings and the controller each get the same plane and
    // Pick action, so that the menus, saved settings and plot agree.
    main_.setViewPlane(dir);
    main_.setMouseAction(MouseAction::Pick);
    displaySettings().viewDirection = dir;
    displaySettings().mouseAction = MouseAction::Pick;
    window_->controller().setAction(plot::MouseAction::Pick);
    window_->controller().setPlane(dir == ViewPlane::Front ? plot::ViewPlane::Front
                                                           : plot::ViewPlane::Side);
}

void Session::removeVisible(bool keepInside) {
    if (!window_ || !site_.isOpen()) return;
    plot::PlotController& c = window_->controller();
    const plot::VisibleArea a = c.visibleArea();
    // An empty area or no subsets numbered in it means there is nothing to remove, and the user is
    // not asked.
    if (a.h.empty() || a.v.empty() || a.subsetNumbers.empty()) return;
    const QString question = keepInside ? QStringLiteral("Remove all objects outside of the area?")
                                        : QStringLiteral("Remove all objects within the area?");
    if (prompter().message(question, Buttons::OKCancel) != Answer::OK) return;

    db::Database& db = *site_.MainDB;
    // A plot counts as a workbook only when its data table name starts with "WBdata_", in any
    // case.
    const bool workbook =
        plot_.WorkbookDataTable.startsWith(QLatin1String("WBdata_"), Qt::CaseInsensitive);
    if (!workbook) {
        // A table plotted directly is the user's own data: the points leave the plot only.
        const int ha = a.hName.compare(QLatin1String("y"), Qt::CaseInsensitive) == 0 ? 1 : 0;
        const int va = a.vName.compare(QLatin1String("z"), Qt::CaseInsensitive) == 0 ? 2 : 1;
        PointSet& ps = plot_.points;
        // Record counters run from 1 to maxRecordCounter inclusive; points already excluded are
        // skipped. containsClosed counts points on the edge as inside.
        for (std::int32_t rc = 1; rc <= ps.maxRecordCounter(); ++rc) {
            if (ps.excluded(rc)) continue;
            const double hv = ps.coord(Axis(ha), rc), vv = ps.coord(Axis(va), rc);
            const bool inside = a.h.containsClosed(hv) && a.v.containsClosed(vv);
            // When removing (keepInside false), the inside points are excluded; when keeping, the
            // outside points are excluded.
            if (inside != keepInside) ps.exclude(rc);
        }
        c.refresh();
        return;
    }
    sel::WorkbookStore store(db, plot_, colours());
    // On failure the database's last error is shown and the plot is left as it was.
    if (!store.removeArea(a.hName, a.vName, a.h, a.v, a.subsetNumbers, keepInside)) {
        prompter().message(db.lastError().description);
        return;
    }
    // The workbook is read again so that plot_ matches the rows now in the database before the
    // plot redraws.
    store.ReadWorkbook();
    if (keepInside)
        c.refresh();
    else
        c.showPlot();
}

}  // namespace qx::app
