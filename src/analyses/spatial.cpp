/*
 * Bins excavation shots into a square grid and works out one lithic statistic per cell.
 * SpatialGrid turns the extents and a half-cell size into rounded upper bounds for the columns and
 * rows, and cellOf maps a shot to a 1-based cell number k, or 0 outside the grid. binStatistic
 * passes each inside shot's ObjectValues to its cell's StatisticAccumulator, whose counters j, n,
 * sum and area give a value once j exceeds the statistic's minimum; binHighestZ keeps each cell's
 * highest elevation instead. finishCells then keeps the cells with finite values in ascending k
 * and scales their radii between the smallest and largest value.
 */
#include "analyses/spatial.h"

#include <algorithm>
#include <cmath>

namespace qx::analyses {

namespace {

// Rounds to six decimals so that computed bounds compare equal to typed coordinates. For example,
// a sum such as 999 + 0.2 * 3 may not land exactly on 999.6, but after rounding it does, and a
// shot typed as 999.6 stays in the lower cell.
double decimal6(double v) {
    return std::round(v * 1e6) / 1e6;
}

// The comparison is exact and case-sensitive, so callers pass values that are already lower-cased.
bool oneOf(const QString& v, std::initializer_list<const char*> list) {
    for (const char* s : list)
        if (v == QLatin1String(s)) return true;
    return false;
}

// A type number as the statistics compare it; nullopt for a text that is not a number.
std::optional<double> number(const QString& v) {
    // A text that does not parse as a whole number, such as "12a", gives nullopt rather than a
    // partial value.
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? std::optional<double>(d) : std::nullopt;
}

// Both ends are inclusive, so typeIn("29", 6, 29) is true; a non-numeric text is never in range.
bool typeIn(const QString& v, double lo, double hi) {
    const auto n = number(v);
    return n && *n >= lo && *n <= hi;
}

// Uses exact double equality, so "6.0" matches 6 but "6.5" matches nothing.
bool typeIs(const QString& v, std::initializer_list<double> list) {
    const auto n = number(v);
    if (!n) return false;
    for (double d : list)
        if (*n == d) return true;
    return false;
}

}  // namespace

SpatialGrid::SpatialGrid(const GridExtents& e, double halfCell) : e_(e), h_(halfCell) {
    // A half-cell of zero, a negative one or NaN leaves nx_ and ny_ at 0, so cellCount() is 0 and
    // cellOf reports every shot as outside.
    if (!(h_ > 0)) return;
    const double side = 2 * h_;
    // The column count is rounded, not truncated. With the defaults 999..1007 and halfCell 0.5,
    // the side is 1, giving 8 columns and 12 rows, 96 cells in all. If the span is not a whole
    // number of cells, the last bound falls short of maxX or passes it.
    nx_ = std::max(0, int(std::lround((e.maxX - e.minX) / side)));
    ny_ = std::max(0, int(std::lround((e.maxY - e.minY) / side)));
    xUpper_.resize(size_t(nx_));
    yUpper_.resize(size_t(ny_));
    // Each bound is computed from minX directly rather than by adding the side repeatedly, so
    // rounding errors do not build up across columns.
    for (int i = 0; i < nx_; ++i) xUpper_[size_t(i)] = decimal6(e.minX + side * (i + 1));
    for (int j = 0; j < ny_; ++j) yUpper_[size_t(j)] = decimal6(e.minY + side * (j + 1));
}

double SpatialGrid::centreX(int k) const {
    // Undoes k = i * ny + j + 1. With ny 12, k 13 gives i 1 and x = 999 + 0.5 + 1 = 1000.5. The
    // max(1, ny_) guard avoids a division by zero on an empty grid.
    const int i = (k - 1) / std::max(1, ny_);
    return decimal6(e_.minX + h_ + i * 2 * h_);
}

double SpatialGrid::centreY(int k) const {
    // With ny 12, k 13 gives j 0, so y = 1000.5, the first row of the second column.
    const int j = (k - 1) % std::max(1, ny_);
    return decimal6(e_.minY + h_ + j * 2 * h_);
}

int SpatialGrid::cellOf(double x, double y) const {
    // On an empty grid xUpper_ is empty, so this return also keeps back() from being called on it.
    if (nx_ == 0 || ny_ == 0) return 0;
    const double x0 = decimal6(e_.minX), y0 = decimal6(e_.minY);
    // The lower edge is exclusive and the upper edge inclusive. A NaN coordinate fails the > test
    // and counts as outside.
    if (!(x > x0) || !(y > y0) || x > xUpper_.back() || y > yUpper_.back()) return 0;
    // The first column whose upper bound is at or beyond the shot: (lo, hi].
    const int i = int(std::lower_bound(xUpper_.begin(), xUpper_.end(), x) - xUpper_.begin());
    const int j = int(std::lower_bound(yUpper_.begin(), yUpper_.end(), y) - yUpper_.begin());
    // X is the outer index. For example, x 1000, y 1000.5 on the default grid gives i 0 (bound
    // 1000 is at or above x) and j 0, so k is 1; x 1000.0001 gives i 1 and k 13.
    return i * ny_ + j + 1;
}

// definitionOf indexes this table by the Statistic value, so the rows must stay in enum order. The
// fields are the id, caption, label, value field, class, third and fourth fields, and the minimum
// count. The table is built once, on the first call.
const std::vector<StatisticDef>& statistics() {
    static const std::vector<StatisticDef> defs = {
        {Statistic::PercentBurned, "Percent Burned", "Burned", "Alteration", "", "", "", 10},
        {Statistic::Rolled, "Rolled", "rolled", "edgedamage", "", "", "", 10},
        {Statistic::FlakeLength, "Flake Length", "flklength", "length", "dataclass", "", "", 10},
        {Statistic::CoreLength, "Core Length", "coreleng", "length", "dataclass", "", "", 10},
        {Statistic::FlakeWeight, "Flake Weight", "flkwt", "weight", "dataclass", "", "", 10},
        {Statistic::BlankWeight, "Blank Weight", "blnkwt", "weight", "dataclass", "", "", 10},
        {Statistic::LevalloisIndex, "Levallois Index", "IL", "technique", "", "", "", 10},
        {Statistic::ToolToFlake, "Tool to Flake Ratio", "Tool2Flk", "Dataclass", "", "", "", 10},
        {Statistic::PercentBroken, "Percent Broken", "pctbrkn", "dataclass", "", "", "", 10},
        {Statistic::BlankToCore, "Blank to Core Ratio", "blnk2core", "Dataclass", "", "", "", 5},
        {Statistic::PercentShatter, "Percent Shatter", "Shatter", "Dataclass", "", "", "", 25},
        {Statistic::PctCores, "Pct Cores", "PctCores", "dataclass", "", "", "", 10},
        {Statistic::Cortex, "Cortex", "cortex", "cortex", "dataclass", "", "", 10},
        {Statistic::RacloirIndex, "Racloir Index", "IR", "fbtype1", "dataclass", "", "", 10},
        {Statistic::ScrapersToFlake, "Scrapers to Flake ratio", "Scrp2Flk", "fbtype1", "dataclass",
         "", "", 9},
        {Statistic::ReductionIndex, "Reduction Index", "RedInd", "fbtype1", "", "", "", 9},
        {Statistic::PercentTF, "Percent T-F", "t-f", "fbtype1", "fbtype2", "", "", 9},
        {Statistic::SurfaceArea, "Surface Area", "flkarea", "dataclass", "width", "length", "", 0},
        {Statistic::NewCortex, "New Cortex", "newcortex", "cortex", "dataclass", "width", "length",
         0},
    };
    return defs;
}

const StatisticDef& definitionOf(Statistic s) {
    return statistics()[size_t(s)];
}

// The match ignores case, and "Scrapers/Flake ratio" is accepted as a second caption for
// ScrapersToFlake. The returned pointer points into the static table and stays valid.
const StatisticDef* statisticByCaption(const QString& caption) {
    for (const StatisticDef& d : statistics())
        if (caption.compare(QLatin1String(d.caption), Qt::CaseInsensitive) == 0) return &d;
    if (caption.compare(QLatin1String("Scrapers/Flake ratio"), Qt::CaseInsensitive) == 0)
        return &definitionOf(Statistic::ScrapersToFlake);
    return nullptr;
}

MissingCodes MissingCodes::parse(const QString& iniValue, bool numeric) {
    MissingCodes m;
    m.numeric = numeric;
    // Drops the default single empty code so that only the parsed pieces remain. An empty setting
    // still splits into one empty piece, which gives the same result as an absent key.
    m.codes.clear();
    // "-9, 99 " gives the codes "-9" and "99".
    for (const QString& piece : iniValue.split(u',')) m.codes << piece.trimmed();
    return m;
}

QString MissingCodes::apply(const QString& raw) const {
    QString v = raw.trimmed();
    // An empty value is returned before the codes are checked, so it never reaches the numeric
    // test.
    if (v.isEmpty()) return v;
    for (const QString& code : codes) {
        if (numeric) {
            // Val() of a text: its leading number, 0 when there is none.
            const double value = v.toDouble();
            bool ok = false;
            double c = code.toDouble(&ok);
            if (!ok) c = 0;
            // The value < 1 test does not depend on the code, so any numeric value below 1,
            // including a text that converts to 0, is blanked. With code "5", the value "3" is
            // blanked and "7" is kept.
            if (value < 1 || value < c) return QString();
        } else if (v.compare(code, Qt::CaseInsensitive) == 0) {
            // The comparison ignores case. The default empty code never matches here because v is
            // not empty at this point.
            return QString();
        }
    }
    // Values that are kept come back lower-cased, which is why the statistics compare against
    // lower-case literals.
    return v.toLower();
}

std::optional<double> cortexFraction(const QString& text) {
    static const struct {
        const char* text;
        double fraction;
    } table[] = {{"0%", 0},        {"1-10%", 0.05},  {"10-40%", 0.25}, {"40-60%", 0.5},
                 {"60-90%", 0.75}, {"90-99%", 0.95}, {"100%", 1}};
    // Each class maps to a representative fraction, for example "10-40%" to 0.25. Matching is
    // exact, so any other text gives nullopt.
    for (const auto& t : table)
        if (text == QLatin1String(t.text)) return t.fraction;
    return std::nullopt;
}

void StatisticAccumulator::add(const ObjectValues& o) {
    const QString& v = o.value;
    // Objects whose value is empty or missing count towards no statistic, not even in the
    // denominator j.
    if (v.isEmpty()) return;
    const QString& c = o.cls;
    switch (s_) {
        case Statistic::PercentBurned:
            // For the presence statistics, j counts every valued object and n counts the matches.
            // Three "burned" out of 12 gives 0.25.
            ++j_;
            n_ += v == QLatin1String("burned");
            break;
        case Statistic::Rolled:
            ++j_;
            n_ += v == QLatin1String("rolled");
            break;
        case Statistic::LevalloisIndex:
            ++j_;
            n_ += v == QLatin1String("leval");
            break;
        case Statistic::FlakeLength:
        case Statistic::FlakeWeight:
            // The comma operator keeps both updates under the if, so sum_ only holds lengths or
            // weights of complete flakes, and j_ counts them.
            if (c == QLatin1String("compflake")) ++j_, sum_ += v.toDouble();
            break;
        case Statistic::CoreLength:
            if (c == QLatin1String("core")) ++j_, sum_ += v.toDouble();
            break;
        case Statistic::BlankWeight:
            if (oneOf(c, {"compflake", "comptool"})) ++j_, sum_ += v.toDouble();
            break;
        case Statistic::ToolToFlake:
            // j counts the flakes and n counts the tools, so the value is tools per flake and can
            // go above 1.
            j_ += oneOf(v, {"compflake", "proxflake"});
            n_ += oneOf(v, {"comptool", "proxtool"});
            break;
        case Statistic::PercentBroken:
            if (oneOf(v, {"proxflake", "proxtool", "compflake", "comptool"})) {
                ++j_;
                n_ += oneOf(v, {"proxflake", "proxtool"});
            }
            break;
        case Statistic::BlankToCore:
            // The denominator is cores and the numerator is blanks, so 2 cores and 9 blanks give
            // 4.5.
            j_ += oneOf(v, {"core", "corefrag"});
            n_ += oneOf(v, {"compflake", "comptool", "proxflake", "proxtool"});
            break;
        case Statistic::PercentShatter:
            if (oneOf(v, {"compflake", "comptool", "proxflake", "proxtool", "core", "corefrag",
                          "disttool", "medtool", "distflake", "medflake", "shatter"})) {
                ++j_;
                n_ += v == QLatin1String("shatter");
            }
            break;
        case Statistic::PctCores:
            if (oneOf(v, {"compflake", "comptool", "proxtool", "proxflake", "core"})) {
                ++j_;
                n_ += v == QLatin1String("core");
            }
            break;
        case Statistic::Cortex:
            if (oneOf(c, {"compflake", "comptool"})) {
                if (const auto f = cortexFraction(v)) ++j_, sum_ += *f;
            }
            break;
        case Statistic::RacloirIndex:
            j_ += oneOf(c, {"comptool", "proxtool", "disttool", "medtool"});
            // The class field limits the denominator to tools, while any object whose type number
            // is 6..29 adds to n.
            n_ += typeIn(v, 6, 29);
            break;
        case Statistic::ScrapersToFlake:
            j_ += oneOf(c, {"compflake", "proxflake", "comptool", "proxtool"});
            n_ += typeIn(v, 6, 29);
            break;
        case Statistic::ReductionIndex:
            // Types 9..17 form the denominator. Types 6, 7, 8 and 18..23 form the numerator.
            j_ += typeIn(v, 9, 17);
            n_ += typeIs(v, {6, 7, 8}) || typeIn(v, 18, 23);
            break;
        case Statistic::PercentTF: {
            const bool is64 = typeIs(v, {64});
            // An object qualifies with type 64, with type 4, 40, 42, 43 or 54, or with a type in
            // 6..37. It adds to n when either the first or the second type field is 64.
            if (is64 || typeIs(v, {4, 40, 42, 43, 54}) || typeIn(v, 6, 37)) {
                ++j_;
                n_ += is64 || typeIs(c, {64});
            }
            break;
        }
        case Statistic::SurfaceArea: {
            // For this statistic, value holds the data class, cls holds the width and third holds
            // the length. Both measurements must exceed 5.
            const double w = o.cls.toDouble(), l = o.third.toDouble();
            if (w > 5 && l > 5 && oneOf(v, {"compflake", "comptool"})) ++j_, sum_ += w * l;
            break;
        }
        case Statistic::NewCortex: {
            // Here, value is the cortex text, cls is the data class, third is the width and fourth
            // is the length.
            const double w = o.third.toDouble(), l = o.fourth.toDouble();
            if (w > 5 && l > 5) {
                ++j_;
                area_ += w * l;
                // The area counts for every measured object, but only complete flakes and tools
                // add cortex. An unknown cortex text adds 0, so it lowers the area-weighted
                // fraction.
                if (oneOf(c, {"compflake", "comptool"}))
                    sum_ += cortexFraction(v).value_or(0) * w * l;
            }
            break;
        }
    }
}

std::optional<double> StatisticAccumulator::value() const {
    switch (s_) {
        case Statistic::FlakeLength:
        case Statistic::CoreLength:
        case Statistic::FlakeWeight:
        case Statistic::BlankWeight:
        case Statistic::Cortex:
        case Statistic::SurfaceArea:
            // These statistics are plain means of the summed values over j.
            if (j_ == 0) return std::nullopt;
            return sum_ / double(j_);
        case Statistic::NewCortex:
            // The result is the area-weighted cortex fraction, undefined when no area was counted.
            if (!(area_ > 0)) return std::nullopt;
            return sum_ / area_;
        default:
            // The ratio statistics give n / j.
            if (j_ == 0) return std::nullopt;
            return double(n_) / double(j_);
    }
}

std::optional<double> StatisticAccumulator::valueAbove(int minimum) const {
    // The test is strict. With minimum 10, a cell with j = 10 gets no value and j = 11 does; a
    // minimum of 0 needs at least one counted object.
    if (j_ <= minimum) return std::nullopt;
    return value();
}

// Cells with a finite value, in ascending k, with their radii rescaled.
void finishCells(const SpatialGrid& grid, const std::vector<std::optional<double>>& values,
                 SpatialResult& r);

SpatialResult binStatistic(const SpatialGrid& grid, Statistic s,
                           const std::vector<SpatialShot>& shots) {
    SpatialResult r;
    // There is one accumulator per cell, at index k - 1, and all of them compute the same
    // statistic.
    std::vector<StatisticAccumulator> cells(size_t(grid.cellCount()), StatisticAccumulator(s));
    for (const SpatialShot& shot : shots) {
        // A shot with no cell only increments shotsOutside. On an empty grid, every shot ends up
        // here.
        const int k = grid.cellOf(shot.x, shot.y);
        if (k == 0) {
            ++r.shotsOutside;
            continue;
        }
        ++r.shotsInside;
        // Shots without object values are still counted as inside, but they add to no accumulator.
        if (shot.values) cells[size_t(k - 1)].add(*shot.values);
    }
    const int minimum = definitionOf(s).minimum;
    std::vector<std::optional<double>> values(cells.size());
    // Applies the statistic's minimum per cell, so cells with too few objects drop out in
    // finishCells.
    for (std::size_t i = 0; i < cells.size(); ++i) values[i] = cells[i].valueAbove(minimum);
    finishCells(grid, values, r);
    return r;
}

SpatialResult binHighestZ(const SpatialGrid& grid, const std::vector<SpatialShot>& shots) {
    SpatialResult r;
    std::vector<std::optional<double>> values(size_t(grid.cellCount()));
    for (const SpatialShot& shot : shots) {
        const int k = grid.cellOf(shot.x, shot.y);
        if (k == 0) {
            ++r.shotsOutside;
            continue;
        }
        ++r.shotsInside;
        std::optional<double>& v = values[size_t(k - 1)];
        // Keeps the largest finite elevation. Null or NaN elevations never set or lower a cell's
        // value.
        if (shot.z && std::isfinite(*shot.z) && (!v || *shot.z > *v)) v = shot.z;
    }
    finishCells(grid, values, r);
    return r;
}

void finishCells(const SpatialGrid& grid, const std::vector<std::optional<double>>& values,
                 SpatialResult& r) {
    // lo and hi are taken from the first kept cell, so their starting value of 0 never affects the
    // range.
    double lo = 0, hi = 0;
    for (int k = 1; k <= grid.cellCount(); ++k) {
        const auto& v = values[size_t(k - 1)];
        if (!v || !std::isfinite(*v)) continue;
        SpatialCell c;
        c.k = k;
        c.x = grid.centreX(k);
        c.y = grid.centreY(k);
        c.value = *v;
        // When r.cells is empty, this value is the first one kept, so it starts both the minimum
        // and the maximum.
        if (r.cells.empty() || *v < lo) lo = *v;
        if (r.cells.empty() || *v > hi) hi = *v;
        r.cells.push_back(c);
    }
    // Radii from 0 (smallest) to a full cell (largest); equal values all fill their cells.
    for (SpatialCell& c : r.cells)
        c.radius = hi > lo ? grid.halfCell() * (c.value - lo) / (hi - lo) : grid.halfCell();
}

// Levels are joined with ", " after "Spatial-Level ", then ": " and the statistic's label, for
// example "Spatial-Level 3, 4: Burned".
QString spatialTitle(const QStringList& levels, const StatisticDef& d) {
    return QStringLiteral("Spatial-Level ") + levels.join(QStringLiteral(", ")) +
           QStringLiteral(": ") + QLatin1String(d.label);
}

}  // namespace qx::analyses
