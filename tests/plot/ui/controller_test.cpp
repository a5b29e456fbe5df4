/*
 * Drives the plot window and its controller through Qt mouse, wheel and key events sent straight
 * to the widget, then checks the view edges, the cached image's pixels, the picked object, status
 * panels and window title. The fixture loads seven shots of four objects into a plot state, builds
 * frmPlot from it and attaches a fake source that maps 1-based record counters to unit and ID
 * pairs. It also records every status panel text before showing the plot, so the first texts are
 * captured too. The PlotPick tests build a controller or pick index on their own without a window,
 * and PlotWindow checks that MDI sub-windows remember where they were placed.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QWheelEvent>
#include <map>

#include "plot/pickindex.h"
#include "plot/ui/frmplot.h"
#include "shell/formposition.h"
#include "shell/prompter.h"
#include "shell/surface.h"

namespace {

using qx::Range;
using namespace qx::plot;

// One test row: the unit and ID text, the world coordinates and the shot suffix within the object.
struct Shot {
    const char* unit;
    const char* id;
    double x, y, z;
    int suffix;
};

// Record counters are positions in shots counted from 1, and 0 means not found.
class FakeTables : public PlotDataSource {
  public:
    std::vector<Shot> shots;
    std::map<QString, bool> elsewhere;  // "UNIT-ID" present in the database only
    std::optional<UnitId> unitIdOf(std::int32_t rc) override {
        // Counters outside 1..size give no object, so with seven shots both 0 and 8 return
        // nullopt.
        if (rc < 1 || rc > int(shots.size())) return std::nullopt;
        return UnitId{shots[rc - 1].unit, shots[rc - 1].id};
    }
    // The search is linear and returns the first match, so an object with several shots resolves
    // to its lowest counter: B-4 gives 5, not 6 or 7.
    std::int32_t findInPlot(const QString& unit, const QString& id) override {
        for (int i = 0; i < int(shots.size()); ++i)
            if (unit == shots[i].unit && id == shots[i].id) return i + 1;
        return 0;
    }
    bool existsInDatabase(const QString& unit, const QString& id) override {
        // An object exists if it is in the plot or is listed in elsewhere under its "UNIT-ID" key.
        return findInPlot(unit, id) > 0 || elsewhere.count(unit + "-" + id);
    }
};

// A plot of objects in [2, 8]^2 shown in a 400 x 300 window: after fitting, one world
// unit is 50 pixels and the screen spans x 1..9, y 2..8.
struct PlotFixture : ::testing::Test {
    qx::CurrentPlotState state;
    FakeTables tables;
    std::unique_ptr<frmPlot> w;
    // Latest text of each status panel, keyed by panel number, filled by onStatus.
    std::map<int, QString> panels;

    // Each point gets colour 65535, which later tests compare against to tell plain points from
    // highlighted ones.
    void load(const std::vector<Shot>& shots) {
        tables.shots = shots;
        state.points.redim(int(shots.size()));
        for (int i = 0; i < int(shots.size()); ++i) {
            const Shot& s = shots[i];
            state.points.setRow(i + 1, s.x, s.y, s.z, s.suffix, 65535, true);
        }
        // One subset, numbered 2, spanning records 1 to n; visibleArea later reports that number.
        state.subsets = {{"a", 2, -1, 1, int(shots.size()), true, false, {}}};
        state.finishSubset(0);
        state.WorkbookName = "WorkBook1";
        w = std::make_unique<frmPlot>(state);
        w->resize(400, 300);
        w->show();
        PlotController& c = w->controller();
        // The data source and status callback are installed before showPlot so the fit's own
        // status texts reach panels.
        c.setDataSource(&tables);
        c.onStatus = [this](int p, const QString& t) { panels[p] = t; };
        c.setClientSize(w->size());
        c.showPlot();
    }
    // A-1 has one shot, A-2 two, B-3 one and B-4 three, all at z 1. The y span 2..8 fills 300 px
    // at 50 px a unit, so the 400 px width holds 8 units centred on x 5.
    void SetUp() override {
        load({{"A", "1", 2, 2, 1, 0},
              {"A", "2", 5, 5, 1, 0},
              {"A", "2", 6, 5, 1, 1},
              {"B", "3", 8, 8, 1, 0},
              {"B", "4", 7, 3, 1, 0},
              {"B", "4", 7.5, 3, 1, 1},
              {"B", "4", 7.5, 3.5, 1, 2}});
    }
    PlotController& c() { return w->controller(); }
    // Goes through the current viewport, so after a zoom or pan it gives the new device position
    // of the same world point.
    QPointF dev(double x, double y) { return c().viewport().toDevice(x, y); }
    // sendEvent runs the handler synchronously, so the controller's state can be checked on the
    // next line.
    void mouse(QEvent::Type type, QPointF pos, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w.get(), &e);
    }
    // The midpoint move gives the controller an intermediate move, as a real drag would; equal
    // ends make a click.
    void drag(QPointF from, QPointF to, Qt::MouseButton b = Qt::LeftButton) {
        mouse(QEvent::MouseButtonPress, from, b, b);
        mouse(QEvent::MouseMove, (from + to) / 2, Qt::NoButton, b);
        mouse(QEvent::MouseMove, to, Qt::NoButton, b);
        mouse(QEvent::MouseButtonRelease, to, b, Qt::NoButton);
    }
    void click(QPointF at) { drag(at, at); }
};

TEST_F(PlotFixture, FitShowsTheDataWithEqualUnits) {
    const ScreenEdges e = c().view().screen;
    EXPECT_NEAR(e.left, 1, 1e-9);
    EXPECT_NEAR(e.right, 9, 1e-9);
    EXPECT_NEAR(e.bottom, 2, 1e-9);
    EXPECT_NEAR(e.top, 8, 1e-9);
    EXPECT_EQ(panels[3], "Records 7");
    // Four objects from seven records: A-1, A-2, B-3 and B-4.
    EXPECT_EQ(panels[4], "Objects: 4");
    EXPECT_EQ(panels[5], "On Screen: 7");
    EXPECT_EQ(panels[6], "Sampling: 100%");
    EXPECT_EQ(w->windowTitle(), "Plan View (WorkBook1)");
}

// Points on the fitted edges are drawn whole, and a screen of twice the resolution gets an
// image of twice the pixels with points of the same size on screen.
TEST_F(PlotFixture, EdgePointsAreWholeAndSizesFollowTheScreensResolution) {
    c().options.pointSize = 5;
    c().refresh();
    const QImage& img = c().image();
    // Counts pixels of the point colour in the (2*half+1)-square around a position; valid() skips
    // pixels outside the image for points near the edges.
    auto lit = [&](QPointF at, int half) {
        int n = 0;
        for (int y = int(at.y()) - half; y <= int(at.y()) + half; ++y)
            for (int x = int(at.x()) - half; x <= int(at.x()) + half; ++x)
                n += img.valid(x, y) && img.pixel(x, y) == qx::bgrToPixel(65535);
        return n;
    };
    const int whole = lit(dev(5, 5), 4);  // a point well inside
    EXPECT_GT(whole, 9);
    // The same count as an inner point shows the disc on the edge is not cut off.
    EXPECT_EQ(lit(dev(8, 8), 4), whole);  // on the top edge
    EXPECT_EQ(lit(dev(2, 2), 4), whole);  // on the bottom edge
    // The left screen edge at world x 1 maps to the viewport's x origin.
    EXPECT_NEAR(dev(1, 8).x(), c().viewport().ox(), 1e-9);
    EXPECT_GE(dev(8, 8).y(), edgeInset(5) - 1e-9);

    // Which points are on screen does not depend on resolution, so the count must survive the
    // ratio change.
    const auto onScreen = c().counters().pointsOnScreen;
    c().devicePixelRatio = 2;
    c().refresh();
    EXPECT_EQ(c().image().size(), QSize(800, 600));
    EXPECT_EQ(c().image().devicePixelRatio(), 2.0);
    EXPECT_EQ(c().counters().pointsOnScreen, onScreen);
    QImage twice = c().image();
    // With the ratio reset, pixel() addresses raw pixels, and a logical position doubled finds the
    // same point.
    twice.setDevicePixelRatio(1);
    int n = 0;
    const QPointF at = dev(5, 5) * 2;
    for (int y = int(at.y()) - 8; y <= int(at.y()) + 8; ++y)
        for (int x = int(at.x()) - 8; x <= int(at.x()) + 8; ++x)
            n += twice.pixel(x, y) == qx::bgrToPixel(65535);
    // Twice the diameter is about four times the area; more than three times leaves room for
    // rounding at the rim.
    EXPECT_GT(n, 3 * whole);  // a disc of twice the diameter
}

TEST_F(PlotFixture, ClickPicksAndMarksTheNearestObject) {
    // The click lands near (6, 5), the second shot of A-2, so record 3 is picked while the mark
    // starts at A-2's first record, 2.
    click(dev(6.005, 5.01));
    EXPECT_EQ(c().picked().record, 3);
    EXPECT_EQ(c().picked().unit, "A");
    EXPECT_EQ(c().picked().id, "2");
    EXPECT_EQ(c().markedFirstShot(), 2);
    // The bracketed number is the picked shot's suffix.
    EXPECT_EQ(w->windowTitle(), "A-2 (1)");
    EXPECT_NEAR(c().currentX(), 6, 1e-12);  // the picked point's own coordinates

    // The mark is an overlay: painting it over the cache changes pixels, the cache does not.
    const QImage cache = c().image().copy();
    QImage frame(w->size(), QImage::Format_RGB32);
    {
        QPainter p(&frame);
        c().paint(p);
    }
    EXPECT_NE(frame, cache);
    EXPECT_EQ(c().image(), cache);

    // No point lies near (4, 7), so the mark is cleared while the last picked record stays.
    click(dev(4, 7));  // nothing within the tolerance
    EXPECT_EQ(c().picked().record, 3);
    EXPECT_EQ(c().markedFirstShot(), 0);
    EXPECT_FALSE(c().reDisplayEnabled());
    EXPECT_EQ(w->windowTitle(), "Plan View (WorkBook1)");
}

TEST_F(PlotFixture, DragZoomsAndPreviousZoomRestores) {
    const ScreenEdges before = c().view().screen;
    // A drag under 5 % of the window each way is a click.
    drag(dev(3, 7), dev(3.3, 6.8));
    EXPECT_EQ(c().view().screen, before);

    // A 3 by 3 unit box fills the 300 px height at 100 px a unit, so the width shows 4 units
    // around x 4.5; the vertical edges are exact, the horizontal ones only contain 3..6.
    drag(dev(3, 7), dev(6, 4));
    const ScreenEdges z = c().view().screen;
    EXPECT_LE(z.left, 3 + 1e-9);
    EXPECT_GE(z.right, 6 - 1e-9);
    EXPECT_NEAR(z.bottom, 4, 1e-9);
    EXPECT_NEAR(z.top, 7, 1e-9);
    // The clip keeps the dragged range itself, not the widened screen.
    EXPECT_EQ(c().view().clip.h, Range(3, 6));

    c().previousZoom();
    const ScreenEdges back = c().view().screen;
    EXPECT_NEAR(back.left, before.left, 1e-9);
    EXPECT_NEAR(back.right, before.right, 1e-9);
    EXPECT_NEAR(back.bottom, before.bottom, 1e-9);
    EXPECT_NEAR(back.top, before.top, 1e-9);
}

TEST_F(PlotFixture, PanMovesTheWorldAndTheVisibleAreaFollows) {
    c().setAction(MouseAction::Pan);
    const QPointF from = dev(5, 5);
    // Moving 100 px right shifts the left edge left by 100 of these units; screen y grows
    // downward, so 50 px down raises the top.
    const double unitsPerPixel = 1 / c().viewport().sx();  // about 1/50 (less the margin)
    mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, from + QPointF(100, 50), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(c().panning());
    mouse(QEvent::MouseButtonRelease, from + QPointF(100, 50), Qt::LeftButton, Qt::NoButton);
    const ScreenEdges e = c().view().screen;
    EXPECT_NEAR(e.left, 1 - 100 * unitsPerPixel, 1e-9);  // 100 px to the right
    EXPECT_NEAR(e.top, 8 + 50 * unitsPerPixel, 1e-9);    // 50 px down
    EXPECT_NEAR(dev(5, 5).x(), from.x() + 100, 1e-9);
    const VisibleArea a = c().visibleArea();
    EXPECT_EQ(a.h, Range(e.left, e.right));
    EXPECT_EQ(a.v, Range(e.bottom, e.top));
    EXPECT_EQ(a.hName, "X");
    EXPECT_EQ(a.subsetNumbers, std::vector<std::int16_t>{2});
    // The right edge moves to about 9 - 2 = 7, so x 8 falls off.
    EXPECT_FALSE(state.points.onScreen(4));  // (8, 8) is now off the right edge
}

// Navigation around the mouse actions: the wheel zooms about the cursor, the middle button
// pans whatever the action, Esc drops a drag without changing the view.
TEST_F(PlotFixture, WheelZoomsAboutTheCursorAndMiddleButtonPans) {
    const QPointF at = dev(7, 3);
    // An angle delta of 240 is two notches of 120, each narrowing the view by 1.25, so the width 8
    // becomes 8 / 1.5625 = 5.12.
    QWheelEvent in(at, w->mapToGlobal(at), QPoint(), QPoint(0, 240), Qt::NoButton, Qt::NoModifier,
                   Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.get(), &in);
    const ScreenEdges z = c().view().screen;
    EXPECT_NEAR(z.right - z.left, 8 / 1.5625, 1e-9);  // two notches: 1.25^2
    EXPECT_NEAR(dev(7, 3).x(), at.x(), 1e-6);         // the point under the cursor stays
    EXPECT_NEAR(dev(7, 3).y(), at.y(), 1e-6);
    // Two notches the other way about the same point undo the zoom exactly.
    c().wheelZoom(at, -240);
    EXPECT_NEAR(c().view().screen.left, 1, 1e-9);
    EXPECT_NEAR(c().view().screen.top, 8, 1e-9);

    c().setAction(MouseAction::Zoom);  // a left click would zoom; the middle button pans
    const QPointF from = dev(5, 5);
    mouse(QEvent::MouseButtonPress, from, Qt::MiddleButton, Qt::MiddleButton);
    mouse(QEvent::MouseMove, from + QPointF(100, 0), Qt::NoButton, Qt::MiddleButton);
    EXPECT_TRUE(c().panning());
    mouse(QEvent::MouseButtonRelease, from + QPointF(100, 0), Qt::MiddleButton, Qt::NoButton);
    EXPECT_NEAR(c().view().screen.left, 1 - 100 / c().viewport().sx(), 1e-9);
    EXPECT_NEAR(dev(5, 5).x(), from.x() + 100, 1e-9);
    EXPECT_EQ(c().action(), MouseAction::Zoom);
}

TEST_F(PlotFixture, EscapeCancelsADrag) {
    const ScreenEdges before = c().view().screen;
    // Press and move without release leave the rubber band up.
    mouse(QEvent::MouseButtonPress, dev(3, 7), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, dev(6, 4), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(c().bandShown());
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w.get(), &esc);
    EXPECT_FALSE(c().bandShown());
    mouse(QEvent::MouseButtonRelease, dev(6, 4), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(c().view().screen, before);
    EXPECT_EQ(c().picked().record, 0);  // the release is no click either
}

TEST_F(PlotFixture, ZoomToFitAllTakesInDatumsAndUnits) {
    // The datum at x 20 and the unit are outside the points' extent of 2..8.
    OverlayScene scene;
    scene.datumsOn = true;
    scene.datums = {{"D1", 20, 5, 1}};
    scene.unitsOn = true;
    scene.units = {{"U1", false, 0, -2, 1, 0, 0, 0, 0}};
    c().setOverlays(&scene);
    c().zoomToFit();
    EXPECT_LT(c().view().screen.right, 20);  // the points only
    c().zoomToFitAll();
    const ScreenEdges e = c().view().screen;
    EXPECT_GE(e.right, 20);
    EXPECT_LE(e.left, 0);
    EXPECT_LE(e.bottom, -2);
    // The local scene is detached before it is destroyed.
    c().setOverlays(nullptr);
}

TEST_F(PlotFixture, MeasureReportsDistanceAndBearing) {
    c().setAction(MouseAction::Measure);
    mouse(QEvent::MouseButtonPress, dev(2, 3), Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, dev(5, 7), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(c().measuring());
    // From (2, 3) to (5, 7) the legs are 3 and 4, so the distance is 5; the angle is atan(3/4)
    // from the y axis, 36.87 degrees, shown as 37.
    EXPECT_EQ(panels[2], "Distance: 5.  Angle: 37");
    mouse(QEvent::MouseButtonRelease, dev(5, 7), Qt::LeftButton, Qt::NoButton);
    EXPECT_FALSE(c().measuring());
    EXPECT_EQ(panels[2], "Distance: 5.  Angle: 37");  // the reading stays
}

TEST_F(PlotFixture, HoverShowsCoordinates) {
    mouse(QEvent::MouseMove, dev(2.5, 3.25), Qt::NoButton, Qt::NoButton);
    // Coordinates are shown with three decimals.
    EXPECT_EQ(panels[2], "X:2.500   Y:3.250");
}

TEST_F(PlotFixture, FindObjectByUnitId) {
    qx::ScriptedPrompter pr;
    qx::PrompterGuard guard(&pr);
    tables.elsewhere["C-9"] = true;
    struct Case {
        std::vector<QString> inputs;
        int picked;
        QStringList messages;
        bool parityFails = false;
    };
    // Lower-case input still finds B-4 at its first record, 5; an object only in the database, one
    // nowhere, input without a dash and empty input each leave the pick alone. In the parity case
    // both scans fail, the rescan answer is used once and the empty queue ends the search.
    const Case cases[] = {
        {{"b-4"}, 5, {}},
        {{"C-9"}, 0, {"Artifact not found in current view."}},
        {{"D-1"}, 0, {"Artifact not in database"}},
        {{"A2"}, 0, {"Enter as Unit-ID"}},
        {{""}, 0, {}},
        {{"A-1", "A-1"}, 0, {"Parity error -- rescan", "Parity error -- rescan"}, true},
    };
    for (const auto& cs : cases) {
        pr.clear();
        c().setDataSource(&tables);
        for (const QString& s : cs.inputs) pr.pushInput(s);
        pr.pushAnswer(qx::Answer::OK);  // rescan once, then the queue runs dry
        if (cs.parityFails)
            c().verifyCheckDigit = [](const QString&, const QString&) { return false; };
        qx::plot::PickedObject none;
        const int before = c().picked().record;
        c().findObject();
        // The override is removed so it cannot leak into the next case.
        c().verifyCheckDigit = nullptr;
        QStringList messages;
        for (const auto& call : pr.calls())
            if (call.kind == "message") messages << call.text;
        EXPECT_EQ(messages, cs.messages) << cs.inputs.front().toStdString();
        // A case that picks nothing must leave the previous record picked.
        EXPECT_EQ(c().picked().record, cs.picked ? cs.picked : before)
            << cs.inputs.front().toStdString();
        if (cs.picked) {
            EXPECT_EQ(c().markedFirstShot(), cs.picked);
            // B-4's first shot has suffix 0.
            EXPECT_EQ(w->windowTitle(), "B-4 (0)");
        }
    }
}

TEST_F(PlotFixture, HighlightBoxInTwoShotModeTouchesOnlyTwoShotObjects) {
    // In two-shot mode only A-2, records 2 and 3, has two shots, so a box round all seven points
    // highlights only its shots.
    c().options.option = DrawOption::TwoShots;
    c().refresh();
    c().setAction(MouseAction::Highlight);
    drag(dev(1.5, 8.5), dev(8.5, 1.5));
    const auto& ps = state.points;
    EXPECT_EQ(ps.colour(2), c().colors.highlight);
    EXPECT_TRUE(ps.selected(2));
    EXPECT_EQ(ps.colour(1), 65535u);       // one shot: not drawn, not highlighted
    EXPECT_EQ(ps.colour(5), 65535u);       // three shots
    // The view still starts at the fitted left edge 1.
    EXPECT_EQ(c().view().screen.left, 1);  // a highlight drag does not zoom
}

TEST_F(PlotFixture, KeepAndRemoveHighlightedWorkOnWholeObjectsInMultipoint) {
    // Clipping off, so keeping and removing act on whole objects, including shots off the screen.
    c().options.option = DrawOption::Multipoint;
    c().options.clipObjects = false;
    c().refresh();
    c().selectPoints(Range(6.9, 7.1), Range(2.9, 3.1));  // first shot of B-4
    ASSERT_EQ(state.points.colour(5), c().colors.highlight);
    // Zoom so that (8, 8) leaves the screen; it must survive "Keep Only".
    c().coordinateZoom(0, 7.7, 0, 7.7);
    ASSERT_FALSE(state.points.onScreen(4));
    c().keepOnlyHighlighted();
    const auto& ps = state.points;
    // A-1 and A-2 hold no highlighted shot and are excluded; B-3 is not highlighted yet stays,
    // being off screen, and all of B-4 stays because one shot is highlighted.
    for (int rc : {1, 2, 3}) EXPECT_TRUE(ps.excluded(rc)) << rc;
    for (int rc : {4, 5, 6, 7}) EXPECT_FALSE(ps.excluded(rc)) << rc;
    c().removeHighlighted();
    // Removing takes all of B-4 although only its first shot was highlighted.
    for (int rc : {5, 6, 7}) EXPECT_TRUE(ps.excluded(rc)) << rc;
    EXPECT_FALSE(ps.excluded(4));
}

TEST_F(PlotFixture, PixelsModeRemovesPerPointAndClearRestoresColours) {
    // The box takes all three shots of B-4, records 5, 6 and 7.
    c().selectPoints(Range(6.9, 7.6), Range(2.9, 3.6));
    state.points.setColour(6, c().colors.highlight);  // as the data grid would
    c().clearHighlighting();
    EXPECT_EQ(state.points.colour(5), 65535u);
    // This time only record 5 is inside the box, and in pixel mode removal excludes that point
    // alone.
    c().selectPoints(Range(6.9, 7.1), Range(2.9, 3.1));
    c().removeHighlighted();
    EXPECT_TRUE(state.points.excluded(5));
    EXPECT_FALSE(state.points.excluded(6));
}

TEST_F(PlotFixture, KeepScaleResizeKeepsThePixelSize) {
    // At 50 px a unit a 500 x 200 window holds 10 by 4 units; with the top-left kept at (1, 8) the
    // edges become right 11 and bottom 4.
    c().setResizeMode(ResizeMode::KeepScale);
    w->resize(500, 200);
    c().setClientSize(w->size());
    const ScreenEdges e = c().view().screen;
    EXPECT_NEAR(e.left, 1, 1e-9);
    EXPECT_NEAR(e.top, 8, 1e-9);
    EXPECT_NEAR(e.right, 11, 1e-9);
    EXPECT_NEAR(e.bottom, 4, 1e-9);
    EXPECT_NEAR(state.view[qx::Axis::X].hi, 11, 1e-9);
    EXPECT_NEAR(c().view().clip.v.lo, 4, 1e-9);
    EXPECT_FALSE(state.points.onScreen(1));  // (2, 2) fell below the bottom edge

    c().setResizeMode(ResizeMode::ScaleToFit);
    w->resize(300, 300);
    c().setClientSize(w->size());
    const ScreenEdges f = c().view().screen;
    // After a scale-to-fit resize a pixel covers the same world distance across and up.
    EXPECT_NEAR((f.right - f.left) / 300, (f.top - f.bottom) / 300, 1e-12);
}

TEST_F(PlotFixture, KeysSwitchActionsAndViews) {
    // Shift held switches to Zoom and its release goes back to Pick.
    QKeyEvent shift(QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier);
    QCoreApplication::sendEvent(w.get(), &shift);
    EXPECT_EQ(c().action(), MouseAction::Zoom);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(w.get(), &up);
    EXPECT_EQ(c().action(), MouseAction::Pick);
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Down, Qt::NoModifier);
    QCoreApplication::sendEvent(w.get(), &down);
    EXPECT_EQ(c().view().plane, ViewPlane::Front);
    EXPECT_EQ(w->windowTitle(), "Front View (WorkBook1)");
    // All points are at z 1, a single level, which the front view widens to 0..2.
    EXPECT_EQ(c().view().requested.v, Range(0, 2));  // one z level, widened
    c().setAction(MouseAction::Section);
    EXPECT_EQ(c().action(), MouseAction::Pick);  // plan view only
}

TEST_F(PlotFixture, ClickZoomNarrowsAndWidensAroundTheCursor) {
    // A left press zooms in to 0.6 of the width about the cursor; a right press zooms out by 1.4.
    c().setAction(MouseAction::Zoom);
    const double w0 = state.view[qx::Axis::X].width();
    mouse(QEvent::MouseButtonPress, dev(5, 5), Qt::LeftButton, Qt::LeftButton);
    EXPECT_NEAR(state.view[qx::Axis::X].width(), 0.6 * w0, 1e-9);
    EXPECT_NEAR(state.view[qx::Axis::X].centre(), 5, 1e-9);
    const double w1 = state.view[qx::Axis::X].width();
    mouse(QEvent::MouseButtonPress, dev(5, 5), Qt::RightButton, Qt::RightButton);
    EXPECT_NEAR(state.view[qx::Axis::X].width(), 1.4 * w1, 1e-9);
}

TEST_F(PlotFixture, CoordinateZoomRejectsInvertedRanges) {
    qx::ScriptedPrompter pr;
    qx::PrompterGuard guard(&pr);
    const ScreenEdges before = c().view().screen;
    // A horizontal range from 5 down to 3 is refused with a message and the view is left as it
    // was.
    EXPECT_FALSE(c().coordinateZoom(5, 3, 0, 10));
    EXPECT_EQ(pr.texts(), QStringList{"Invalid range!"});
    EXPECT_EQ(c().view().screen, before);
    EXPECT_TRUE(c().coordinateZoom(0, 100, 0, 100));
    // The 0..100 request shows as 5..95 in the clip.
    EXPECT_EQ(c().view().clip.h, Range(5, 95));
    c().previousZoom();
    EXPECT_EQ(c().view().screen, before);
}

// Pick rules on a coarse tolerance (sensitivity 500: t = 5 world units).
TEST(PlotPick, SquareToleranceTiesAndStatePoints) {
    qx::CurrentPlotState state;
    auto& ps = state.points;
    // Six points in a 0..200 square on a 400 x 400 client.
    ps.redim(6);
    ps.setRow(1, 53.0, 54.0, 0.0, 0, 1, true);    // 3-4-5 diagonal: distance exactly 5
    ps.setRow(2, 45.0, 50.0, 0.0, 0, 1, true);    // on axis, |dh| = 5: outside the square
    ps.setRow(3, 150.0, 150.0, 0.0, 0, 1, true);  // far corner
    ps.setRow(4, 0.0, 0.0, 0.0, 0, 1, true);
    ps.setRow(5, 200.0, 200.0, 0.0, 0, 1, true);
    ps.setRow(6, 150.0, 150.0, 0.0, 0, 1, true);  // same place as 3
    state.subsets = {{"a", 1, -1, 1, 6, true, false, {}}};
    state.finishSubset(0);
    PlotController c(state);
    c.options.sensitivity = 500;
    c.setClientSize({400, 400});
    c.showPlot();
    EXPECT_EQ(c.pickAt(50, 50), 1);
    ps.exclude(1);
    c.refresh();
    // With record 1 excluded, record 2 at |dh| = 5 is still not picked, so nothing is.
    EXPECT_EQ(c.pickAt(50, 50), 0);
    // Records 3 and 6 share (150, 150).
    EXPECT_EQ(c.pickAt(151, 150), 3);  // a tie goes to the lower record counter
    // A moved point is picked where it is drawn now.
    ps.setCoord(qx::Axis::X, 4, 100.0);
    ps.setCoord(qx::Axis::Y, 4, 100.0);
    c.refresh();
    EXPECT_EQ(c.pickAt(101, 101), 4);
    EXPECT_EQ(c.pickAt(1, 1), 0);
    // Off-screen points are never picked.
    c.coordinateZoom(0, 160, 0, 160);
    ASSERT_FALSE(ps.onScreen(5));
    EXPECT_EQ(c.pickAt(200, 200), 0);
}

// Points exactly on the right or bottom edge of the view are drawn in the last column or
// row of pixels and can be picked there.
TEST(PlotPick, PointsOnTheFarEdgesOfThePickGrid) {
    qx::PointSet ps;
    ps.redim(3);
    ps.setRow(1, 100.0, 0.0, 0.0, 0, 1, true);   // bottom-right corner
    ps.setRow(2, 100.0, 50.0, 0.0, 0, 1, true);  // right edge
    ps.setRow(3, 50.0, 0.0, 0.0, 0, 1, true);    // bottom edge
    // No controller draws these points, so their on-screen flag is set by hand.
    for (std::int32_t rc = 1; rc <= 3; ++rc) ps.set(rc, qx::PointSet::OnScreen, true);
    PickIndex index;
    // At 4 px a unit, x 100 and y 0 map to pixel 400, just past the last of the 400 columns and
    // rows.
    index.build(ps, ViewPlane::Plan, Viewport{{0, 100, 0, 100}, QSize(400, 400)});
    ASSERT_TRUE(index.valid());
    EXPECT_EQ(index.pick(ps, 99.9, 0.1, 1), 1);
    EXPECT_EQ(index.pick(ps, 99.9, 50, 1), 2);
    EXPECT_EQ(index.pick(ps, 50, 0.1, 1), 3);
}

// A new plot window opens where the last one was left (its size follows the data).
TEST(PlotWindow, OpensWhereTheLastOneWasLeft) {
    // The remembered positions are cleared before and after so they do not carry between tests.
    qx::formPositions().clear();
    QMdiArea area;
    area.resize(800, 600);
    area.show();
    qx::CurrentPlotState st;
    // The opened plot sits inside an MDI sub-window, which is what is moved and closed.
    auto* sub = qobject_cast<QMdiSubWindow*>(frmPlot::open(&area, st)->parentWidget());
    ASSERT_TRUE(sub);
    sub->show();
    sub->setGeometry(120, 80, 300, 200);
    sub->close();
    // Closing the sub-window stores its place under the form name.
    EXPECT_TRUE(qx::formPositions().hasPlace("frmPlot"));
    auto* again = qobject_cast<QMdiSubWindow*>(frmPlot::open(&area, st)->parentWidget());
    EXPECT_NEAR(again->x(), 120, 1);
    EXPECT_NEAR(again->y(), 80, 1);
    qx::formPositions().clear();
}

}  // namespace
