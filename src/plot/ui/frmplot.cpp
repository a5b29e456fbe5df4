/*
 * The widget that hosts a PlotController: paint, resize, mouse, wheel and key events go to the
 * controller, and its callbacks come back as repaints, signals, window titles, resizes and popup
 * menus. open() places the widget in an MDI area, restoring only a saved position, and makes it
 * state.CurrentPlot. buildMenu makes two popup menus: PFs, whose actions call the controller, and
 * Labels, whose one action removes the label the controller named when it asked for that menu.
 */
#include "plot/ui/frmplot.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include "shell/formposition.h"
#include "shell/twips.h"
#include "shell/ui/formwindow.h"

namespace qx::plot {

frmPlot::frmPlot(CurrentPlotState& state, QWidget* parent)
    : QWidget(parent), state_(state), controller_(state) {
    setObjectName(QStringLiteral("frmPlot"));
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The controller paints the whole area, so Qt skips clearing the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(50, 50);
    QFont f(QStringLiteral("Small Fonts"), 6);
    f.setBold(true);
    setFont(f);
    controller_.onUpdate = [this] { update(); };
    controller_.onStatus = [this](int panel, const QString& t) { Q_EMIT statusText(panel, t); };
    controller_.onDisplayed = [this](const PickedObject& p) { Q_EMIT pickedChanged(p); };
    controller_.onCaption = [this](const QString& c) {
        setWindowTitle(c);
        // The MDI frame shows the sub-window's own title, so both are set.
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) sub->setWindowTitle(c);
    };
    controller_.onResizeRequest = [this](QSize client) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget()))
            sub->resize(sub->size() - size() + client);
        else
            resize(client);
    };
    controller_.onPopupMenu = [this](QPointF pos) {
        if (pfs_) pfs_->popup(mapToGlobal(pos.toPoint()));
    };
    buildMenu();
}

frmPlot::~frmPlot() = default;

frmPlot* frmPlot::open(QMdiArea* area, CurrentPlotState& state) {
    auto* w = new frmPlot(state);
    QMdiSubWindow* sub =
        area->addSubWindow(w, Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                  Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // Closing the sub-window destroys it and the plot inside it.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Only the place: the size follows the data when the plot is first drawn.
    if (formPositions().hasPlace(w->objectName())) {
        const double dx = sub->logicalDpiX(), dy = sub->logicalDpiY();
        const QSize room = area->viewport()->size();
        // The saved place is given with the viewport size in twips and converted back to pixels at
        // the sub-window's dpi.
        const FormRestore r = formPositions().restore(
            w->objectName(), pixelsToTwips(room.width(), dx), pixelsToTwips(room.height(), dy));
        sub->move(twipsToPixels(r.left, dx), twipsToPixels(r.top, dy));
    }
    state.CurrentPlot = w;
    // The viewport height less 40, at least 100: a 500-pixel viewport gives 460, a 120-pixel one
    // 100.
    w->controller_.maxWindowHeight = std::max(100, area->viewport()->height() - 40);
    return w;
}

void frmPlot::buildMenu() {
    pfs_ = new QMenu(QStringLiteral("PFs"), this);
    PlotController& c = controller_;
    auto add = [this](QMenu* m, const char* text, std::function<void()> f) {
        QAction* a = m->addAction(QString::fromLatin1(text));
        connect(a, &QAction::triggered, this, [f] { f(); });
        return a;
    };
    // The controller is a member of this window, which also owns the menu, so the captured
    // reference lives as long as the action.
    add(pfs_, "Refresh Screen", [&c] { c.refresh(); });
    QAction* freeze = add(pfs_, "Freeze AutoID", [&c] { c.toggleAutoId(); });
    freeze->setCheckable(false);
    add(pfs_, "Remove Highlighted Points", [&c] { c.removeHighlighted(); });
    add(pfs_, "Keep Only Highlighted Points", [&c] { c.keepOnlyHighlighted(); });
    add(pfs_, "Clear Highlighting", [&c] { c.clearHighlighting(); });
    pfs_->addSeparator();
    add(pfs_, "Zoom Original", [&c] { c.zoomOriginal(); });
    add(pfs_, "Previous Zoom", [&c] { c.previousZoom(); });
    add(pfs_, "Zoom to Fit Points", [&c] { c.zoomToFit(); });
    add(pfs_, "Zoom to Fit All", [&c] { c.zoomToFitAll(); });
    QMenu* out = pfs_->addMenu(QStringLiteral("Zoom Out"));
    for (int t : {2, 4, 8, 16})
        add(out, QStringLiteral("%1 X").arg(t).toLatin1().constData(), [&c, t] { c.zoomOut(t); });
    pfs_->addSeparator();
    QMenu* notes = pfs_->addMenu(QStringLiteral("Title and Labels"));
    notes->setObjectName(QStringLiteral("TitleAndLabels"));
    add(notes, "Add Title", [&c] { c.addTitle(); });
    add(notes, "Remove Title", [&c] { c.removeTitle(); });
    add(notes, "Label Current Point", [&c] {
        c.labelCurrentPoint();
    })->setShortcut(QKeySequence(Qt::Key_F1));  // shown; the window takes the key
    add(notes, "Label All Points", [&c] { c.labelAllPoints(); });
    add(notes, "Remove All Labels", [&c] { c.removeAllLabels(); });
    add(notes, "Load Title and Labels", [&c] { c.loadTitleAndLabels(); });
    add(notes, "Save Title and Labels", [&c] { c.saveTitleAndLabels(); });

    labels_ = new QMenu(QStringLiteral("Labels"), this);
    QAction* remove = labels_->addAction(QStringLiteral("Remove Label"));
    connect(remove, &QAction::triggered, this, [this] {
        if (labelMenuIndex_ >= 0) controller_.removeLabel(labelMenuIndex_);
        // Reset after use so a later menu cannot act on a stale index.
        labelMenuIndex_ = -1;
    });
    controller_.onLabelMenu = [this](int index, QPointF pos) {
        labelMenuIndex_ = index;
        labels_->popup(mapToGlobal(pos.toPoint()));
    };
}

void frmPlot::paintEvent(QPaintEvent*) {
    // Moved to a screen of another resolution: draw the points again at its resolution.
    if (devicePixelRatioF() != controller_.devicePixelRatio) {
        controller_.devicePixelRatio = devicePixelRatioF();
        controller_.refresh();
    }
    QPainter p(this);
    controller_.paint(p);
}

void frmPlot::hideEvent(QHideEvent*) {
    // The position is recorded only when the plot sits in an MDI sub-window.
    if (qobject_cast<QMdiSubWindow*>(parentWidget())) FormPosition(this, 1);
}

void frmPlot::resizeEvent(QResizeEvent*) {
    // The ratio is set before the size so the controller lays out at the current screen's
    // resolution.
    controller_.devicePixelRatio = devicePixelRatioF();
    controller_.setClientSize(size());
}

void frmPlot::mousePressEvent(QMouseEvent* e) {
    // Clicking gives the plot the keyboard, so its key commands work after a click.
    setFocus();
    controller_.mousePress(e->position(), e->button());
}

void frmPlot::mouseMoveEvent(QMouseEvent* e) {
    // While panning the cursor stays a closed hand; otherwise it follows the controller's current
    // mouse action on each move.
    if (controller_.panning()) {
        setCursor(Qt::ClosedHandCursor);
        controller_.mouseMove(e->position(), e->buttons());
        return;
    }
    switch (controller_.action()) {
        case MouseAction::Pan:
            setCursor(Qt::OpenHandCursor);
            break;
        case MouseAction::Zoom:
            setCursor(Qt::CrossCursor);
            break;
        default:
            setCursor(Qt::ArrowCursor);
    }
    controller_.mouseMove(e->position(), e->buttons());
}

void frmPlot::wheelEvent(QWheelEvent* e) {
    controller_.wheelZoom(e->position(), e->angleDelta().y());
    // Accepted so the wheel does not also reach the parent.
    e->accept();
}

void frmPlot::mouseReleaseEvent(QMouseEvent* e) {
    controller_.mouseRelease(e->position(), e->button());
}

void frmPlot::keyPressEvent(QKeyEvent* e) {
    // Keys the controller does not take go to the base handler, which passes them on to the
    // parent.
    if (!controller_.keyPress(e->key(), e->modifiers())) QWidget::keyPressEvent(e);
}

void frmPlot::keyReleaseEvent(QKeyEvent* e) {
    if (!controller_.keyRelease(e->key())) QWidget::keyReleaseEvent(e);
}

}  // namespace qx::plot
