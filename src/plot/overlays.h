#pragma once
// Reference drawings over the plotted points: overlay tables drawn as polylines, the
// excavation units, the datums and refit lines between objects. The data is loaded once
// into memory (at database open, on a change of the overlay list, when the refits window
// opens) and drawn on every render straight from memory; refit endpoints are taken from
// the point set by record counter, so they follow every change of the point set.

#include <QLineF>
#include <QPainter>
#include <QString>
#include <QVector>
#include <array>
#include <optional>
#include <vector>

#include "database/engine.h"
#include "database/site.h"
#include "plot/renderer.h"
#include "plot/view.h"
#include "selection/pointset.h"

namespace qx::plot {

// The standard sixteen-colour console palette (blue-green-red).
inline constexpr std::array<Bgr, 16> kConsolePalette = {
    0,       8388608,  32768, 8421376,  128, 8388736,  32896, 12632256,
    8421504, 16711680, 65280, 16776960, 255, 16711935, 65535, 16777215};

// One row of an overlay table; suffix -1 when X, Y, Z or Suffix was null.
struct OverlayRow {
    double x = 0, y = 0, z = 0;
    std::int32_t suffix = -1;
    std::int32_t rc = 0;
};

struct OverlayTable {
    QString name;
    bool on = false;
    Bgr colour = 0;  // OverlayRowColor
    std::vector<OverlayRow> rows;
};

struct UnitShape {
    QString unit;
    bool circle = false;
    double minX = 0, minY = 0, maxX = 0, maxY = 0;  // rectangle
    double cx = 0, cy = 0, radius = 0;              // circle
};

struct DatumMark {
    QString name;
    double x = 0, y = 0, z = 0;
};

struct RefitSeries {
    QString name;
    std::optional<Bgr> colour;  // none (null or negative): the default point colour
    bool plotted = false;
    int pairs = 0;
};

struct RefitPair {
    int series = 0;  // index into RefitStore::series()
    QString objUnit, objId, refUnit, refId, type;
    std::int32_t rc1 = 0, rc2 = 0;  // suffix-0 shots of parent and child in the plot
};

// Rows of one overlay table in Unit, ID, Suffix order; empty when the table is missing or
// unreadable.
std::vector<OverlayRow> loadOverlayRows(db::Database& db, const QString& table);

// The units table under the units editor's rule: a radius makes a circle; otherwise
// minx = -99999 means no limits (nothing drawn); otherwise a rectangle. Rows with a null
// corner or a null unit draw nothing.
std::vector<UnitShape> loadUnits(db::Database& db);

// Writes "[OverLays]": Overlay1..Overlay20 as caption + ",true"/",false" (unused keys
// removed) and Units=True/False.
bool writeOverlayList(const QString& iniFile, const QVector<db::OverlayEntry>& list, bool unitsOn);

// Refit pairs of the current plot, kept in memory; every change is written to the refits
// table and to the scratch table "$$Refit2$$" (read by the analyses and the exports) with
// bound values.
class RefitStore {
  public:
    // Rebuilds "$$Refit1$$" and "$$Refit2$$" for the plot's data table (units and IDs
    // matched without regard to case) and reads the pairs. False on a database error.
    bool load(db::Database& db, const QString& dataTable);
    void clear();

    const std::vector<RefitSeries>& series() const { return series_; }
    const std::vector<RefitPair>& pairs() const { return pairs_; }
    int seriesIndex(const QString& name) const;  // -1 when absent

    bool setPlotted(db::Database& db, const QString& name, bool on);
    bool setColour(db::Database& db, const QString& name, std::optional<Bgr> colour);
    // False (nothing changed) for an empty new name or one already in use.
    bool rename(db::Database& db, const QString& from, const QString& to);
    // Series k gets palette entry 1..15, then 9..15 repeating.
    bool colourUnique(db::Database& db);
    bool colourDefault(db::Database& db, Bgr defaultColour);
    static Bgr uniqueColour(int k);

    // The series whose endpoint lies nearest to (h, v) within the square of half-size t in
    // the current view; empty when none. Only pairs with both ends on screen count.
    QString findRefit(const PointSet& ps, ViewPlane plane, double h, double v, double t) const;

  private:
    std::vector<RefitSeries> series_;
    std::vector<RefitPair> pairs_;
};

// Everything drawn over the points of one plot window.
struct OverlayScene {
    std::vector<OverlayTable> tables;
    bool unitsOn = false;
    std::vector<UnitShape> units;
    bool datumsOn = false;
    std::vector<DatumMark> datums;
    bool refitsShown = false;  // the Refits window is open
    RefitStore refits;
    QString highlightedSeries;  // drawn inverted by the window's transient layer

    // Loads the checked tables of `list` in `colour`; unchecked ones keep no rows.
    void loadTables(db::Database& db, const QVector<db::OverlayEntry>& list, Bgr colour);
    void setDatums(const QStringList& names, const QVector<std::array<double, 3>>& coords);
    bool empty() const;
};

// Device half-size of the datum symbol, pixels.
inline constexpr int kDatumSymbolRadius = 5;

// Draws the scene over a rendered plot: overlay tables, units (plan view only), datums,
// then the plotted refit series. The painter may carry a clip rectangle (the printer's
// frame): geometry is the same as on screen, only pen widths grow when `printing`.
void drawOverlays(QPainter& p, const Viewport& vp, ViewPlane plane, const OverlayScene& s,
                  const PointSet& ps, const DrawColors& colours, int pointSize,
                  bool printing = false);

// Device segments of one refit series (pairs with both ends on screen).
QVector<QLineF> refitSegments(const OverlayScene& s, const QString& series, const PointSet& ps,
                              const Viewport& vp, ViewPlane plane);

// The datum whose symbol covers device position pos; -1 when none.
int datumAt(const OverlayScene& s, const Viewport& vp, ViewPlane plane, QPointF pos);

}  // namespace qx::plot
