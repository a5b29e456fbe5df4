#pragma once
// Spatial analysis: a lithic statistic per cell of a square grid over the excavation.
// Shots are binned in code (no query per cell): cell k holds the shots with
// cx - h < X <= cx + h and cy - h < Y <= cy + h, the bounds as decimals rounded to 1e-6 so
// that a shot typed on a boundary stays on its side. Every sum is a double.

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "database/keyindex.h"

namespace qx::analyses {

// The grid's extents: by default X 999..1007 and Y 1000..1012 (site metres); a database's
// settings may move them over another excavation.
struct GridExtents {
    double minX = 999, minY = 1000, maxX = 1007, maxY = 1012;
};

class SpatialGrid {
  public:
    // halfCell: 0.5 ("Full Square"), 0.25 ("Quarter Square") or 0.1 ("1/10 Square").
    SpatialGrid(const GridExtents& e, double halfCell);

    int columns() const { return nx_; }
    int rows() const { return ny_; }
    int cellCount() const { return nx_ * ny_; }
    double halfCell() const { return h_; }
    // Centre of cell k (1-based; X outer, Y inner: k = (i - 1) * rows + j).
    double centreX(int k) const;
    double centreY(int k) const;
    // The cell of a shot, 0 when it lies outside the grid.
    int cellOf(double x, double y) const;

  private:
    GridExtents e_;
    double h_;
    int nx_ = 0, ny_ = 0;
    std::vector<double> xUpper_, yUpper_;  // upper bound of column i / row j, rounded
};

enum class Statistic {
    PercentBurned,
    Rolled,
    FlakeLength,
    CoreLength,
    FlakeWeight,
    BlankWeight,
    LevalloisIndex,
    ToolToFlake,
    PercentBroken,
    BlankToCore,
    PercentShatter,
    PctCores,
    Cortex,
    RacloirIndex,
    ScrapersToFlake,
    ReductionIndex,
    PercentTF,
    SurfaceArea,  // calculated values only
    NewCortex,    // calculated values only
};

struct StatisticDef {
    Statistic id;
    const char* caption;  // the check box
    const char* label;    // AnalysisLabel
    const char* valueField;
    const char* classField;   // "" when none
    const char* thirdField;   // ""
    const char* fourthField;  // ""
    int minimum;              // a cell gets a value when j exceeds it
};
const std::vector<StatisticDef>& statistics();
const StatisticDef& definitionOf(Statistic s);
// By check-box caption ("Percent Burned"); nullptr when unknown.
const StatisticDef* statisticByCaption(const QString& caption);

// The looked-up values of one shot's object: trimmed and lower-cased, empty when missing.
struct ObjectValues {
    QString value, cls, third, fourth;
};

// Missing-value codes of a field ("[Missing values]" key = bare field name): numeric fields
// blank a value below 1 or below a code's number; text fields blank a value equal to a code
// (case ignored). An absent key gives one empty code.
struct MissingCodes {
    QStringList codes = {QString()};
    bool numeric = false;
    static MissingCodes parse(const QString& iniValue, bool numeric);
    // The value as the statistics see it: trimmed, lower case, empty when missing.
    QString apply(const QString& raw) const;
};

// Counters of one group of shots (a cell, a subset, all points).
class StatisticAccumulator {
  public:
    explicit StatisticAccumulator(Statistic s) : s_(s) {}
    void add(const ObjectValues& v);
    std::int64_t j() const { return j_; }
    // n / j, sum / j or the statistic's own ratio; nullopt when it cannot be formed
    // (j == 0, area 0).
    std::optional<double> value() const;
    // With the grid's minimum count: a value only when j exceeds it.
    std::optional<double> valueAbove(int minimum) const;

  private:
    Statistic s_;
    std::int64_t j_ = 0, n_ = 0;
    double sum_ = 0, area_ = 0;
};

// The cortex fraction of a cortex text ("40-60%" -> 0.5); nullopt for another text.
std::optional<double> cortexFraction(const QString& text);

// One shot for the spatial binning: its position and the values of its object (nullptr:
// the object is in neither analysis table and counts nowhere).
struct SpatialShot {
    double x = 0, y = 0;
    std::optional<double> z;  // the shot's elevation (Null: none)
    const ObjectValues* values = nullptr;
};

struct SpatialCell {
    int k = 0;
    double x = 0, y = 0;  // centre
    double value = 0;     // the statistic
    double radius = 0;    // rescaled: 0 for the smallest value, halfCell for the largest
};

struct SpatialResult {
    std::vector<SpatialCell> cells;  // ascending k, cells with a value only
    std::int64_t shotsInside = 0;
    std::int64_t shotsOutside = 0;  // reported, never silently dropped
};

SpatialResult binStatistic(const SpatialGrid& grid, Statistic s,
                           const std::vector<SpatialShot>& shots);

// "Highest Z": the highest elevation of each cell's shots, whatever their objects; a cell
// gets a value when one of its shots has an elevation (at any height, below -100 too).
SpatialResult binHighestZ(const SpatialGrid& grid, const std::vector<SpatialShot>& shots);
inline constexpr const char* kHighestZLabel = "HighestZ";

// "Spatial-Level 3, 4: Burned".
QString spatialTitle(const QStringList& levels, const StatisticDef& d);

}  // namespace qx::analyses

namespace qx::db {
class Database;
struct KeyWidths;
}  // namespace qx::db

namespace qx::analyses {

// The grid's extents of a database: its settings file's "[Spatial Analysis]" keys MinX,
// MinY, MaxX, MaxY; the default extents where a key is absent or not a number, or where the
// result would be empty.
GridExtents readGridExtents(const QString& databaseIni);

// Whether the site has both analysis tables ("lithics", "lithic Inventory").
QStringList missingAnalysisTables(db::Database& db);

// The key of an object in the look-ups, from the UTF-8 texts of Unit and ID: both trimmed
// of blanks and with ASCII letters in lower case (the engine's NOCASE rule).
std::string objectKey(const char* unit, int unitBytes, const char* id, int idBytes);
// objectKey -> a position.
using ObjectIndex = db::KeyIndex;
// Every object's values for a statistic, read once: "lithics" first, then the objects of
// "lithic Inventory" not in it; the value field's missing codes come from the settings
// file's "[Missing values]" key. `index` maps objectKey to a position in `objects`; objects
// with the same stored texts share one position, so `objects` holds each distinct set of
// values once (up to a bound, then one entry per object). With
// `only`, just the objects already keyed in `index` are read (their positions set there;
// the others keep -1).
bool loadObjectValues(db::Database& db, const QString& databaseIni, const StatisticDef& d,
                      std::vector<ObjectValues>* objects, ObjectIndex* index, QString* error,
                      bool only = false);

// The shots of the picked levels (Context.LEVEL, case ignored, bound values) with the
// values of their objects' analysis records: "lithics" first, then "lithic Inventory"; the
// missing codes come from the settings file's "[Missing values]" key of the value field.
struct SpatialData {
    std::vector<ObjectValues> objects;
    std::vector<SpatialShot> shots;  // values point into `objects`
};
bool loadSpatialData(db::Database& db, const QString& databaseIni, const QStringList& levels,
                     const StatisticDef& d, SpatialData* out, QString* error);

// The distinct levels of Context but "none", in ascending order.
QStringList contextLevels(db::Database& db);

// Replaces the scratch table kSpatialTable by the cells (Unit "Spatl", ID the cell number,
// x, y, z the rescaled radius, suffix 0) in one transaction.
inline constexpr const char* kSpatialTable = "$$SpatialAnalysis$$";
bool writeSpatialTable(db::Database& db, const db::KeyWidths& keys, const SpatialResult& r,
                       QString* error);

}  // namespace qx::analyses
