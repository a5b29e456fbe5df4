/*
 * Builds the texts of the calculated-values grid and the per-record data behind its cells.
 * ValueGrid is a rectangular table of strings that only grows; heading lookups either find a
 * heading or append it after the last one in use. loadRecordValues loads a statistic's object
 * values and maps each record counter of the plot table to one of them, and groupValue then folds
 * the statistic over a range of counters of a point set, with valueText formatting the result. The
 * byRecord pointers point into the objects vector of the same RecordValues, so they are valid only
 * while that vector is not resized.
 */
#include "analyses/calculated.h"

#include <algorithm>

#include "database/database.h"
#include "database/dbtypes.h"
#include "database/statement.h"
#include "selection/pointset.h"

namespace qx::analyses {

ValueGrid::ValueGrid() {
    clear();
}

void ValueGrid::clear() {
    // The grid is never smaller than 2 x 2, so cells_[0] always exists for columns() and for the
    // heading lookups.
    cells_.assign(2, std::vector<QString>(2));
    cells_[0][0] = QStringLiteral("*");
}

void ValueGrid::setCell(int row, int column, const QString& text) {
    if (row < 0 || column < 0) return;
    // New rows take the current column count, so every row keeps the same length.
    if (row >= rows()) cells_.resize(size_t(row + 1), std::vector<QString>(size_t(columns())));
    if (column >= columns())
        for (auto& r : cells_) r.resize(size_t(column + 1));
    cells_[size_t(row)][size_t(column)] = text;
}

int ValueGrid::rowOf(const QString& heading) {
    // A missing heading goes right after the last non-empty one: with "A" in row 1 and row 2
    // blank, a new heading reuses row 2; with "B" in row 3 as well, it goes to row 4.
    int last = 0;
    for (int r = 1; r < rows(); ++r) {
        if (cells_[size_t(r)][0] == heading) return r;
        if (!cells_[size_t(r)][0].isEmpty()) last = r;
    }
    setCell(last + 1, 0, heading);
    return last + 1;
}

int ValueGrid::columnOf(const QString& heading) {
    int last = 0;
    for (int c = 1; c < columns(); ++c) {
        if (cells_[0][size_t(c)] == heading) return c;
        if (!cells_[0][size_t(c)].isEmpty()) last = c;
    }
    setCell(0, last + 1, heading);
    return last + 1;
}

QString valueText(const std::optional<double>& v) {
    if (!v || !std::isfinite(*v)) return QStringLiteral("n/a");
    QString t = QString::number(*v, 'g', 15);
    // The leading zero is dropped: 0.25 becomes ".25" and -0.5 becomes "-.5".
    if (t.startsWith(QStringLiteral("0."))) t.remove(0, 1);
    if (t.startsWith(QStringLiteral("-0."))) t.remove(1, 1);
    return t;
}

bool loadRecordValues(db::Database& db, const QString& databaseIni, const QString& plotTable,
                      std::int32_t maxRecordCounter, const StatisticDef& d, RecordValues* out,
                      QString* error) {
    ObjectIndex index;
    if (!loadObjectValues(db, databaseIni, d, &out->objects, &index, error)) return false;
    // One slot per counter plus slot 0, so a record counter indexes the vector directly; unmatched
    // slots stay nullptr, and a negative maximum leaves a single slot.
    out->byRecord.assign(size_t(std::max(0, maxRecordCounter) + 1), nullptr);
    db::Statement st =
        db.prepare(QStringLiteral("SELECT \"recordcounter\", \"Unit\", \"ID\" FROM %1")
                       .arg(db::quoteIdent(plotTable)));
    if (!st.isValid()) {
        if (error) *error = st.lastError().description;
        return false;
    }
    while (st.next()) {
        const std::int64_t rc = st.intValue(0);
        // Counters outside 1..maxRecordCounter are skipped, which keeps the index inside byRecord.
        if (rc < 1 || rc > maxRecordCounter) continue;
        int nu = 0, ni = 0;
        const char* u = st.utf8Value(1, &nu);
        const char* i = st.utf8Value(2, &ni);
        // A null column pointer is looked up as the empty string, together with its reported
        // length.
        if (const std::int64_t* at = index.find(objectKey(u ? u : "", nu, i ? i : "", ni)))
            out->byRecord[size_t(rc)] = &out->objects[size_t(*at)];
    }
    // A read that ended on an error rather than after the last row fails the whole load.
    if (!st.ok()) {
        if (error) *error = st.lastError().description;
        return false;
    }
    return true;
}

std::optional<double> groupValue(Statistic s, const RecordValues& rv, const PointSet& ps,
                                 std::int32_t first, std::int32_t last, bool onScreenOnly) {
    StatisticAccumulator acc(s);
    first = std::max(first, 1);
    // Clamping last to the point set and to byRecord keeps r in range; if first ends up past last,
    // nothing is added and the accumulator's empty value is returned.
    last = std::min({last, ps.maxRecordCounter(), std::int32_t(rv.byRecord.size()) - 1});
    for (std::int32_t r = first; r <= last; ++r) {
        if (ps.excluded(r) || (onScreenOnly && !ps.onScreen(r))) continue;
        if (const ObjectValues* v = rv.byRecord[size_t(r)]) acc.add(*v);
    }
    return acc.value();
}

}  // namespace qx::analyses
