#pragma once
// Queries of the plot's output and tools on a plot data table (one row per shot with its
// record counter) and XYZ: the stored Unit and ID of many record counters, and writing or
// reading back the shots' coordinates. Table names come from the program; values are bound.

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "database/database.h"
#include "shell/progress.h"

namespace qx::db {

// A shot of the plot as it should stand in XYZ.
struct ShotPosition {
    std::int32_t suffix = 0;
    double x = 0, y = 0, z = 0;
};

struct CoordinateOutcome {
    bool ok = false;
    qint64 rows = 0;  // XYZ rows written or read
    Error error;
};

class PlotTableQueries {
  public:
    explicit PlotTableQueries(Database& db) : db_(db) {}

    // Unit and ID as stored (ID justified) of the wanted record counters (ascending), in
    // record-counter order; counters absent from the table are left out.
    std::vector<std::pair<std::int32_t, std::pair<QString, QString>>> unitIdsOf(
        const QString& table, const std::vector<std::int32_t>& wanted);

    // Unit and ID of every row of the plot table in record-counter order, as stored (UTF-8,
    // valid during the call), in one ordered read; `visit` returns false to stop. False when
    // the table cannot be read.
    bool forEachUnitId(const QString& table,
                       const std::function<bool(std::int32_t rc, std::string_view unit,
                                                std::string_view id)>& visit);

    // For every row of the plot table whose point `positionOf` gives, sets x, y and z of the
    // XYZ row with the same Unit, ID and the point's suffix. One transaction: every row is
    // written or none (a failure or a cancel rolls everything back).
    CoordinateOutcome writeShotCoordinates(
        const QString& table,
        const std::function<std::optional<ShotPosition>(std::int32_t rc)>& positionOf,
        Progress& progress);

    // The XYZ coordinates of the plot's points: for every row of the plot table whose point
    // `suffixOf` names (nullopt: skip), the XYZ row of Unit, ID and that suffix, handed to
    // `apply`. Nothing is applied unless the whole read succeeds.
    CoordinateOutcome readShotCoordinates(
        const QString& table,
        const std::function<std::optional<std::int32_t>(std::int32_t rc)>& suffixOf,
        const std::function<void(std::int32_t rc, double x, double y, double z)>& apply,
        Progress& progress);

    // Writes of at least this many rows rebuild XYZ's coordinate indexes once instead of
    // updating them per row.
    std::size_t rebuildIndexesFrom = 20000;

    // An XYZ row, the coordinates it takes (as they will be stored) and which of them differ
    // from the stored ones (bit 0 X, 1 Y, 2 Z).
    struct RowTarget {
        std::int64_t rowid;
        double x, y, z;
        unsigned changed;
    };

  private:
    // A plotted shot waiting for its XYZ row: its folded key in an arena, and its position.
    struct JoinEntry {
        std::int32_t rc;
        std::uint64_t hash;
        std::size_t offset;
        std::uint32_t length;
        std::int64_t suffix;
        ShotPosition pos;
    };
    // The plotted shots `positionOf` names (with `sameSuffix`, only where it gives the row's
    // own suffix) matched to the XYZ rows of the same Unit, ID and suffix in one scan of XYZ
    // in rowid order: `matched` sees every pair (the shot's index among the entries, the
    // shot, the row: rowid, Unit, ID, Suffix, X, Y, Z) and returns false, with `error` set,
    // to stop. A progress steps with the rows scanned; cancelling stops with ErrCancelled.
    bool joinXyz(
        const QString& table,
        const std::function<std::optional<ShotPosition>(std::int32_t rc)>& positionOf,
        bool sameSuffix,
        const std::function<bool(std::size_t, const JoinEntry&, const Statement&)>& matched,
        Progress* progress, Error& error);
    // The XYZ rows of the plotted shots (joined on Unit, ID and Suffix), in rowid order;
    // false with `error` when they cannot be read or a coordinate cannot be stored.
    bool rowTargets(const QString& table,
                    const std::function<std::optional<ShotPosition>(std::int32_t rc)>& positionOf,
                    std::vector<RowTarget>& out, Error& error);
    // Writes the coordinates named by `columns` (bits as RowTarget::changed) of the rows
    // with a changed one. False with r.error set on a failure or a cancel.
    bool writeRows(const std::vector<RowTarget>& targets, unsigned columns, Progress& progress,
                   CoordinateOutcome& r);
    Database& db_;
};

}  // namespace qx::db
