#pragma once
// The in-memory point set of the current plot, its subsets and extents, and the state of
// the current plot window. Points are addressed directly by record counter (slot 0 never
// holds a point) and kept as parallel arrays so the drawing and picking loops stream
// through exactly the columns they need (about 37 bytes per point).
//
// Filling (the workbook and plot loaders):
//     PointSet& ps = state.points;
//     ps.redim(maxRecordCounter);                // every slot starts excluded
//     for each row: ps.setRow(rc, x, y, z, suffix, colour, idIsNumbered(id));
//                   (std::nullopt for a null field: the row is kept but excluded)
//     state.subsets.push_back(subset);           // first, count, colour, plotted, ...
//     state.finishSubset(state.subsets.size() - 1);  // extents, data and view extents
// A subset added to an open plot uses redimPreserve() instead of redim().

#include <QPointer>
#include <QString>
#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "shell/displaychoices.h"

namespace qx {

enum class Axis : std::uint8_t { X = 0, Y = 1, Z = 2 };

// A closed interval that is empty by default (never a sentinel value).
struct Range {
    double lo = std::numeric_limits<double>::infinity();
    double hi = -std::numeric_limits<double>::infinity();

    Range() = default;
    Range(double a, double b) : lo(a), hi(b) {}
    bool empty() const noexcept { return !(lo <= hi); }
    double width() const noexcept { return hi - lo; }
    double centre() const noexcept { return (lo + hi) / 2; }
    void include(double x) noexcept {
        if (x < lo) lo = x;
        if (x > hi) hi = x;
    }
    void include(const Range& r) noexcept {
        if (!r.empty()) include(r.lo), include(r.hi);
    }
    bool containsClosed(double x) const noexcept { return x >= lo && x <= hi; }
    bool containsOpen(double x) const noexcept { return x > lo && x < hi; }
    // A zero-width range widened by `by` on each side (empty ranges stay empty).
    Range widenedIfZero(double by = 1.0) const noexcept {
        return (!empty() && lo == hi) ? Range(lo - by, hi + by) : *this;
    }
    bool operator==(const Range&) const = default;
};

struct Box3 {
    std::array<Range, 3> r;
    Range& operator[](Axis a) { return r[std::size_t(a)]; }
    const Range& operator[](Axis a) const { return r[std::size_t(a)]; }
    bool empty() const { return r[0].empty() || r[1].empty() || r[2].empty(); }
    void include(const Box3& b) {
        for (int i = 0; i < 3; ++i) r[i].include(b.r[i]);
    }
    bool operator==(const Box3&) const = default;
};

// "id, read as a number, is greater than 0": the leading number after blanks ("12A" -> 12,
// "A12" -> 0).
bool idIsNumbered(const QString& id);

class PointSet {
  public:
    // Suffix of a row whose suffix field was null.
    static constexpr std::int32_t kNullSuffix = std::numeric_limits<std::int32_t>::min();
    enum Flag : std::uint8_t { Excluded = 1, OnScreen = 2, Selected = 4, Numbered = 8 };

    // Sizes the set for record counters 1..maxRecordCounter; every slot starts excluded.
    void redim(std::int32_t maxRecordCounter);
    // Grows (or shrinks) keeping existing contents; new slots start excluded.
    void redimPreserve(std::int32_t maxRecordCounter);
    void clear() { redim(0); }
    // A record counter far beyond the row count means the record order must be rebuilt
    // before loading; sizing the arrays by it would exhaust memory.
    static bool plausibleSize(std::int64_t maxRecordCounter, std::int64_t rowCount) {
        return maxRecordCounter >= 0 && maxRecordCounter <= 4 * rowCount + 1000000;
    }

    std::int32_t maxRecordCounter() const { return max_; }
    bool valid(std::int32_t rc) const { return rc >= 1 && rc <= max_; }
    std::int32_t recordsLoaded = 0;

    // Loader entry: one row of the plot data table. A null coordinate or suffix keeps the row
    // (counted in recordsLoaded) but excludes it. Out-of-range counters are ignored (false).
    bool setRow(std::int32_t rc, std::optional<double> x, std::optional<double> y,
                std::optional<double> z, std::optional<std::int32_t> suffix, Bgr colour,
                bool numbered);

    double x(std::int32_t rc) const { return c_[0][rc]; }
    double y(std::int32_t rc) const { return c_[1][rc]; }
    double z(std::int32_t rc) const { return c_[2][rc]; }
    double coord(Axis a, std::int32_t rc) const { return c_[int(a)][rc]; }
    void setCoord(Axis a, std::int32_t rc, double v) { c_[int(a)][rc] = v; }
    const double* axis(Axis a) const { return c_[int(a)].data(); }

    // The original suffix (kNullSuffix for null); exclusion is a separate bit.
    std::int32_t suffix(std::int32_t rc) const { return suffix_[rc]; }
    // Column 4 as other programs know it: -1 for an excluded point.
    double legacySuffix(std::int32_t rc) const { return excluded(rc) ? -1.0 : double(suffix_[rc]); }

    Bgr colour(std::int32_t rc) const { return display_[rc]; }  // display colour
    void setColour(std::int32_t rc, Bgr c) { display_[rc] = c; }
    Bgr pointColor(std::int32_t rc) const { return own_[rc]; }  // own (subset) colour
    void setPointColor(std::int32_t rc, Bgr c) { own_[rc] = c; }
    const Bgr* colours() const { return display_.data(); }
    const std::int32_t* suffixes() const { return suffix_.data(); }

    bool has(std::int32_t rc, Flag f) const { return flags_[rc] & f; }
    void set(std::int32_t rc, Flag f, bool on) {
        flags_[rc] = on ? std::uint8_t(flags_[rc] | f) : std::uint8_t(flags_[rc] & ~f);
    }
    bool excluded(std::int32_t rc) const { return has(rc, Excluded); }
    bool onScreen(std::int32_t rc) const { return has(rc, OnScreen); }
    bool selected(std::int32_t rc) const { return has(rc, Selected); }
    bool numbered(std::int32_t rc) const { return has(rc, Numbered); }
    void exclude(std::int32_t rc) {
        flags_[rc] = std::uint8_t((flags_[rc] | Excluded) & ~OnScreen);
    }
    std::uint8_t* flags() { return flags_.data(); }
    const std::uint8_t* flags() const { return flags_.data(); }
    void clearFlag(Flag f, std::int32_t first, std::int32_t last);

    // Object walks. An object starts at a suffix-0 shot and runs on over the following
    // counters with a positive suffix (an excluded further shot stays part of its object).
    // objectFirst walks back from rc to that start; objectEnd gives one past the last shot,
    // never beyond `limit` (inclusive bound, default the whole set).
    std::int32_t objectFirst(std::int32_t rc) const;
    std::int32_t objectEnd(std::int32_t rc, std::int32_t limit = -1) const;

    std::size_t memoryBytes() const;

  private:
    std::int32_t max_ = 0;
    std::array<std::vector<double>, 3> c_;
    std::vector<std::int32_t> suffix_;
    std::vector<Bgr> display_, own_;
    std::vector<std::uint8_t> flags_;
};

struct Subset {
    QString name;
    std::int16_t number = 0;
    std::int32_t colour = -1;  // -1: the default point colour
    std::int32_t first = 0;    // SubsetFirstRecord
    std::int32_t count = 0;    // SubsetRecordCount
    bool plotted = true;
    bool circles = false;
    Box3 extents;  // of the subset's non-excluded points
    std::int32_t last() const { return first + count - 1; }
};

// How the current plot came to be; decides what happens to its tables when it closes.
enum class PlotOrigin : std::int16_t {
    NewPlot = 0,
    UnnamedWorkbook = 1,
    Opened = 2,
    Temporary = 5,
    NoRecords = 8
};

// The program-wide state of the current plot, owned by the main window's session.
class CurrentPlotState {
  public:
    PointSet points;
    std::vector<Subset> subsets;  // SubsetCount == subsets.size()
    int currentSubset = 0;

    QString WorkbookName, WorkbookDataTable, PlotTable, PlotQuery;
    PlotOrigin origin = PlotOrigin::NewPlot;
    QPointer<QObject> CurrentPlot;  // the plot window, while one shows
    bool PlotShowing() const { return !CurrentPlot.isNull(); }

    Box3 table;  // TableMin/Max: the whole plot data table
    Box3 data;   // DataMin/Max: union of the plotted subsets
    Box3 view;   // ViewMin/Max: the world window shown, per world axis

    // Replaces everything by an empty plot (a new plot is about to load).
    void reset();
    // After a subset's rows are loaded: its extents from its non-excluded points, and when it
    // is plotted the data extents widened by them and the view reset to the data.
    void finishSubset(std::size_t index);
    // Data extents := union of the plotted subsets; falls back to the table extents, then to
    // [-1, 1] per axis, so the result is never empty or inverted.
    void recomputeDataExtents();
    Box3 fitExtents() const;  // the data extents with zero-width axes widened by 1
};

}  // namespace qx
