#pragma once
// The plot window's logic without the widget: view state and its transitions (fit, zooms,
// pan, resize), the cached image, the transient overlay (rubber band, measuring line, the
// picked object's mark), picking, highlighting and the status read-outs. frmPlot forwards
// its events here; tests drive it with device coordinates directly.
//
// Driving it:
//     PlotController c(state);            // state filled by a loader
//     c.setDataSource(&tables);           // unit/ID look-ups in the plot's data tables
//     c.onStatus = ...; c.onUpdate = ...; // and the other callbacks the host needs
//     c.setClientSize(size);
//     c.showPlot();                       // fit to the data and draw
//     c.mousePress(pos, Qt::LeftButton); c.mouseMove(pos2, Qt::LeftButton); ...
//     painter.drawImage(...) via c.paint(painter) in the host's paint handler.

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QRectF>
#include <functional>
#include <optional>

#include "plot/annotations.h"
#include "plot/decorations.h"
#include "plot/overlays.h"
#include "plot/pickindex.h"
#include "plot/projection.h"
#include "plot/renderer.h"
#include "plot/view.h"
#include "selection/pointset.h"

namespace qx::plot {

using ::qx::MouseAction;
// What a highlight does to an object (the plotfile editor's choice; Select otherwise).
enum class HighlightChoice : std::uint8_t { Select, UnSelect, Invert };
enum class ResizeMode : std::uint8_t { ScaleToFit, KeepScale };

// What the plot needs from its data tables; implemented over the database by the loader.
class PlotDataSource {
  public:
    virtual ~PlotDataSource() = default;
    struct UnitId {
        QString unit, id;
    };
    virtual std::optional<UnitId> unitIdOf(std::int32_t rc) = 0;
    // Unit and ID of many record counters (ascending); absent ones are left out. Sources over
    // a database answer with one query.
    virtual std::vector<std::pair<std::int32_t, UnitId>> unitIdsOf(
        const std::vector<std::int32_t>& rcs) {
        std::vector<std::pair<std::int32_t, UnitId>> out;
        for (std::int32_t rc : rcs)
            if (auto u = unitIdOf(rc)) out.emplace_back(rc, *u);
        return out;
    }
    // Record counter of the first shot of (unit, id) in the plot's data table; 0 if absent.
    // The id arrives upper-cased and unjustified; justification is the source's business.
    virtual std::int32_t findInPlot(const QString& unit, const QString& id) = 0;
    virtual bool existsInDatabase(const QString& unit, const QString& id) = 0;
    // The excavation unit under a plan-view position, empty when none.
    virtual QString unitAt(double /*x*/, double /*y*/) { return {}; }
};

struct PickedObject {
    std::int32_t record = 0;  // CurrentRecord
    QString unit, id;         // CurrentUnit, CurrentID
    std::int32_t suffix = 0;  // CurrentSuffix
};

// The visible area as the remove/keep-visible commands must use it: the box actually on
// screen and the numbers (not list positions) of the plotted subsets.
struct VisibleArea {
    Range h, v;
    QString hName, vName;
    std::vector<std::int16_t> subsetNumbers;
};

struct ViewState {
    ViewPlane plane = ViewPlane::Plan;
    ViewBox requested;    // the requested view box
    Range zoomH, zoomV;   // the zoom request (StartZoom/StopZoom)
    Range lastH, lastV;   // the last-zoom box for "Previous Zoom"
    ViewBox clip;         // ClipBox
    ScreenEdges screen;   // after fitting
    bool fitted = false;  // screen edges hold a valid scale
    ResizeMode resize = ResizeMode::ScaleToFit;
    bool fitPending = true;
};

class PlotController {
  public:
    explicit PlotController(CurrentPlotState& state);

    PlotOptions options;
    DrawColors colors;
    // Scale bar, names and legend drawn over the plot (with the title and labels).
    Decorations decorations;
    Bgr currentColor = 255;  // CurrentColor of the colour choice
    HighlightChoice highlightChoice = HighlightChoice::Select;
    bool autoId = false;
    // Switches Auto ID and tells onAutoIdChanged (the menu's check mark follows it).
    void toggleAutoId();
    int maxWindowHeight = 0;  // usable MDI height for sizing the window to the data
    // Device pixels per client pixel of the screen showing the plot: the cached image is
    // drawn at the screen's resolution, points and lines keeping their size on screen.
    double devicePixelRatio = 1.0;
    // The screen edges lie edgeInset() pixels inside the client area, so points on them are
    // drawn whole.
    bool edgeMargin = true;

    void setDataSource(PlotDataSource* s) { source_ = s; }
    // Overlays, units, datums and refits drawn over the points (not owned; may be null).
    void setOverlays(OverlayScene* s) { overlays_ = s; }
    OverlayScene* overlays() const { return overlays_; }
    // Check-digit test for typed Unit-IDs; absent means every entry passes.
    std::function<bool(const QString& unit, const QString& id)> verifyCheckDigit;

    // --- Callbacks to the host
    std::function<void(int panel, const QString& text)> onStatus;  // panels 1..6
    std::function<void()> onUpdate;                                // repaint needed
    // The cached image was drawn again (what is drawn, or the view, may have changed).
    std::function<void()> onRendered;
    std::function<void(const QString&)> onCaption;
    std::function<void(const PickedObject&)> onDisplayed;  // new pick (record 0: cleared)
    std::function<void(const Range& h, const Range& v)> onSection;
    std::function<void(QSize client)> onResizeRequest;   // size the window to the data
    std::function<void(QPointF devicePos)> onPopupMenu;  // the "PFs" menu
    std::function<void(int key)> onKeyCommand;           // Ctrl+letter and F1 for others
    std::function<void(bool on)> onAutoIdChanged;        // Ctrl+A, "Freeze AutoID"
    std::function<void(const QString& unit, const QString& id)> onFoundOutsidePlot;
    // The refit series under the cursor changed (empty: none) while refits are shown.
    std::function<void(const QString& series)> onRefitHighlight;
    // Right click on a label: the "Labels" menu for label `index`.
    std::function<void(int index, QPointF devicePos)> onLabelMenu;

    // --- Views beyond the planes (controller_views.cpp): a section along any line, a 3-D
    // view and a depth slice of any view. In a section or 3-D view the horizontal and
    // vertical coordinates are the projection's (distance along the line and Z; the picture
    // plane of the 3-D view); the plane stays as it was for the return.
    ViewKind viewKind() const { return kind_; }
    bool projected() const { return kind_ != ViewKind::Plane; }
    const SectionLine& sectionLine() const { return section_; }
    const OrbitAngles& orbit() const { return orbit_; }
    const Projection& projection() const { return projection_; }
    // Turns to the section along `line`: the line's start at the left edge, its end at the
    // right, Z upward, fitted to the band's points. False (nothing changes) for a line of
    // no length or a width that is not positive.
    bool setSection(const SectionLine& line);
    // Turns to the 3-D view fitted to the data, or, when already in it, changes the angles
    // keeping the zoom and pan.
    void setOrbit(const OrbitAngles& a);
    void resetOrbit() { setOrbit(kPlanOrbit); }
    void togglePerspective();
    // Degrees per pixel of an orbiting drag.
    static constexpr double kOrbitDegreesPerPixel = 0.4;
    bool orbiting() const { return orbiting_; }
    // Limits every view to the points with Z in `z` (an empty range: all). The frame shown
    // stays; only what is drawn changes.
    void setSlice(const Range& z);
    const Range& slice() const { return slice_; }
    // Moves the slice up (steps > 0) or down by its thickness (Page Up / Page Down).
    void stepSlice(int steps);
    // " Z lo to hi" of the slice, empty without one.
    QString sliceText() const;
    // The reason why a command that takes the view's axes as data columns cannot run now;
    // empty in the plan, side and front views.
    QString axesAsColumnsRefusal() const;
    // The next left drag in plan view draws the line of a section instead of its usual
    // action; onSectionLine receives it (the host asks for the width).
    void beginSectionLine();
    bool drawingSectionLine() const { return lineTool_; }
    std::function<void(const SectionLine& line)> onSectionLine;
    // The view kind or the slice changed (menus, slider, title).
    std::function<void()> onViewChanged;
    // The last section's line and band drawn on the plan.
    bool showSectionOnPlan = true;

    // --- View
    const ViewState& view() const { return view_; }
    const Viewport& viewport() const { return vp_; }
    const QImage& image() const { return image_; }
    RenderCounters counters() const { return counters_; }
    AxisMap axes() const;
    QString standardCaption() const;
    void setResizeMode(ResizeMode m) { view_.resize = m; }

    void setClientSize(QSize client);
    // First display of a loaded plot: fit to the data in the current view.
    void showPlot();
    void setPlane(ViewPlane p);
    void setAction(MouseAction a);
    MouseAction action() const { return action_; }
    void refresh();  // draw again with the same view
    void zoomToFit();
    // As zoomToFit, with the datums, unit outlines and overlay rows shown included.
    void zoomToFitAll();
    void zoomOriginal();
    void zoomIn();
    void previousZoom();
    void zoomOut(int times);
    void clickZoom(double x, double y, bool in);
    // "Zoom to Exact Coordinates"; false (after "Invalid range!") when a range is empty.
    bool coordinateZoom(double hMin, double hMax, double vMin, double vMax);
    void section();  // through the current zoom request (plan view only)

    // --- Mouse and keys, device coordinates of the client area
    void mousePress(QPointF pos, Qt::MouseButton button);
    void mouseMove(QPointF pos, Qt::MouseButtons buttons);
    void mouseRelease(QPointF pos, Qt::MouseButton button);
    // Wheel: zooms about the cursor, 1.25 times per notch (angleDelta 120, positive: in).
    void wheelZoom(QPointF pos, int angleDelta);
    // Esc: drops a band, measuring line, pan or label drag in progress; the view stays.
    void cancelDrag();
    bool keyPress(int key, Qt::KeyboardModifiers mods);
    // The Ctrl+letter commands (also from the grid and the tool box, which must not change
    // the mouse action): A, F and R here, E, G, L, N, P, Q and W through onKeyCommand.
    // False for any other key.
    bool keyCommand(int key);
    bool keyRelease(int key);

    // Cached image shifted by any pan in progress, then the overlay inverted over it.
    void paint(QPainter& p) const;
    bool bandShown() const { return zooming_ && bandMoved_; }
    bool measuring() const { return measuring_; }
    bool panning() const { return panning_; }

    // --- Picked object
    const PickedObject& picked() const { return picked_; }
    double currentX() const { return currentX_; }
    double currentY() const { return currentY_; }
    std::int32_t markedFirstShot() const { return marked_; }
    bool reDisplayEnabled() const { return reDisplayEnabled_; }
    std::int32_t pickAt(double x, double y);  // XYZFindObject
    void displayID();
    void reDisplay();
    void eraseMark();
    void getSquid(const QString& unit, const QString& id, std::int32_t suffix);
    void findObject();

    // --- Highlighting
    void selectPoints(const Range& h, const Range& v);
    void removeHighlighted();
    void keepOnlyHighlighted();
    void clearHighlighting();
    void selectAll();
    void selectClear();
    VisibleArea visibleArea() const;

    // --- Title and labels (controller_labels.cpp)
    Annotations& annotations() { return notes_; }
    const Annotations& annotations() const { return notes_; }
    CurrentPlotState& plotState() { return state_; }
    PlotDataSource* dataSource() const { return source_; }
    QString dataPath;  // folder proposed for label files
    void addTitle();
    // The title centred, one tenth of the scale height below the top, in TitleColor.
    void setTitle(const QString& text);
    void removeTitle();
    // False when there is no picked point or it already has a label.
    bool labelCurrentPoint();
    void labelAllPoints();
    void removeAllLabels();
    void removeLabel(int index);
    // automatic: to the remembered file without asking. False when cancelled or failed.
    bool saveTitleAndLabels(bool automatic = false);
    bool loadTitleAndLabels(bool automatic = false);
    // On closing the plot: saves to the loaded file, or offers to save changes.
    void closingTitleAndLabels();
    bool draggingAnnotation() const { return drag_.kind != Annotations::Hit::None; }
    // Draws the title and labels (paint step 8) onto a painter in client pixels.
    void paintAnnotations(QPainter& p) const;

    // The render request of the current view (output at other sizes starts from it).
    RenderRequest renderRequest() const;
    // The same at the screen's resolution: what the cached image is drawn with.
    RenderRequest imageRequest() const;
    // Overlays, units, datums and refits over the points in the current view, in client
    // pixels of vp (thicker lines when printing).
    void paintOverlays(QPainter& p, bool printing) const;
    // What the view draws under the points into an image just rendered for vp (the 3-D
    // view's box).
    void paintUnderlay(QImage& img, const Viewport& vp) const;

  private:
    // The world box (ViewMin/Max) of the view: the point set's in a plane, the projection's
    // (h, v, d in the X, Y, Z slots) in a section or 3-D view.
    Box3& viewWorld() { return projected() ? projView_ : state_.view; }
    // The data extents in the view's coordinates (recomputed).
    Box3 dataWorld();
    double hOf(std::int32_t rc) const;
    double vOf(std::int32_t rc) const;
    double dOf(std::int32_t rc) const;
    void rebuildProjection(bool withExtents);
    void fitProjected();
    void orbitTo(QPointF pos);
    void paintSectionOnPlan(QPainter& p) const;

    enum class Replot { Refresh, Zooming, ChangingScale };
    void plotAll(Replot how, bool sizeToData = false);
    void renderCache();
    void status(int panel, const QString& text) {
        if (onStatus) onStatus(panel, text);
    }
    void update() {
        if (onUpdate) onUpdate();
    }
    void caption(const QString& c) {
        if (onCaption) onCaption(c);
    }
    QPointF toWorld(QPointF pos) const { return vp_.toWorld(pos); }
    double tolerance() const;
    void finishPan(QPointF pos);
    // Shows the given screen edges (world units) and draws again.
    void setScreen(double left, double right, double top, double bottom);
    void drawArtifact(std::int32_t first);
    QPainterPath markPath() const;
    bool hasPlot() const { return state_.points.maxRecordCounter() > 0; }
    void excludeObjectOrPoint(std::int32_t r, bool whole);
    bool hoverOverlays(QPointF pos, double x, double y);
    bool pressAnnotation(QPointF pos, Qt::MouseButton button);
    void dropAnnotation(QPointF pos);
    void placeLabelAt(std::int32_t rc, const QString& text, double offH, double offV, double offD);
    QString labelFileDefault() const;

    CurrentPlotState& state_;
    PlotDataSource* source_ = nullptr;
    OverlayScene* overlays_ = nullptr;
    ViewState view_;
    Viewport vp_;
    QImage image_;
    RenderCounters counters_;
    mutable PickIndex index_;
    MouseAction action_ = MouseAction::Pick;

    PickedObject picked_;
    double currentX_ = 0, currentY_ = 0;
    std::int32_t marked_ = 0, lastDisplayed_ = 0;
    bool reDisplayEnabled_ = false;

    bool zooming_ = false, measuring_ = false, panning_ = false, bandMoved_ = false;
    QPointF dragStart_, dragEnd_, panStart_, panOffset_, lastPos_{-1e300, -1e300};

    ViewKind kind_ = ViewKind::Plane;
    SectionLine section_;
    bool sectionUsed_ = false;  // section_ holds a line the user chose
    OrbitAngles orbit_ = kPlanOrbit;
    double orbitCentre_[3] = {0, 0, 0};
    double orbitExtent_ = 1;
    Projection projection_;
    Box3 projView_;
    Range slice_;
    bool lineTool_ = false, drawingLine_ = false;
    bool orbiting_ = false, orbitMoved_ = false;
    QPointF orbitStart_;
    OrbitAngles orbitFrom_;
    bool pinHorizontal_ = false;  // the next fit keeps the section's line across the width

    Annotations notes_;
    struct AnnotationDrag {
        Annotations::Hit::Kind kind = Annotations::Hit::None;
        int index = -1;
        QPointF grab;  // cursor minus the item's top-left, device pixels
        QPointF at;    // cursor
    } drag_;
};

}  // namespace qx::plot
