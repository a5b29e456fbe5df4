/*
 * Keeps each plot row in slot rc of parallel column arrays sized max + 1, so slot 0 stays unused
 * and every access is by record counter. Loaders size the arrays with redim or redimPreserve, then
 * call setRow per row, which turns null or non-finite fields into the Excluded bit. The object
 * walks read only the suffix column, and CurrentPlotState builds the subset, data and view boxes
 * from the non-excluded coordinates.
 */
#include "selection/pointset.h"

#include <cmath>

namespace qx {

// Reads the longest number after blanks: an optional sign, digits, then an optional point and
// digits, with at least one digit somewhere. Example: "  12A" parses "12" and is true, while "-3"
// and "." are false.
bool idIsNumbered(const QString& id) {
    int i = 0;
    const int n = int(id.size());
    while (i < n && (id[i] == QLatin1Char(' ') || id[i] == QLatin1Char('\t'))) ++i;
    int start = i;
    if (i < n && (id[i] == QLatin1Char('+') || id[i] == QLatin1Char('-'))) ++i;
    bool digits = false;
    while (i < n && id[i].isDigit()) ++i, digits = true;
    if (i < n && id[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && id[i].isDigit()) ++i, digits = true;
    }
    if (!digits) return false;
    bool ok = false;
    const double v = id.mid(start, i - start).toDouble(&ok);
    return ok && v > 0;
}

// Resets every column and recordsLoaded; a negative counter is clamped to 0, which leaves only the
// unused slot 0.
void PointSet::redim(std::int32_t maxRecordCounter) {
    max_ = std::max<std::int32_t>(0, maxRecordCounter);
    const std::size_t n = std::size_t(max_) + 1;
    for (auto& c : c_) c.assign(n, 0.0);
    suffix_.assign(n, kNullSuffix);
    display_.assign(n, 0);
    own_.assign(n, 0);
    flags_.assign(n, Excluded);
    recordsLoaded = 0;
}

// Unlike redim, this keeps existing rows and recordsLoaded.
void PointSet::redimPreserve(std::int32_t maxRecordCounter) {
    max_ = std::max<std::int32_t>(0, maxRecordCounter);
    const std::size_t n = std::size_t(max_) + 1;
    for (auto& c : c_) c.resize(n, 0.0);
    suffix_.resize(n, kNullSuffix);
    display_.resize(n, 0);
    own_.resize(n, 0);
    flags_.resize(n, Excluded);
}

bool PointSet::setRow(std::int32_t rc, std::optional<double> x, std::optional<double> y,
                      std::optional<double> z, std::optional<std::int32_t> suffix, Bgr colour,
                      bool numbered) {
    if (!valid(rc)) return false;
    c_[0][rc] = x.value_or(0.0);
    c_[1][rc] = y.value_or(0.0);
    c_[2][rc] = z.value_or(0.0);
    suffix_[rc] = suffix.value_or(kNullSuffix);
    display_[rc] = own_[rc] = colour;
    const bool bad = !x || !y || !z || !suffix || !std::isfinite(*x) || !std::isfinite(*y) ||
                     !std::isfinite(*z) || *suffix < 0;
    // Overwrites all flag bits, so OnScreen and Selected from an earlier load of this slot are
    // dropped; Numbered is recorded even for an excluded row.
    flags_[rc] = std::uint8_t((bad ? Excluded : 0) | (numbered ? Numbered : 0));
    // Counts every accepted call, so a counter loaded twice counts twice.
    ++recordsLoaded;
    return true;
}

void PointSet::clearFlag(Flag f, std::int32_t first, std::int32_t last) {
    // The range is clamped to 1..max_; if first > last, nothing is cleared.
    first = std::max<std::int32_t>(first, 1);
    last = std::min(last, max_);
    for (std::int32_t r = first; r <= last; ++r) flags_[r] &= std::uint8_t(~f);
}

std::int32_t PointSet::objectFirst(std::int32_t rc) const {
    // An invalid counter comes back unchanged. A suffix of 0 or kNullSuffix stops the walk.
    // Example: suffixes 0, 1, 2 at counters 5, 6, 7 give objectFirst(7) = 5.
    if (!valid(rc)) return rc;
    while (rc > 1 && suffix_[rc] > 0) --rc;
    return rc;
}

std::int32_t PointSet::objectEnd(std::int32_t rc, std::int32_t limit) const {
    if (limit < 0 || limit > max_) limit = max_;
    if (!valid(rc)) return rc + 1;
    // Example: suffixes 0, 1, 2, 0 at counters 5..8 give objectEnd(5) = 8; with limit 6 the result
    // is 7.
    std::int32_t e = rc + 1;
    while (e <= limit && suffix_[e] > 0) ++e;
    return e;
}

std::size_t PointSet::memoryBytes() const {
    std::size_t b = 0;
    // Counts capacity rather than size, so reserved but unused memory is included.
    for (const auto& c : c_) b += c.capacity() * sizeof(double);
    b += suffix_.capacity() * sizeof(std::int32_t) +
         (display_.capacity() + own_.capacity()) * sizeof(Bgr) + flags_.capacity();
    return b;
}

void CurrentPlotState::reset() {
    points.clear();
    subsets.clear();
    currentSubset = 0;
    WorkbookName.clear();
    WorkbookDataTable.clear();
    PlotTable.clear();
    PlotQuery.clear();
    origin = PlotOrigin::NewPlot;
    table = data = view = Box3{};
}

void CurrentPlotState::finishSubset(std::size_t index) {
    if (index >= subsets.size()) return;
    Subset& s = subsets[index];
    Box3 e;
    const std::int32_t first = std::max<std::int32_t>(s.first, 1);
    const std::int32_t last = std::min(s.last(), points.maxRecordCounter());
    for (std::int32_t r = first; r <= last; ++r) {
        // Skipping excluded rows keeps null ones, stored as 0, from pulling the box toward the
        // origin.
        if (points.excluded(r)) continue;
        e[Axis::X].include(points.x(r));
        e[Axis::Y].include(points.y(r));
        e[Axis::Z].include(points.z(r));
    }
    s.extents = e;
    if (s.plotted) {
        // data only grows here, while recomputeDataExtents rebuilds it from scratch; view follows
        // data only once every axis holds a value.
        data.include(e);
        if (!data.empty()) view = data;
    }
}

void CurrentPlotState::recomputeDataExtents() {
    Box3 d;
    for (const Subset& s : subsets)
        if (s.plotted) d.include(s.extents);
    for (int i = 0; i < 3; ++i) {
        // Works per axis: an axis with no plotted values takes the table range, then [-1, 1].
        if (d.r[i].empty()) d.r[i] = table.r[i];
        if (d.r[i].empty()) d.r[i] = Range(-1, 1);
    }
    data = d;
}

Box3 CurrentPlotState::fitExtents() const {
    Box3 b = data;
    // Example: x in [3, 3] becomes [2, 4]; axes with nonzero width are unchanged.
    for (auto& r : b.r) r = r.widenedIfZero(1.0);
    return b;
}

}  // namespace qx
