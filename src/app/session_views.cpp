// The plot's further views as the main window offers them: View > "Section Along Line",
// "Depth Slice", "3-D View", "Reset 3-D View" and "Perspective".

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>

#include "app/mdimain.h"
#include "app/session.h"
#include "plot/ui/frmslice.h"
#include "shell/displaysettings.h"
#include "shell/prompter.h"

namespace qx::app {

namespace {

// Used when the controller's section line has no positive width yet.
constexpr double kDefaultBandWidth = 1.0;  // metres

}  // namespace

// Returns true, after showing the reason, only when a window exists and its controller gives a
// refusal text; an empty text means the view is allowed.
bool Session::refuseProjectedView() {
    if (!window_) return false;
    const QString why = window_->controller().axesAsColumnsRefusal();
    if (why.isEmpty()) return false;
    prompter().message(why);
    return true;
}

// Does nothing when there is no View menu. The object names let onViewChanged find the Perspective
// item by findChild.
void Session::wireViews() {
    QMenu* view = main_.menu(QStringLiteral("View"));
    if (!view) return;
    view->addSeparator();
    // Shows the "Must load" message and returns null when no plot is open; otherwise returns the
    // current window's controller.
    auto needPlot = [this]() -> plot::PlotController* {
        if (!window_) {
            prompter().message(QStringLiteral("Must load Plotfile first."));
            return nullptr;
        }
        return &window_->controller();
    };
    QAction* section = view->addAction(QStringLiteral("Section Along Line"));
    section->setObjectName(QStringLiteral("ViewSectionAlongLine"));
    connect(section, &QAction::triggered, this, [this, needPlot] {
        plot::PlotController* c = needPlot();
        if (!c) return;
        // The line is dragged in plan, so a projected view or any other plane is switched to Plan
        // first. Status panel 2 then tells the user what to do.
        if (c->projected() || c->view().plane != plot::ViewPlane::Plan) {
            main_.setViewPlane(ViewPlane::Plan);
            c->setPlane(plot::ViewPlane::Plan);
        }
        c->beginSectionLine();
        main_.setPanel(2, QStringLiteral("Drag the section's line in the plan"));
    });
    QAction* slice = view->addAction(QStringLiteral("Depth Slice"));
    slice->setObjectName(QStringLiteral("ViewDepthSlice"));
    connect(slice, &QAction::triggered, this, [this, needPlot] {
        if (!needPlot()) return;
        // Only one slice window is open at a time. When it is destroyed, an empty Range clears the
        // plot's slice.
        if (slice_) {
            slice_->show();
            slice_->raise();
            return;
        }
        auto* w = new plot::frmSlice(*window_);
        QMdiSubWindow* sub = main_.mdiArea()->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        w->setAttribute(Qt::WA_DeleteOnClose);
        connect(w, &QObject::destroyed, this, [this] {
            if (window_) window_->controller().setSlice(Range());
        });
        slice_ = sub;
        sub->show();
    });
    QAction* orbit = view->addAction(QStringLiteral("3-D View"));
    orbit->setObjectName(QStringLiteral("View3D"));
    // Keeps the current angles if the plot is already in orbit view; otherwise it starts from {30,
    // 25, false}, with perspective off.
    connect(orbit, &QAction::triggered, this, [needPlot] {
        if (plot::PlotController* c = needPlot())
            c->setOrbit(c->viewKind() == plot::ViewKind::Orbit ? c->orbit()
                                                               : plot::OrbitAngles{30, 25, false});
    });
    QAction* reset = view->addAction(QStringLiteral("Reset 3-D View"));
    reset->setObjectName(QStringLiteral("View3DReset"));
    connect(reset, &QAction::triggered, this, [needPlot] {
        if (plot::PlotController* c = needPlot()) c->resetOrbit();
    });
    QAction* perspective = view->addAction(QStringLiteral("Perspective"));
    perspective->setObjectName(QStringLiteral("View3DPerspective"));
    perspective->setCheckable(true);
    // The angles are chosen as for 3-D View, with perspective set to the checked state. The check
    // is then read back from the controller, so it shows what the controller accepted.
    connect(perspective, &QAction::triggered, this, [needPlot, perspective](bool on) {
        plot::PlotController* c = needPlot();
        if (!c) return;
        plot::OrbitAngles a =
            c->viewKind() == plot::ViewKind::Orbit ? c->orbit() : plot::OrbitAngles{30, 25, false};
        a.perspective = on;
        c->setOrbit(a);
        perspective->setChecked(c->orbit().perspective);
    });
}

void Session::wirePlotWindowViews(plot::frmPlot* w) {
    plot::PlotController& c = w->controller();
    c.onSectionLine = [this](const plot::SectionLine& drawn) {
        if (!window_) return;
        plot::PlotController& ctl = window_->controller();
        // The prompt offers the last band width, or 1 m when none is set.
        const double last =
            ctl.sectionLine().width > 0 ? ctl.sectionLine().width : kDefaultBandWidth;
        const auto text =
            prompter().input(QStringLiteral("Width of the band (m)"),
                             QStringLiteral("Section Along Line"), QString::number(last));
        // Cancel gives no text, and the drawn line is dropped.
        if (!text) return;
        bool ok = false;
        // A width that does not parse sets ok to false. Either that or an invalid line is refused
        // with a message, and the section is not changed.
        const double width = text->trimmed().toDouble(&ok);
        plot::SectionLine line = drawn;
        line.width = width;
        if (!ok || !line.valid()) {
            prompter().message(QStringLiteral("The width must be a positive number of metres."));
            return;
        }
        ctl.setSection(line);
    };
    // Keeps an open slice window in step with the plot. The Perspective check is on only in orbit
    // view with perspective set.
    c.onViewChanged = [this] {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(slice_.data()))
            if (auto* s = qobject_cast<plot::frmSlice*>(sub->widget())) s->syncFromPlot();
        if (!window_) return;
        if (QAction* p = main_.findChild<QAction*>(QStringLiteral("View3DPerspective")))
            p->setChecked(window_->controller().viewKind() == plot::ViewKind::Orbit &&
                          window_->controller().orbit().perspective);
    };
}

}  // namespace qx::app
