/*
 * Builds a grid surface from the shots of a point set and turns grouped value counts into chart
 * rows. computeSurface keeps one shot per grid cell, the lowest or the highest. countObjectValues
 * and countColumnValues run a grouped SQL count through readCounts, which fills (value, count)
 * pairs. chartRows sorts those pairs and adds each one's share of the total. label and
 * chartClipText then format the rows for the bars and for the clipboard.
 */
#include "analyses/surface.h"

#include <algorithm>
#include <cmath>

#include "database/dbtypes.h"
#include "database/statement.h"
#include "selection/pointset.h"

namespace qx::analyses {

SurfaceResult computeSurface(const PointSet& ps, const Box3& ext, double sx, double sy,
                             bool bottom) {
    SurfaceResult r;
    // Writing the test as !(sx > 0) also rejects NaN, because every comparison with NaN is false.
    // isfinite rejects infinity.
    if (!(sx > 0) || !(sy > 0) || !std::isfinite(sx) || !std::isfinite(sy)) {
        r.error = QStringLiteral("The spacings must be positive numbers.");
        return r;
    }
    if (ext[Axis::X].empty() || ext[Axis::Y].empty()) {
        r.error = QStringLiteral("No records found in this plot");
        return r;
    }
    // The origin is the whole number at or below the lowest extent, and x1 is the whole number
    // just above the highest. Example: X spans 10.2..13.95 with sx 0.3, so x0 = 10 and x1 = 14.
    // Then (14 - 10) / 0.3 = 13.33, which gives 14 columns.
    r.x0 = std::floor(ext[Axis::X].lo);
    r.y0 = std::floor(ext[Axis::Y].lo);
    const double x1 = std::floor(ext[Axis::X].hi + 1), y1 = std::floor(ext[Axis::Y].hi + 1);
    // Subtracting 1e-9 stops a quotient that should be exact, such as 4 / 0.5, from rounding up to
    // one extra cell when floating error lands just above the whole number.
    const double cx = std::ceil((x1 - r.x0) / sx - 1e-9), cy = std::ceil((y1 - r.y0) / sy - 1e-9);
    // The product is computed in double before any int conversion, so very small spacings are
    // refused before allocation instead of overflowing.
    if (cx * cy > 1e8) {
        r.error = QStringLiteral("The spacings are too small for the extent of the plot.");
        return r;
    }
    // This keeps at least one cell when a spacing is so large that the quotient falls below the
    // 1e-9 tolerance and ceil gives 0.
    r.nx = std::max(1, int(cx));
    r.ny = std::max(1, int(cy));
    const std::size_t n = std::size_t(r.nx) * std::size_t(r.ny);
    std::vector<SurfacePoint> kept(n);
    // Every kept z starts at 0. Without this flag, a cell's first shot would be compared against
    // that 0 instead of simply being taken.
    std::vector<std::uint8_t> filled(n, 0);  // a shot at the start value is not lost
    // Record counters run from 1 to maxRecordCounter inclusive. Only shots that are on screen and
    // not excluded count.
    for (std::int32_t rc = 1; rc <= ps.maxRecordCounter(); ++rc) {
        if (!ps.onScreen(rc) || ps.excluded(rc)) continue;
        const double x = ps.x(rc), y = ps.y(rc), z = ps.z(rc);
        // Adding 1e-9 keeps a shot typed exactly on a cell boundary from dropping into the
        // previous column when the division comes out just under the whole number.
        const int ix = int(std::floor((x - r.x0) / sx + 1e-9));
        const int iy = int(std::floor((y - r.y0) / sy + 1e-9));
        if (ix < 0 || iy < 0 || ix >= r.nx || iy >= r.ny) continue;  // outside the table
        // Cells are stored with ix as the outer index and iy as the inner one, so the loop below
        // emits them in that order.
        const std::size_t c = std::size_t(ix) * std::size_t(r.ny) + std::size_t(iy);
        // The comparison is strict, so on equal z the shot met first, the one with the lower
        // record counter, stays.
        if (!filled[c] || (bottom ? z < kept[c].z : z > kept[c].z)) {
            kept[c] = {x, y, z};
            filled[c] = 1;
        }
    }
    // Only filled cells are emitted, so a position in cells does not map to a grid position.
    // Callers must place each cell by its own x and y.
    for (std::size_t c = 0; c < n; ++c)
        if (filled[c]) r.cells.push_back(kept[c]);
    r.ok = true;
    return r;
}

QString ChartRow::label() const {
    return value + QStringLiteral(" (") + QString::number(count) + u')';
}

// The sort is stable, so values equal but for case keep their input order. A total of 0 gives
// every share as 0. Example: {"b",1}, {"A",3} gives A 0.75 and b 0.25.
std::vector<ChartRow> chartRows(std::vector<std::pair<QString, std::int64_t>> counts) {
    std::stable_sort(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
        return a.first.compare(b.first, Qt::CaseInsensitive) < 0;
    });
    std::int64_t total = 0;
    for (const auto& c : counts) total += c.second;
    std::vector<ChartRow> rows;
    for (const auto& [v, n] : counts) {
        ChartRow row;
        row.value = v;
        row.count = n;
        row.share = total > 0 ? double(n) / double(total) : 0;
        rows.push_back(row);
    }
    return rows;
}

// chop drops the ")" and lastIndexOf finds the "(" that label added, so a "(" inside the value is
// left alone. Example: "Flint (12)" gives "Flint " in quotes, TAB, 12.
QString chartClipText(const std::vector<ChartRow>& rows) {
    QString s;
    for (const ChartRow& r : rows) {
        QString label = r.label();
        label.chop(1);
        const qsizetype open = label.lastIndexOf(u'(');
        s += u'"' + label.left(open) + QStringLiteral("\"\t") + label.mid(open + 1) + u'\n';
    }
    return s;
}

namespace {

// out is cleared first. If stepping fails partway, out keeps the rows already read. Column 0 is
// read as text and column 1 as the count. error may be null.
bool readCounts(db::Statement& st, std::vector<std::pair<QString, std::int64_t>>* out,
                QString* error) {
    out->clear();
    if (!st.isValid()) {
        if (error) *error = st.lastError().description;
        return false;
    }
    while (st.next()) out->emplace_back(st.textValue(0), st.intValue(1));
    if (!st.ok()) {
        if (error) *error = st.lastError().description;
        return false;
    }
    return true;
}

}  // namespace

bool countObjectValues(db::Database& db, const QString& table, const QString& field,
                       const QString& plotTable, std::vector<std::pair<QString, std::int64_t>>* out,
                       QString* error) {
    // Identifiers cannot be bound as parameters, so each one is quoted before being spliced into
    // the SQL. min() picks one spelling per case-insensitive group. Only plot rows with Suffix 0
    // are joined, matching Unit and ID without case.
    const QString t = db::quoteIdent(table), f = db::quoteIdent(field),
                  s = db::quoteIdent(plotTable);
    db::Statement st = db.prepare(
        QStringLiteral("SELECT min(t.%2), count(*) FROM %1 AS t JOIN %3 AS s "
                       "ON t.\"Unit\" = s.\"Unit\" COLLATE NOCASE AND t.\"ID\" = s.\"ID\" COLLATE "
                       "NOCASE WHERE s.\"Suffix\" = 0 AND t.%2 IS NOT NULL "
                       "GROUP BY t.%2 COLLATE NOCASE ORDER BY t.%2 COLLATE NOCASE")
            .arg(t, f, s));
    return readCounts(st, out, error);
}

bool countColumnValues(db::Database& db, const QString& table, const QString& field,
                       std::vector<std::pair<QString, std::int64_t>>* out, QString* error) {
    // This is the same grouping as countObjectValues, but over one table with no join to plot
    // rows.
    const QString t = db::quoteIdent(table), f = db::quoteIdent(field);
    db::Statement st = db.prepare(QStringLiteral("SELECT min(%2), count(*) FROM %1 WHERE %2 IS NOT "
                                                 "NULL GROUP BY %2 COLLATE NOCASE ORDER BY %2 "
                                                 "COLLATE NOCASE")
                                      .arg(t, f));
    return readCounts(st, out, error);
}

}  // namespace qx::analyses
