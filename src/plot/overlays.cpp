/*
 * Loads and draws the plot's overlays: polylines from overlay tables, unit outlines, datum marks
 * and refit lines joining pairs of points. The loaders read database rows into plain structures
 * that OverlayScene keeps; RefitStore holds refit series and their pairs, each pair naming its
 * series by position. Each change to a series is written to the database first and copied into
 * memory only when that write succeeds. Drawing maps world coordinates to pixel-centred device
 * points through the view plane's axis map, and drawOverlays paints tables, units, datums and
 * refits in that order, so later kinds lie on top.
 */
#include "plot/overlays.h"

#include "database/refitqueries.h"

#include <QPen>
#include <algorithm>
#include <cmath>
#include <map>

#include "shell/ini.h"
#include "shell/surface.h"

namespace qx::plot {

using db::jetIdent;

namespace {

// Sets *null when the column is NULL but never clears it, so one flag gathers NULLs across several
// columns of a row; a NULL reads as 0.
double num(const db::Statement& st, int c, bool* null) {
    if (st.isNull(c)) *null = true;
    return st.isNull(c) ? 0.0 : st.doubleValue(c);
}

double along(Axis a, double x, double y, double z) {
    // Returns the world coordinate that feeds screen axis a.
    return a == Axis::X ? x : a == Axis::Y ? y : z;
}

// Segments are clipped (clipSegment) against a box around the client area: QPainter must
// never see device coordinates far beyond the window (its fixed-point maths would overflow).

QPen pen(Bgr c, int width, Qt::PenStyle style = Qt::SolidLine) {
    // Widths below 1 are raised to 1; the cosmetic pen keeps the width in device pixels.
    QPen p(toQColor(c), std::max(1, width), style);
    p.setCosmetic(true);
    return p;
}

// Pixel-centred device position: pixel (i, j) covers [i, i+1) x [j, j+1), and a
// non-antialiased QPainter fills the pixel whose centre is nearest.
QPointF centre(QPointF d) {
    // Example: (3.7, 2.1) becomes (3.5, 2.5).
    return {std::floor(d.x()) + 0.5, std::floor(d.y()) + 0.5};
}

}  // namespace

// ---------------------------------------------------------------- loading

std::vector<OverlayRow> loadOverlayRows(db::Database& db, const QString& table) {
    std::vector<OverlayRow> rows;
    // A missing table gives an empty list rather than a failed query.
    if (!db.catalogue().tableExists(table)) return rows;
    // Tables without a recordcounter column select a constant 0 in its place, so column 4 always
    // exists.
    const bool hasCounter =
        db.catalogue().field(table, QStringLiteral("recordcounter")).has_value();
    const QString sql = QStringLiteral("SELECT x, y, z, suffix, ") +
                        (hasCounter ? QStringLiteral("recordcounter") : QStringLiteral("0")) +
                        QStringLiteral(" FROM ") + jetIdent(table) +
                        QStringLiteral(" ORDER BY Unit, ID, Suffix");
    // Ordering by Unit, ID and Suffix keeps each object's points together in suffix order, so
    // consecutive rows form its polyline.
    const bool ok = db.forEachRow(sql, {}, [&](const db::Statement& st) {
        OverlayRow r;
        bool null = false;
        r.x = num(st, 0, &null);
        r.y = num(st, 1, &null);
        r.z = num(st, 2, &null);
        const double s = num(st, 3, &null);
        // A NULL in any of x, y, z or suffix marks the row with suffix -1, which drawOverlays
        // treats as a break in the line.
        r.suffix = null ? -1 : std::int32_t(s);
        r.rc = std::int32_t(st.isNull(4) ? 0 : st.intValue(4));
        rows.push_back(r);
        return true;
    });
    // A failed query yields no rows at all, never a partial list.
    if (!ok) rows.clear();
    return rows;
}

std::vector<UnitShape> loadUnits(db::Database& db) {
    std::vector<UnitShape> out;
    if (!db.catalogue().tableExists(QStringLiteral("Sighter_Units"))) return out;
    db.forEachRow(QStringLiteral("SELECT Unit, MinX, MinY, MaxX, MaxY, CenterX, CenterY, Radius "
                                 "FROM Sighter_Units ORDER BY Unit"),
                  {}, [&](const db::Statement& st) {
                      // Rows without a unit name are skipped; returning true keeps the scan going.
                      if (st.isNull(0)) return true;
                      UnitShape u;
                      u.unit = st.textValue(0).trimmed();
                      // A non-NULL radius makes the unit a circle, which also needs both centre
                      // coordinates and a radius above zero; this test also rejects NaN.
                      if (!st.isNull(7)) {
                          if (st.isNull(5) || st.isNull(6)) return true;
                          u.circle = true;
                          u.cx = st.doubleValue(5);
                          u.cy = st.doubleValue(6);
                          u.radius = st.doubleValue(7);
                          if (!(u.radius > 0)) return true;
                      } else {
                          // Box units need all four limits; any NULL skips the unit.
                          if (st.isNull(1) || st.isNull(2) || st.isNull(3) || st.isNull(4))
                              return true;
                          u.minX = st.doubleValue(1);
                          if (u.minX == -99999) return true;  // no limits
                          u.minY = st.doubleValue(2);
                          u.maxX = st.doubleValue(3);
                          u.maxY = st.doubleValue(4);
                      }
                      out.push_back(u);
                      return true;
                  });
    return out;
}

bool writeOverlayList(const QString& iniFile, const QVector<db::OverlayEntry>& list, bool unitsOn) {
    IniVars v;
    // Exactly 20 slots are written and unused ones get an empty value, so a shorter list clears
    // entries left from a longer one; entries past the twentieth are not saved.
    for (int i = 0; i < 20; ++i) {
        QString value;
        if (i < list.size())
            value =
                list[i].caption + (list[i].on ? QStringLiteral(",true") : QStringLiteral(",false"));
        v.push_back({QStringLiteral("Overlay%1").arg(i + 1), value, {}});
    }
    // The units flag is saved in the same section as the overlay slots.
    v.push_back({QStringLiteral("Units"), iniBool(unitsOn), {}});
    return WriteINI(iniFile, QStringLiteral("[OverLays]"), v);
}

void OverlayScene::loadTables(db::Database& db, const QVector<db::OverlayEntry>& list, Bgr colour) {
    tables.clear();
    for (const db::OverlayEntry& e : list) {
        OverlayTable t;
        t.name = e.caption;
        t.on = e.on;
        t.colour = colour;
        // Rows are read only for ticked entries; unticked ones keep their name and tick with no
        // rows.
        if (e.on) t.rows = loadOverlayRows(db, e.caption);
        tables.push_back(std::move(t));
    }
}

void OverlayScene::setDatums(const QStringList& names,
                             const QVector<std::array<double, 3>>& coords) {
    datums.clear();
    // Names and coordinates are paired by position, up to the shorter of the two lists.
    for (int i = 0; i < names.size() && i < coords.size(); ++i)
        datums.push_back({names[i], coords[i][0], coords[i][1], coords[i][2]});
}

bool OverlayScene::empty() const {
    const bool anyTable =
        std::any_of(tables.begin(), tables.end(), [](const auto& t) { return t.on; });
    // Loaded but hidden units, datums or refits still count as empty; only a ticked table or a set
    // flag makes the scene non-empty.
    return !anyTable && !unitsOn && !datumsOn && !refitsShown;
}

// ---------------------------------------------------------------- refits

void RefitStore::clear() {
    series_.clear();
    pairs_.clear();
}

bool RefitStore::load(db::Database& db, const QString& dataTable) {
    clear();
    std::map<QString, int> index;  // by lower-case name: series names match without case
    return db::RefitQueries(db).joinToPlot(dataTable, [&](const db::RefitQueries::JoinedPair& j) {
        // The first pair of a series creates it, taking its colour and plotted flag from that
        // pair's row; later pairs only add to it.
        auto it = index.find(j.series.toLower());
        if (it == index.end()) {
            RefitSeries s;
            s.name = j.series;
            // A NULL or negative colour leaves the series without a colour of its own.
            if (!j.colour.isNull() && j.colour.toDouble() >= 0)
                s.colour = Bgr(std::llround(j.colour.toDouble()));
            s.plotted = !j.plotted.isNull() && j.plotted.toLongLong() != 0;
            series_.push_back(s);
            // The map keeps the series' position in series_, which each pair stores as its series.
            it = index.emplace(j.series.toLower(), int(series_.size()) - 1).first;
        }
        RefitPair p;
        p.series = it->second;
        p.objUnit = j.objUnit;
        p.objId = j.objId;
        p.refUnit = j.refUnit;
        p.refId = j.refId;
        p.type = j.type;
        p.rc1 = j.rc1;
        p.rc2 = j.rc2;
        // Each series counts its own pairs, the count shown on its legend row.
        ++series_[std::size_t(p.series)].pairs;
        pairs_.push_back(p);
    });
}

int RefitStore::seriesIndex(const QString& name) const {
    // Linear and case-insensitive; the first match wins, -1 when none.
    for (std::size_t i = 0; i < series_.size(); ++i)
        if (series_[i].name.compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

bool RefitStore::setPlotted(db::Database& db, const QString& name, bool on) {
    const int i = seriesIndex(name);
    if (i < 0) return false;
    // The database is written first; on failure the in-memory series is left unchanged.
    if (!db::RefitQueries(db).setOnSeries(db::RefitQueries::SeriesColumn::Plotted, on,
                                          series_[std::size_t(i)].name))
        return false;
    series_[std::size_t(i)].plotted = on;
    return true;
}

bool RefitStore::setColour(db::Database& db, const QString& name, std::optional<Bgr> colour) {
    const int i = seriesIndex(name);
    if (i < 0) return false;
    // No colour is written as a NULL value, which load reads back as no colour.
    const QVariant v = colour ? QVariant(double(*colour)) : QVariant();
    if (!db::RefitQueries(db).setOnSeries(db::RefitQueries::SeriesColumn::Colour, v,
                                          series_[std::size_t(i)].name))
        return false;
    series_[std::size_t(i)].colour = colour;
    return true;
}

bool RefitStore::rename(db::Database& db, const QString& from, const QString& to) {
    const QString name = to.trimmed();
    const int i = seriesIndex(from);
    // The new name is trimmed, and a blank one is refused.
    if (i < 0 || name.isEmpty()) return false;
    const int other = seriesIndex(name);
    // Renaming a series to its own name in another case is allowed, since the match is the series
    // itself.
    if (other >= 0 && other != i) return false;  // would merge two series
    if (!db::RefitQueries(db).setOnSeries(db::RefitQueries::SeriesColumn::Name, name,
                                          series_[std::size_t(i)].name))
        return false;
    series_[std::size_t(i)].name = name;
    return true;
}

Bgr RefitStore::uniqueColour(int k) {
    // 1..15, then 9..15 over and over.
    const int entry = k < 15 ? k + 1 : 9 + (k - 15) % 7;
    return kConsolePalette[std::size_t(entry)];
}

bool RefitStore::colourUnique(db::Database& db) {
    bool ok = true;
    for (std::size_t k = 0; k < series_.size(); ++k)
        ok = setColour(db, series_[k].name, uniqueColour(int(k))) && ok;
    return ok;
}

bool RefitStore::colourDefault(db::Database& db, Bgr defaultColour) {
    bool ok = true;
    // Same pattern: each series gets the colour, and any failure makes the result false.
    for (const RefitSeries& s : series_) ok = setColour(db, s.name, defaultColour) && ok;
    return ok;
}

QString RefitStore::findRefit(const PointSet& ps, ViewPlane plane, double h, double v,
                              double t) const {
    const AxisMap m = axisMap(plane);
    double best = std::numeric_limits<double>::infinity();
    int found = -1;
    for (const RefitPair& p : pairs_) {
        // A pair counts only when both its points are valid and on screen.
        if (!ps.valid(p.rc1) || !ps.valid(p.rc2) || !ps.onScreen(p.rc1) || !ps.onScreen(p.rc2))
            continue;
        for (const std::int32_t rc : {p.rc1, p.rc2}) {
            const double dh = ps.coord(m.h, rc) - h, dv = ps.coord(m.v, rc) - v;
            // Each endpoint must lie within t on both axes; of those, the one nearest (h, v)
            // decides the series, and ties keep the earlier pair.
            if (std::abs(dh) >= t || std::abs(dv) >= t) continue;
            const double d = dh * dh + dv * dv;
            if (d < best) {
                best = d;
                found = p.series;
            }
        }
    }
    // An empty string means no endpoint was near enough.
    return found < 0 ? QString() : series_[std::size_t(found)].name;
}

// ---------------------------------------------------------------- drawing

QVector<QLineF> refitSegments(const OverlayScene& s, const QString& series, const PointSet& ps,
                              const Viewport& vp, ViewPlane plane) {
    QVector<QLineF> lines;
    const int k = s.refits.seriesIndex(series);
    if (k < 0) return lines;
    const AxisMap m = axisMap(plane);
    // The box reaches 8 pixels past each side of the client area.
    const QRectF box(-8, -8, vp.client.width() + 16, vp.client.height() + 16);
    for (const RefitPair& p : s.refits.pairs()) {
        if (p.series != k || !ps.valid(p.rc1) || !ps.valid(p.rc2)) continue;
        if (!ps.onScreen(p.rc1) || !ps.onScreen(p.rc2)) continue;
        QPointF a = centre(vp.toDevice(ps.coord(m.h, p.rc1), ps.coord(m.v, p.rc1)));
        QPointF b = centre(vp.toDevice(ps.coord(m.h, p.rc2), ps.coord(m.v, p.rc2)));
        // Only segments that clipSegment keeps against the box are returned, already trimmed to
        // it.
        if (clipSegment(a, b, box)) lines.push_back(QLineF(a, b));
    }
    return lines;
}

int datumAt(const OverlayScene& s, const Viewport& vp, ViewPlane plane, QPointF pos) {
    // Hidden datums are never hit.
    if (!s.datumsOn) return -1;
    const AxisMap m = axisMap(plane);
    for (std::size_t i = 0; i < s.datums.size(); ++i) {
        const DatumMark& d = s.datums[i];
        const QPointF c = centre(vp.toDevice(along(m.h, d.x, d.y, d.z), along(m.v, d.x, d.y, d.z)));
        // The hit area is a square reaching the symbol's radius plus half a pixel around the
        // pixel-centred mark; the first datum in the list wins.
        if (std::abs(pos.x() - c.x()) <= kDatumSymbolRadius + 0.5 &&
            std::abs(pos.y() - c.y()) <= kDatumSymbolRadius + 0.5)
            return int(i);
    }
    return -1;
}

void drawOverlays(QPainter& p, const Viewport& vp, ViewPlane plane, const OverlayScene& s,
                  const PointSet& ps, const DrawColors& colours, int pointSize, bool printing) {
    const AxisMap m = axisMap(plane);
    // Printed output uses 2-pixel lines, the screen 1-pixel.
    const int width = printing ? 2 : 1;
    const QRectF box(-8, -8, vp.client.width() + 16, vp.client.height() + 16);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(Qt::NoBrush);

    // Overlay tables: an excluded row breaks the polyline; the next row starts a new one
    // whatever its suffix.
    QVector<QLineF> lines;
    QVector<QPointF> dots;
    for (const OverlayTable& t : s.tables) {
        if (!t.on || t.rows.empty()) continue;
        lines.clear();
        dots.clear();
        // open tells whether prev holds a point the next row may join to.
        bool open = false;
        QPointF prev;
        for (const OverlayRow& r : t.rows) {
            if (r.suffix < 0) {
                open = false;
                continue;
            }
            const QPointF d =
                centre(vp.toDevice(along(m.h, r.x, r.y, r.z), along(m.v, r.x, r.y, r.z)));
            // Suffix 0, or the first row after a break, starts a new polyline and is drawn as a
            // dot if it lies in the box; a row with a positive suffix joins the previous point.
            // Example: suffixes 0, 1, 2, -1, 3 give a dot, two segments, a break, then a lone dot.
            if (r.suffix == 0 || !open) {
                if (box.contains(d)) dots.push_back(d);
            } else {
                QPointF a = prev, b = d;
                if (clipSegment(a, b, box)) lines.push_back(QLineF(a, b));
            }
            prev = d;
            open = true;
        }
        // Each table is drawn in one colour, its lines and dots in one call each.
        p.setPen(pen(t.colour, width));
        if (!lines.isEmpty()) p.drawLines(lines);
        if (!dots.isEmpty()) p.drawPoints(dots.constData(), int(dots.size()));
    }

    if (s.unitsOn && plane == ViewPlane::Plan) {
        p.setPen(pen(colours.units, width));
        for (const UnitShape& u : s.units) {
            if (u.circle) {
                const QPointF c = vp.toDevice(u.cx, u.cy);
                // Separate horizontal and vertical scales turn the circle into an ellipse when
                // they differ.
                const double rx = u.radius * vp.sx(), ry = u.radius * vp.sy();
                // Circles wholly outside the box, or more than a million pixels in radius, are
                // skipped.
                if (c.x() + rx < -8 || c.y() + ry < -8 || c.x() - rx > box.right() ||
                    c.y() - ry > box.bottom() || rx > 1e6)
                    continue;
                p.drawEllipse(centre(c), rx, ry);
            } else {
                // The top-left corner comes from MinX and MaxY, the opposite one from MaxX and
                // MinY; each of the four edges is clipped on its own.
                QPointF a = centre(vp.toDevice(u.minX, u.maxY));
                QPointF b = centre(vp.toDevice(u.maxX, u.minY));
                const QPointF corners[4] = {a, QPointF(b.x(), a.y()), b, QPointF(a.x(), b.y())};
                for (int k = 0; k < 4; ++k) {
                    QPointF e0 = corners[k], e1 = corners[(k + 1) % 4];
                    if (clipSegment(e0, e1, box)) p.drawLine(QLineF(e0, e1));
                }
            }
        }
    }

    // Datums stand above the points: a ring with a cross.
    if (s.datumsOn) {
        p.setPen(pen(colours.datums, width));
        const double r = kDatumSymbolRadius;
        for (const DatumMark& d : s.datums) {
            const QPointF c =
                centre(vp.toDevice(along(m.h, d.x, d.y, d.z), along(m.v, d.x, d.y, d.z)));
            if (!box.contains(c)) continue;
            // The ring is one pixel smaller than the cross arms, so the cross pokes just past it.
            p.drawEllipse(c, r - 1, r - 1);
            p.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
            p.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        }
    }

    if (s.refitsShown) {
        // Refit lines are as wide as the points, and one pixel wider when printing.
        const int w = std::max(1, pointSize) + (printing ? 1 : 0);
        for (const RefitSeries& rs : s.refits.series()) {
            if (!rs.plotted) continue;
            const QVector<QLineF> seg = refitSegments(s, rs.name, ps, vp, plane);
            if (seg.isEmpty()) continue;
            // Dotted, in the series' colour or, without one, the point colour.
            p.setPen(pen(rs.colour.value_or(colours.point), w, Qt::DotLine));
            p.drawLines(seg);
        }
    }
    p.restore();
}

}  // namespace qx::plot
