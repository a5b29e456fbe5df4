/*
 * Drives one plot view: it turns zoom, pan, orbit, section and plane commands into ranges, renders
 * the points into a cached image, and answers mouse, wheel and key input on that image. View
 * commands set view_.requested (or the zoom ranges) and call plotAll, which fits the ranges to the
 * client at equal units per pixel and hands over to renderCache; renderCache draws image_,
 * invalidates the pick index and fills the status panels, and paint only copies image_ and adds
 * the band, the mark and refit lines on top. Picking rebuilds index_ lazily and records the hit in
 * picked_, which displayID marks or recolours. Highlighting, removal and selection edit colours
 * and exclusions in the shared state_.points, then re-render.
 */
#include "plot/controller.h"

#include <QPaintEngine>
#include <QPainterPathStroker>
#include <cmath>
#include <limits>

#include "shell/prompter.h"
#include "shell/surface.h"

namespace qx::plot {

// Binds the controller to the caller's plot state; every later method reads and writes points,
// subsets, extents and the workbook name through state_.
PlotController::PlotController(CurrentPlotState& state) : state_(state) {}

// Axes caption, the workbook name in parentheses, then "  Slice" and the slice text only while a
// slice is set.
QString PlotController::standardCaption() const {
    return QString::fromLatin1(axes().caption) + QStringLiteral(" (") + state_.WorkbookName +
           QStringLiteral(")") +
           (slice_.empty() ? QString() : QStringLiteral("  Slice") + sliceText());
}

// Sensitivity is a percentage of the view: unset, zero, negative or NaN becomes 2 (0.02), anything
// in (0, 1) becomes 10 (0.1), and e.g. 5 gives 0.05. Both point picking and refit hovering use
// this tolerance.
double PlotController::tolerance() const {
    double s = options.sensitivity;
    if (!(s > 0)) s = 2;  // unset: the default
    if (s < 1) s = 10;
    return s / 100.0;
}

// ---------------------------------------------------------------- view transitions

void PlotController::plotAll(Replot how, bool sizeToData) {
    // Zooming copies zoomH/zoomV into the world box and into requested, keeping the depth the
    // world box already had; ChangingScale derives requested from the world box and resets zoom
    // and last ranges to it; Refresh keeps requested as it is.
    const AxisMap m = axes();
    Box3& world = viewWorld();
    // A zoom is fitted like any box, so the pinned full-width section layout no longer applies.
    if (how == Replot::Zooming) pinHorizontal_ = false;
    // The mark is dropped before rendering because its object may move or leave the view; if there
    // was one, reDisplay at the end marks the picked object again.
    const bool wasMarked = marked_ != 0;
    marked_ = 0;
    if (how == Replot::Zooming) {
        view_.requested.h = view_.zoomH;
        view_.requested.v = view_.zoomV;
        world[m.h] = view_.zoomH;
        world[m.v] = view_.zoomV;
        view_.requested.d = world[m.d];
    } else if (how == Replot::ChangingScale) {
        view_.requested = toView(world, m);
        view_.lastH = view_.zoomH = view_.requested.h;
        view_.lastV = view_.zoomV = view_.requested.v;
    }
    const double w = view_.requested.h.width(), h = view_.requested.v.width();
    // Zero, negative, infinite or NaN widths skip fitting, so view_.screen and view_.fitted keep
    // their earlier values and renderCache returns early if nothing was ever fitted.
    if (w > 0 && h > 0 && std::isfinite(w) && std::isfinite(h)) {
        if (sizeToData && maxWindowHeight > 0) {
            const SizedWindow s =
                sizeWindowToData(view_.requested.h, view_.requested.v, maxWindowHeight);
            view_.requested.h = s.h;
            view_.requested.v = s.v;
            // onResizeRequest is called only when sizing to the data produced a valid client size
            // that differs from the current one.
            if (s.client.isValid() && s.client != vp_.client) {
                vp_.client = s.client;
                if (onResizeRequest) onResizeRequest(s.client);
            }
        }
        if (const auto e = fitEqualUnits(view_.requested.h, view_.requested.v, vp_.client)) {
            view_.screen = *e;
            view_.fitted = true;
            // Worked example: a requested width of 100 on an 800 x 400 client gives half = 100 *
            // 400 / 800 / 2 = 25, so the screen spans the vertical centre ±25: 0.125 units per
            // pixel on both axes.
            if (pinHorizontal_) {
                // The whole section: its line runs exactly from the left edge to the right.
                const double half =
                    view_.requested.h.width() * vp_.client.height() / vp_.client.width() / 2;
                view_.screen = {view_.requested.h.lo, view_.requested.h.hi,
                                view_.requested.v.centre() - half,
                                view_.requested.v.centre() + half};
            }
        }
    }
    // The clip box, depth range included, follows the requested ranges; renderCache widens it
    // again for an orbit view.
    view_.clip = view_.requested;
    renderCache();
    caption(standardCaption());
    if (wasMarked) reDisplay();
}

// Copies the fitted screen edges into the viewport, renders points and overlays into image_, then
// reports counts; nothing is drawn until a fit exists and the client has a size.
void PlotController::renderCache() {
    vp_.e = view_.screen;
    vp_.inset = edgeMargin ? edgeInset(options.pointSize) : 0;
    // On an early return image_, the index and the status panels are left as they were.
    if (!view_.fitted || vp_.client.isEmpty()) return;
    if (projected()) rebuildProjection(false);
    if (kind_ == ViewKind::Orbit) {
        // Turning the view moves every point across the picture: the clip box follows the
        // screen, and every depth stays.
        view_.clip = {Range(view_.screen.left, view_.screen.right),
                      Range(std::min(view_.screen.bottom, view_.screen.top),
                            std::max(view_.screen.bottom, view_.screen.top)),
                      Range(-std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::infinity())};
    }
    // The points at the screen's resolution; the painter below works in client pixels.
    image_.setDevicePixelRatio(1);
    const RenderRequest rq = imageRequest();
    counters_ = render(image_, state_.points, state_.subsets, rq);
    paintUnderlay(image_, rq.viewport);
    // Tagging the image with the device pixel ratio (1 when unset or not positive) lets the
    // overlay painter and paint treat it in client pixels rather than raw device pixels.
    image_.setDevicePixelRatio(devicePixelRatio > 0 ? devicePixelRatio : 1);
    // The section line is drawn on the plan only for an unprojected plan view while a section has
    // been drawn and the option is on.
    const bool lineOnPlan =
        !projected() && view_.plane == ViewPlane::Plan && sectionUsed_ && showSectionOnPlan;
    if ((overlays_ && !overlays_->empty()) || lineOnPlan) {
        QPainter p(&image_);
        paintOverlays(p, false);
    }
    // Screen positions have changed, so the pick index is stale; pickAt rebuilds it on the next
    // pick.
    index_.invalidate();
    status(3, QStringLiteral("Records ") + QString::number(state_.points.recordsLoaded));
    status(4, QStringLiteral("Objects: ") + QString::number(counters_.objectsDrawn));
    status(5, QStringLiteral("On Screen: ") + QString::number(counters_.pointsOnScreen));
    // The fraction is clamped before display: 0.25 shows "25%", and values outside 0..1 show as 0%
    // or 100%.
    const double pct = std::clamp(options.samplingFraction, 0.0, 1.0) * 100;
    status(6, QStringLiteral("Sampling: ") + QString::number(pct, 'g', 3) + QStringLiteral("%") +
                  (slice_.empty() ? QString() : QStringLiteral("  Slice") + sliceText()));
    update();
    if (onRendered) onRendered();
}

// Stores a new client size and re-renders; an empty size (minimised) is ignored, and an unchanged
// size with an existing image causes no work.
void PlotController::setClientSize(QSize client) {
    if (client.isEmpty()) return;  // minimised
    if (client == vp_.client && !image_.isNull()) return;
    const QSize old = vp_.client;
    vp_.client = client;
    // Without a fit or a plot only the size is stored, so the next fit uses it.
    if (!view_.fitted || !hasPlot()) return;
    if (view_.resize == ResizeMode::ScaleToFit) {
        if (const auto e = fitEqualUnits(view_.requested.h, view_.requested.v, client))
            view_.screen = *e;
    } else {
        // Keep the world size of a pixel: the window shows more or less at right and bottom.
        const double ux = (view_.screen.right - view_.screen.left) / old.width();
        const double uy = (view_.screen.top - view_.screen.bottom) / old.height();
        view_.screen.right = view_.screen.left + client.width() * ux;
        view_.screen.bottom = view_.screen.top - client.height() * uy;
        const AxisMap m = axes();
        viewWorld()[m.h].hi = view_.screen.right;
        viewWorld()[m.v].lo = view_.screen.bottom;
        view_.clip.h.hi = view_.screen.right;
        view_.clip.v.lo = view_.screen.bottom;
    }
    renderCache();
}

// fitPending makes setPlane recompute the data extents, fit the view to them and size the window
// to the data.
void PlotController::showPlot() {
    view_.fitPending = true;
    setPlane(view_.plane);
}

// Every plane change returns to a plain plane view, ends line, drag and orbit tools, drops the pin
// and the projection, and tells onViewChanged if a projection was left.
void PlotController::setPlane(ViewPlane p) {
    const bool wasProjected = projected();
    view_.plane = p;
    kind_ = ViewKind::Plane;
    lineTool_ = drawingLine_ = orbiting_ = false;
    pinHorizontal_ = false;
    projection_.clear();
    if (wasProjected && onViewChanged) onViewChanged();
    if (!hasPlot()) return;
    bool sizeToData = false;
    if (view_.fitPending) {
        state_.recomputeDataExtents();
        state_.view = state_.fitExtents();
        view_.fitPending = false;
        sizeToData = true;
    }
    plotAll(Replot::ChangingScale, sizeToData);
}

void PlotController::setAction(MouseAction a) {
    // Section is refused on axes that do not allow it; the previous action stays.
    if (a == MouseAction::Section && !axes().sectionAllowed) return;
    action_ = a;
}

void PlotController::refresh() {
    plotAll(Replot::Refresh);
}

// Fits the view to the plotted data only; zoomToFitAll also takes in visible datums, units and
// overlay rows. Projected views use their own fit.
void PlotController::zoomToFit() {
    if (projected()) return fitProjected();
    state_.recomputeDataExtents();
    state_.view = state_.fitExtents();
    view_.requested = toView(state_.view, axes());
    plotAll(Replot::ChangingScale, true);
}

void PlotController::zoomToFitAll() {
    if (projected()) return fitProjected();
    state_.recomputeDataExtents();
    Box3 b = state_.data;
    if (overlays_) {
        const OverlayScene& s = *overlays_;
        auto add = [&b](double x, double y, std::optional<double> z) {
            b[Axis::X].include(x);
            b[Axis::Y].include(y);
            if (z) b[Axis::Z].include(*z);
        };
        if (s.datumsOn)
            for (const DatumMark& d : s.datums) add(d.x, d.y, d.z);
        if (s.unitsOn)
            for (const UnitShape& u : s.units) {
                if (u.circle) {
                    add(u.cx - u.radius, u.cy - u.radius, std::nullopt);
                    add(u.cx + u.radius, u.cy + u.radius, std::nullopt);
                } else {
                    add(u.minX, u.minY, std::nullopt);
                    add(u.maxX, u.maxY, std::nullopt);
                }
            }
        // Only overlay rows with a non-negative suffix enlarge the box.
        for (const OverlayTable& t : s.tables)
            if (t.on)
                for (const OverlayRow& r : t.rows)
                    if (r.suffix >= 0) add(r.x, r.y, r.z);
    }
    // A zero-width axis, such as one datum alone, is given width 1 so fitting has a positive
    // range; a box that is still empty leaves the view unchanged.
    for (auto& r : b.r) r = r.widenedIfZero(1.0);
    if (b.empty()) return;
    state_.view = b;
    view_.requested = toView(state_.view, axes());
    plotAll(Replot::ChangingScale, true);
}

// The lastH/lastV pair is not updated here, so Previous Zoom still returns to the range saved
// before the last band or wheel zoom.
void PlotController::zoomOriginal() {
    const AxisMap m = axes();
    const Box3 data = dataWorld();
    view_.zoomH = data[m.h];
    view_.zoomV = data[m.v];
    viewWorld() = data;
    plotAll(Replot::Zooming);
}

void PlotController::zoomIn() {
    // Applies zoomH/zoomV as the caller left them (band, coordinate entry or wheel).
    plotAll(Replot::Zooming);
}

void PlotController::previousZoom() {
    // The last ranges are copied, not swapped, so repeating Previous Zoom stays on the same view.
    view_.zoomH = view_.lastH;
    view_.zoomV = view_.lastV;
    plotAll(Replot::Zooming);
}

void PlotController::zoomOut(int times) {
    Box3& world = viewWorld();
    // Every axis of the world box, depth included, is widened by zoomOutRange the given number of
    // times.
    for (auto& r : world.r) r = zoomOutRange(r, times);
    const AxisMap m = axes();
    view_.zoomH = world[m.h];
    view_.zoomV = world[m.v];
    plotAll(Replot::Zooming);
}

void PlotController::clickZoom(double x, double y, bool in) {
    const AxisMap m = axes();
    const auto box = clickZoomBox(x, y, viewWorld()[m.h], in, view_.screen);
    view_.zoomH = box.first;
    view_.zoomV = box.second;
    // Depth is reset to the full data range so points at every depth show after a click zoom.
    viewWorld()[m.d] = projected() ? dataWorld()[m.d] : state_.data[m.d];
    plotAll(Replot::Zooming);
}

bool PlotController::coordinateZoom(double hMin, double hMax, double vMin, double vMax) {
    // An invalid range shows a message and leaves the view and the saved ranges unchanged.
    const auto z = narrowCoordinateZoom(hMin, hMax, vMin, vMax);
    if (!z) {
        prompter().message(QStringLiteral("Invalid range!"));
        return false;
    }
    view_.lastH = view_.zoomH;
    view_.lastV = view_.zoomV;
    view_.zoomH = z->first;
    view_.zoomV = z->second;
    zoomIn();
    return true;
}

void PlotController::section() {
    if (!axes().sectionAllowed) return;
    // Hands the band's ranges to onSection, then the mouse goes back to picking.
    if (onSection) onSection(view_.zoomH, view_.zoomV);
    action_ = MouseAction::Pick;
}

// ---------------------------------------------------------------- mouse and keys

void PlotController::mousePress(QPointF pos, Qt::MouseButton button) {
    // Middle-button panning works in every action but never starts while another drag, band or
    // measurement is in progress.
    if (button == Qt::MiddleButton) {
        // Middle-button drag pans in every mouse action.
        if (draggingAnnotation() || zooming_ || measuring_ || panning_) return;
        panning_ = true;
        panStart_ = pos;
        panOffset_ = QPointF();
        return;
    }
    // Annotations take the press first; when one is grabbed nothing else starts.
    if (pressAnnotation(pos, button)) return;
    const QPointF w = toWorld(pos);
    currentX_ = w.x();
    currentY_ = w.y();
    // In the Zoom action a press zooms at once: left button zooms in, any other button zooms out.
    if (action_ == MouseAction::Zoom) {
        if (hasPlot() && view_.fitted) clickZoom(w.x(), w.y(), button == Qt::LeftButton);
        return;
    }
    // Bands, measuring, orbiting, line drawing and left-button panning all start with the left
    // button only.
    if (button != Qt::LeftButton) return;
    eraseMark();
    zooming_ = measuring_ = bandMoved_ = false;
    if (kind_ == ViewKind::Orbit && action_ == MouseAction::Pick) {
        // A drag turns the 3-D view; a click picks.
        orbiting_ = true;
        orbitMoved_ = false;
        orbitStart_ = pos;
        orbitFrom_ = orbit_;
        return;
    }
    // The section line tool works only on an unprojected plan.
    if (lineTool_ && !projected() && view_.plane == ViewPlane::Plan) {
        measuring_ = drawingLine_ = true;
        dragStart_ = dragEnd_ = pos;
        update();
        return;
    }
    if (action_ == MouseAction::Pan) {
        panning_ = true;
        panStart_ = pos;
        panOffset_ = QPointF();
        return;
    }
    // Highlight, Section and Zoom-like actions all start a band here; the release decides what the
    // band does.
    if (action_ == MouseAction::Measure)
        measuring_ = true;
    else
        zooming_ = true;
    dragStart_ = dragEnd_ = pos;
    update();
}

void PlotController::mouseMove(QPointF pos, Qt::MouseButtons buttons) {
    // Order of precedence: annotation drag, middle pan, orbit drag, then band, measure or pan;
    // hovering runs only when no button is held.
    if (draggingAnnotation()) {
        drag_.at = pos;
        update();
        return;
    }
    if (panning_ && (buttons & Qt::MiddleButton)) {
        panOffset_ = pos - panStart_;
        update();
        return;
    }
    if (orbiting_ && (buttons & Qt::LeftButton)) {
        orbitTo(pos);
        return;
    }
    // Repeated events at the same position are skipped, so status text is not rebuilt needlessly.
    if (action_ == MouseAction::Zoom || pos == lastPos_) return;
    lastPos_ = pos;
    const QPointF w = toWorld(pos);
    currentX_ = w.x();
    currentY_ = w.y();
    if (buttons & Qt::LeftButton) {
        if (zooming_) {
            bandMoved_ = true;
            dragEnd_ = pos;
            update();
        } else if (measuring_) {
            dragEnd_ = pos;
            const QPointF s = toWorld(dragStart_);
            status(2, measureText(s.x(), s.y(), w.x(), w.y()));
            update();
        } else if (panning_) {
            panOffset_ = pos - panStart_;
            update();
        }
        return;
    }
    // Rounded to three decimals before use: 12.34567 becomes 12.346 for both the auto-identify
    // pick and the read-out.
    const double x = std::round(w.x() * 1000) / 1000, y = std::round(w.y() * 1000) / 1000;
    if (autoId && hasPlot()) pickAt(x, y);
    // When a datum is under the cursor its name and position already fill the status panels.
    if (hoverOverlays(pos, w.x(), w.y())) return;
    const AxisMap m = axes();
    status(2, QString::fromLatin1(m.hName) + QStringLiteral(":") + QString::number(x, 'f', 3) +
                  QStringLiteral("   ") + QString::fromLatin1(m.vName) + QStringLiteral(":") +
                  QString::number(y, 'f', 3));
    // The unit under the cursor is looked up only on an unprojected plan.
    if (view_.plane == ViewPlane::Plan && !projected()) {
        const QString unit = source_ ? source_->unitAt(x, y) : QString();
        status(1, unit.isEmpty() ? QString() : QStringLiteral("Unit:  ") + unit);
    }
}

void PlotController::mouseRelease(QPointF pos, Qt::MouseButton button) {
    if (draggingAnnotation()) {
        if (button == Qt::LeftButton) dropAnnotation(pos);
        return;
    }
    if (panning_ && button == Qt::MiddleButton) {
        finishPan(pos);
        return;
    }
    // An orbit press released without motion counts as a click and picks.
    if (orbiting_ && button == Qt::LeftButton) {
        orbiting_ = false;
        if (!orbitMoved_ && hasPlot()) {
            const QPointF w = toWorld(pos);
            pickAt(w.x(), w.y());
        }
        return;
    }
    if (action_ == MouseAction::Zoom) return;
    const QPointF w = toWorld(pos);
    currentX_ = w.x();
    currentY_ = w.y();
    // Ends a left-button pan started by the Pan action.
    if (panning_) {
        finishPan(pos);
        return;
    }
    if (button == Qt::RightButton) {
        if (onPopupMenu) onPopupMenu(pos);
        return;
    }
    if (button != Qt::LeftButton) return;
    // Ends a measurement; a drawn section line is reported only when its length is positive.
    if (measuring_) {
        measuring_ = false;
        update();
        if (drawingLine_) {
            drawingLine_ = lineTool_ = false;
            const QPointF s = toWorld(dragStart_);
            SectionLine line{s.x(), s.y(), w.x(), w.y(), section_.width};
            if (line.length() > 0 && onSectionLine) onSectionLine(line);
        }
        return;
    }
    if (!zooming_) return;
    zooming_ = false;
    const bool moved = bandMoved_;
    bandMoved_ = false;
    update();
    const QPointF a = toWorld(dragStart_);
    const Range h(std::min(a.x(), w.x()), std::max(a.x(), w.x()));
    const Range v(std::min(a.y(), w.y()), std::max(a.y(), w.y()));
    // A band counts only if it moved and exceeds 5% of the screen on one axis: on a screen 800
    // units wide it must be over 40 units; anything smaller is treated as a click and picks.
    const double sw = view_.screen.right - view_.screen.left;
    const double sh = std::abs(view_.screen.top - view_.screen.bottom);
    if (moved && (h.width() > 0.05 * sw || v.width() > 0.05 * sh)) {
        // The old ranges become the previous zoom only on the zoom path; highlighting and sections
        // keep the saved pair.
        const Range oldH = view_.zoomH, oldV = view_.zoomV;
        view_.zoomH = h;
        view_.zoomV = v;
        if (action_ == MouseAction::Highlight) {
            selectPoints(h, v);
        } else if (action_ == MouseAction::Section) {
            section();
        } else {
            view_.lastH = oldH;
            view_.lastV = oldV;
            zoomIn();
        }
        return;
    }
    if (hasPlot()) pickAt(currentX_, currentY_);
}

// Converts the pixel drag into world units through the viewport scales and shifts all four edges
// by it, so the scale stays and the grabbed point ends under the cursor.
void PlotController::finishPan(QPointF pos) {
    panning_ = false;
    const double dx = (pos.x() - panStart_.x()) / vp_.sx();
    const double dy = (pos.y() - panStart_.y()) / vp_.sy();
    panOffset_ = QPointF();
    // The world point grabbed stays under the cursor.
    setScreen(view_.screen.left - dx, view_.screen.right - dx, view_.screen.top + dy,
              view_.screen.bottom + dy);
}

// Keeps the clip box and the view's world box in step with the screen edges before re-rendering.
void PlotController::setScreen(double left, double right, double top, double bottom) {
    view_.screen.left = left;
    view_.screen.right = right;
    view_.screen.top = top;
    view_.screen.bottom = bottom;
    view_.clip.h = Range(left, right);
    view_.clip.v = Range(bottom, top);
    pinHorizontal_ = false;
    const AxisMap m = axes();
    viewWorld()[m.h] = view_.clip.h;
    viewWorld()[m.v] = view_.clip.v;
    renderCache();
}

void PlotController::wheelZoom(QPointF pos, int angleDelta) {
    if (!hasPlot() || !view_.fitted || angleDelta == 0 || draggingAnnotation() || panning_) return;
    // One notch (120) zooms by 1.25; the world point under the cursor stays under it.
    const double f = std::pow(1.25, -angleDelta / 120.0);
    const QPointF w = toWorld(pos);
    const ScreenEdges& e = view_.screen;
    const double left = w.x() - (w.x() - e.left) * f, right = w.x() + (e.right - w.x()) * f;
    const double top = w.y() + (e.top - w.y()) * f, bottom = w.y() - (w.y() - e.bottom) * f;
    // Widths of 1e-9 or less, or above 1e12 (and NaN), are rejected and the view stays.
    if (!(right - left > 1e-9) || !(std::abs(top - bottom) > 1e-9) || right - left > 1e12) return;
    view_.lastH = view_.zoomH;
    view_.lastV = view_.zoomV;
    view_.zoomH = Range(left, right);
    // Top lies above bottom on screen, so the vertical range is normalised before it is stored.
    view_.zoomV = Range(std::min(top, bottom), std::max(top, bottom));
    setScreen(left, right, top, bottom);
}

// Escape: drops an annotation drag and every band, pan, measure, line and orbit state, leaving the
// image as rendered.
void PlotController::cancelDrag() {
    if (draggingAnnotation()) drag_ = {};
    zooming_ = measuring_ = bandMoved_ = panning_ = false;
    drawingLine_ = lineTool_ = orbiting_ = false;
    panOffset_ = QPointF();
    update();
}

void PlotController::toggleAutoId() {
    autoId = !autoId;
    if (onAutoIdChanged) onAutoIdChanged(autoId);
}

// A, F and R run here; the other listed letters go to onKeyCommand and count as handled even
// without a handler.
bool PlotController::keyCommand(int key) {
    switch (key) {
        case Qt::Key_A:
            toggleAutoId();
            return true;
        case Qt::Key_F:
            findObject();
            return true;
        case Qt::Key_R:
            reDisplay();
            return true;
        case Qt::Key_E:
        case Qt::Key_G:
        case Qt::Key_L:
        case Qt::Key_N:
        case Qt::Key_P:
        case Qt::Key_Q:
        case Qt::Key_W:
            if (onKeyCommand) onKeyCommand(key);
            return true;
        default:
            return false;
    }
}

bool PlotController::keyPress(int key, Qt::KeyboardModifiers mods) {
    // Holding Shift selects Zoom and holding Control selects Pan; keyRelease returns to Pick.
    if (key == Qt::Key_Shift) {
        setAction(MouseAction::Zoom);
        return true;
    }
    if (key == Qt::Key_Control) {
        setAction(MouseAction::Pan);
        return true;
    }
    // A Ctrl combination switches to Pan, runs the letter command and is always reported handled.
    if (mods & Qt::ControlModifier) {
        setAction(MouseAction::Pan);
        keyCommand(key);
        return true;
    }
    if (key == Qt::Key_PageUp || key == Qt::Key_PageDown) {
        // Page Up steps the slice by +1, Page Down by -1.
        stepSlice(key == Qt::Key_PageUp ? 1 : -1);
        return true;
    }
    if (kind_ == ViewKind::Orbit) {
        OrbitAngles a = orbit_;
        if (key == Qt::Key_Left || key == Qt::Key_Right) {
            // Azimuth moves in 15-degree steps without a limit; elevation moves in 10-degree steps
            // clamped to ±90.
            a.azimuth += key == Qt::Key_Left ? -15 : 15;
            setOrbit(a);
            return true;
        }
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            a.elevation = std::clamp(a.elevation + (key == Qt::Key_Up ? 10 : -10), -90.0, 90.0);
            setOrbit(a);
            return true;
        }
    } else if (kind_ == ViewKind::Section && (key == Qt::Key_Up || key == Qt::Key_Down ||
                                              key == Qt::Key_Left || key == Qt::Key_Right)) {
        // Any arrow leaves the section for the plan it was drawn on.
        setPlane(ViewPlane::Plan);
        return true;
    }
    // Plane switching: Down goes from Plan to Front, Up returns to Plan, and Left/Right go to
    // Side, or from Side to Front.
    const ViewPlane p = view_.plane;
    switch (key) {
        case Qt::Key_Down:
            if (p == ViewPlane::Plan) setPlane(ViewPlane::Front);
            return true;
        case Qt::Key_Up:
            if (p != ViewPlane::Plan) setPlane(ViewPlane::Plan);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
            setPlane(p == ViewPlane::Side ? ViewPlane::Front : ViewPlane::Side);
            return true;
        case Qt::Key_F1:
            labelCurrentPoint();  // "Label Current Point"
            return true;
        case Qt::Key_Escape:
            cancelDrag();
            return true;
        default:
            return false;
    }
}

bool PlotController::keyRelease(int key) {
    if (key == Qt::Key_Shift || key == Qt::Key_Control) {
        setAction(MouseAction::Pick);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------- painting

QPainterPath PlotController::markPath() const {
    // The marked object as dots joined by a 2-pixel line; excluded or hidden shots break the line,
    // since a previous counter of 0 means no previous shot.
    QPainterPath path;
    const PointSet& ps = state_.points;
    if (!marked_ || !ps.valid(marked_)) return path;
    const std::int32_t e = ps.objectEnd(marked_);
    QPainterPath lines;
    std::int32_t prev = 0;
    for (std::int32_t k = marked_; k < e; ++k) {
        if (ps.excluded(k) || (projected() && !projection_.shown(k))) {
            prev = 0;
            continue;
        }
        const QPointF d = vp_.toDevice(hOf(k), vOf(k));
        // Positions beyond a million device pixels are skipped without breaking the line.
        if (std::abs(d.x()) > 1e6 || std::abs(d.y()) > 1e6) continue;
        path.addEllipse(d, 5, 5);  // a dot of pen width 10
        if (prev)
            lines.lineTo(d);
        else
            lines.moveTo(d);
        prev = k;
    }
    const std::int32_t last = e - 1;
    // An object of three or more shots whose last shot is within 0.1 of its first is drawn closed.
    if (e - marked_ > 2 && !ps.excluded(last) &&
        std::hypot(hOf(last) - hOf(marked_), vOf(last) - vOf(marked_)) < 0.1)
        lines.lineTo(vp_.toDevice(hOf(marked_), vOf(marked_)));
    QPainterPathStroker stroker;
    stroker.setWidth(2);
    // One filled outline: overlapping dots and lines invert once.
    return path.united(stroker.createStroke(lines)).simplified();
}

void PlotController::paint(QPainter& p) const {
    // While panning the image is drawn shifted, so the uncovered strip is filled with the
    // background colour first.
    if (!panOffset_.isNull()) {
        p.fillRect(QRect(QPoint(0, 0), vp_.client), toQColor(colors.background));
    }
    p.drawImage(panOffset_, image_);
    p.save();
    p.translate(panOffset_);
    paintAnnotations(p);
    p.restore();
    // The band and the measuring line: a dark outline under a light dashed line, visible on
    // any background and over dense points.
    if ((zooming_ && bandMoved_) || measuring_) {
        p.save();
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setBrush(Qt::NoBrush);
        for (int pass = 0; pass < 2; ++pass) {
            QPen pen = pass == 0 ? QPen(QColor(0, 0, 0, 200), 3, Qt::SolidLine)
                                 : QPen(QColor(255, 255, 255), 1, Qt::DashLine);
            pen.setCosmetic(true);
            p.setPen(pen);
            if (zooming_ && bandMoved_) p.drawRect(QRectF(dragStart_, dragEnd_).normalized());
            if (measuring_) p.drawLine(dragStart_, dragEnd_);
        }
        p.restore();
    }
    // Both modes invert against white: the raster engine uses NotDestination, others Difference,
    // so the mark stays visible on any colour.
    const bool raster = p.paintEngine() && p.paintEngine()->type() == QPaintEngine::Raster;
    p.setCompositionMode(raster ? QPainter::RasterOp_NotDestination
                                : QPainter::CompositionMode_Difference);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The mark and the refit lines sit at unshifted positions, so they are left out while a pan is
    // shown.
    if (marked_ && panOffset_.isNull()) p.fillPath(markPath(), Qt::white);
    if (overlays_ && overlays_->refitsShown && !overlays_->highlightedSeries.isEmpty() &&
        panOffset_.isNull() && !projected()) {
        QPen pen(Qt::white, std::max(1, options.pointSize));
        pen.setCosmetic(true);
        p.setPen(pen);
        p.drawLines(refitSegments(*overlays_, overlays_->highlightedSeries, state_.points, vp_,
                                  view_.plane));
    }
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// Datum read-out and the refit series under the cursor; true when a datum took the
// status panels.
bool PlotController::hoverOverlays(QPointF pos, double x, double y) {
    // The highlighted refit series changes, and is reported and repainted, only when the series
    // found under the cursor differs.
    if (!overlays_ || projected()) return false;
    OverlayScene& s = *overlays_;
    if (s.refitsShown && hasPlot()) {
        const QString found = s.refits.findRefit(state_.points, view_.plane, x, y, tolerance());
        if (found != s.highlightedSeries) {
            s.highlightedSeries = found;
            if (onRefitHighlight) onRefitHighlight(found);
            update();
        }
    }
    const int d = datumAt(s, vp_, view_.plane, pos);
    if (d < 0) return false;
    const DatumMark& dm = s.datums[std::size_t(d)];
    const AxisMap m = axes();
    auto along = [&](Axis a) { return a == Axis::X ? dm.x : a == Axis::Y ? dm.y : dm.z; };
    status(1, QStringLiteral("Datum:") + dm.name);
    status(2, QString::fromLatin1(m.hName) + QStringLiteral(":") +
                  QString::number(along(m.h), 'f', 3) + QStringLiteral("   ") +
                  QString::fromLatin1(m.vName) + QStringLiteral(":") +
                  QString::number(along(m.v), 'f', 3));
    return true;
}

// ---------------------------------------------------------------- picking

std::int32_t PlotController::pickAt(double x, double y) {
    // Finds the shot nearest (x, y) within the tolerance, building the pick index first if
    // rendering invalidated it.
    currentX_ = x;
    currentY_ = y;
    PointSet& ps = state_.points;
    if (!index_.valid() && view_.fitted)
        index_.build(ps, view_.plane, vp_, projected() ? &projection_ : nullptr);
    const std::int32_t rc = index_.pick(ps, x, y, tolerance());
    // A miss clears the mark and the caption and tells onDisplayed only if something had been
    // picked.
    if (!rc) {
        if (picked_.record && onDisplayed) onDisplayed(PickedObject{});
        eraseMark();
        reDisplayEnabled_ = false;
        caption(standardCaption());
        return 0;
    }
    picked_.record = rc;
    if (source_) {
        if (const auto u = source_->unitIdOf(rc)) {
            picked_.unit = u->unit;
            picked_.id = u->id;
        }
    }
    reDisplayEnabled_ = true;
    displayID();
    return rc;
}

// Does nothing when nothing is marked, so callers may call it freely.
void PlotController::eraseMark() {
    if (!marked_) return;
    marked_ = 0;
    caption(standardCaption());
    update();
}

// Marks only a valid shot that is on screen; the caption reads unit-id (suffix).
void PlotController::drawArtifact(std::int32_t first) {
    eraseMark();
    const PointSet& ps = state_.points;
    if (!hasPlot() || !ps.valid(first) || !ps.onScreen(first)) return;
    marked_ = first;
    caption(picked_.unit + QStringLiteral("-") + picked_.id.trimmed() + QStringLiteral(" (") +
            QString::number(picked_.suffix) + QStringLiteral(")"));
    update();
}

// Outside the Highlight action the picked object is marked; in Highlight its first shot is
// recoloured and that one object is drawn straight into the cached image without a full render.
void PlotController::displayID() {
    eraseMark();
    PointSet& ps = state_.points;
    const std::int32_t rc = picked_.record;
    if (rc > 0 && ps.valid(rc)) {
        currentX_ = hOf(rc);
        currentY_ = vOf(rc);
        picked_.suffix = ps.suffix(rc);
        const std::int32_t first = ps.objectFirst(rc);
        if (action_ != MouseAction::Highlight) {
            reDisplayEnabled_ = true;
            drawArtifact(first);
        } else {
            const Bgr c = ps.colour(first);
            Bgr to = currentColor;
            if (highlightChoice == HighlightChoice::UnSelect) to = colors.point;
            // Invert: a shot not in the plain point colour goes back to it, otherwise it takes the
            // current colour.
            if (highlightChoice == HighlightChoice::Invert)
                to = c != colors.point ? colors.point : currentColor;
            ps.setColour(first, to);
            const double dpr = image_.devicePixelRatio();
            image_.setDevicePixelRatio(1);
            plotOne2(image_, ps, first, to, imageRequest());
            image_.setDevicePixelRatio(dpr);
            update();
        }
    }
    // onDisplayed fires only when the displayed record changes.
    if (rc != lastDisplayed_ && onDisplayed) onDisplayed(picked_);
    lastDisplayed_ = rc;
}

void PlotController::reDisplay() {
    if (picked_.record > 0 && hasPlot()) displayID();
}

// The id is matched upper-case; a non-zero suffix is searched within the object, and a suffix it
// lacks leaves nothing picked.
void PlotController::getSquid(const QString& unit, const QString& id, std::int32_t suffix) {
    picked_.unit = unit;
    picked_.id = id.toUpper();
    picked_.suffix = suffix;
    if (!hasPlot() || !source_) return;
    const PointSet& ps = state_.points;
    std::int32_t rc = source_->findInPlot(unit, picked_.id);
    if (rc > 0 && suffix != 0) {
        const std::int32_t e = ps.objectEnd(rc);
        std::int32_t k = rc;
        while (k < e && ps.suffix(k) != suffix) ++k;
        rc = k < e ? k : 0;
    }
    picked_.record = ps.valid(rc) ? rc : 0;
    reDisplayEnabled_ = picked_.record > 0;
    displayID();
}

void PlotController::findObject() {
    Prompter& pr = prompter();
    // The prompt repeats only after a check-digit failure answered with OK; every other outcome
    // returns.
    for (;;) {
        const auto answer =
            pr.input(QStringLiteral("Input as Unit-ID"), QStringLiteral("Find Object"));
        if (!answer) return;
        const QString text = answer->trimmed().toUpper();
        if (text.isEmpty()) return;
        // The last dash splits the text, so "A-1-25" gives unit "A-1" and id "25".
        const int dash = int(text.lastIndexOf(QLatin1Char('-')));
        if (dash < 0) {
            pr.message(QStringLiteral("Enter as Unit-ID"));
            return;
        }
        const QString unit = text.left(dash).trimmed(), typed = text.mid(dash + 1).trimmed();
        if (verifyCheckDigit && !verifyCheckDigit(unit, typed)) {
            if (pr.message(QStringLiteral("Parity error -- rescan"), Buttons::OKCancel) ==
                Answer::OK)
                continue;
            return;
        }
        // A scanned number carries its check digit after a "."; the object is the part before.
        const int dot = int(typed.indexOf(QLatin1Char('.')));
        const QString id = dot < 0 ? typed : typed.left(dot).trimmed();
        if (!source_) return;
        if (hasPlot()) {
            const std::int32_t rc = source_->findInPlot(unit, id);
            if (state_.points.valid(rc)) {
                picked_ = PickedObject{rc, unit, id, state_.points.suffix(rc)};
                reDisplayEnabled_ = true;
                displayID();
                return;
            }
        }
        // An object missing from the plot is looked for in the database; if it exists,
        // onFoundOutsidePlot decides what to do next.
        if (!source_->existsInDatabase(unit, id)) {
            pr.message(QStringLiteral("Artifact not in database"));
            return;
        }
        if (hasPlot()) pr.message(QStringLiteral("Artifact not found in current view."));
        if (onFoundOutsidePlot) onFoundOutsidePlot(unit, id);
        return;
    }
}

// ---------------------------------------------------------------- highlighting

void PlotController::selectPoints(const Range& h, const Range& v) {
    // Walks object by object (r jumps to objectEnd); an object counts when any of its shots lies
    // inside the band, the depth range and any slice. Hidden, excluded and background-coloured
    // objects are skipped.
    PointSet& ps = state_.points;
    const AxisMap m = axes();
    const Range d = viewWorld()[m.d];
    const bool sliced = !slice_.empty();
    const bool twoShots = options.option == DrawOption::TwoShots;
    for (std::int32_t r = 1; r <= ps.maxRecordCounter();) {
        const std::int32_t e = ps.objectEnd(r);
        const std::int32_t first = r;
        r = e;
        if (!ps.onScreen(first) || ps.excluded(first) || ps.colour(first) == colors.background)
            continue;
        // The two-shot option considers only objects of exactly two shots.
        if (twoShots && e - first != 2) continue;
        bool inside = false;
        for (std::int32_t k = first; k < e && !inside; ++k)
            inside = !ps.excluded(k) && (!projected() || projection_.shown(k)) &&
                     (!sliced || slice_.containsClosed(ps.z(k))) && h.containsClosed(hOf(k)) &&
                     v.containsClosed(vOf(k)) && d.containsClosed(dOf(k));
        if (!inside) continue;
        // Select highlights, UnSelect restores the point colour, and Invert highlights only
        // objects now in the point colour.
        bool select = highlightChoice == HighlightChoice::Select;
        if (highlightChoice == HighlightChoice::Invert) select = ps.colour(first) == colors.point;
        ps.setColour(first, select ? colors.highlight : colors.point);
        ps.set(first, PointSet::Selected, select);
    }
    renderCache();
}

// Excludes the whole object starting at r, or only shot r.
void PlotController::excludeObjectOrPoint(std::int32_t r, bool whole) {
    PointSet& ps = state_.points;
    const std::int32_t e = whole ? ps.objectEnd(r) : r + 1;
    for (std::int32_t k = r; k < e; ++k) ps.exclude(k);
}

void PlotController::removeHighlighted() {
    PointSet& ps = state_.points;
    // In multipoint mode the object's first shot (suffix 0) decides for the whole object, and the
    // whole object is excluded.
    const bool objects = options.multipoint();
    for (std::int32_t r = 1; r <= ps.maxRecordCounter(); ++r) {
        if (!ps.onScreen(r) || ps.excluded(r)) continue;
        if (objects && ps.suffix(r) != 0) continue;  // decided by the object's first shot
        if (ps.colour(r) == colors.highlight) excludeObjectOrPoint(r, objects);
    }
    renderCache();
}

void PlotController::keepOnlyHighlighted() {
    PointSet& ps = state_.points;
    const bool objects = options.multipoint();
    for (std::int32_t r = 1; r <= ps.maxRecordCounter(); ++r) {
        if (!ps.onScreen(r) || ps.excluded(r)) continue;
        if (objects && ps.suffix(r) != 0) continue;
        if (ps.colour(r) != colors.highlight) excludeObjectOrPoint(r, objects);
    }
    renderCache();
}

void PlotController::clearHighlighting() {
    PointSet& ps = state_.points;
    for (std::int32_t r = 1; r <= ps.maxRecordCounter(); ++r)
        if (ps.onScreen(r) && !ps.excluded(r) && ps.colour(r) == colors.highlight)
            ps.setColour(r, ps.pointColor(r));
    renderCache();
}

void PlotController::selectAll() {
    PointSet& ps = state_.points;
    // Every on-screen shot takes the current colour; refresh re-renders without changing the view.
    for (std::int32_t r = 1; r <= ps.maxRecordCounter(); ++r)
        if (ps.onScreen(r)) ps.setColour(r, currentColor);
    refresh();
}

void PlotController::selectClear() {
    PointSet& ps = state_.points;
    for (std::int32_t r = 1; r <= ps.maxRecordCounter(); ++r)
        if (ps.onScreen(r)) ps.setColour(r, colors.point);
    refresh();
}

VisibleArea PlotController::visibleArea() const {
    const AxisMap m = axes();
    // Reports the clip ranges with the axis names and the numbers of the subsets now plotted.
    VisibleArea a{
        view_.clip.h, view_.clip.v, QString::fromLatin1(m.hName), QString::fromLatin1(m.vName), {}};
    for (const Subset& s : state_.subsets)
        if (s.plotted) a.subsetNumbers.push_back(s.number);
    return a;
}

}  // namespace qx::plot
