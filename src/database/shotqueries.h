#pragma once
// Questions about shots and objects (XYZ, Context and tables of shots such as a plot's data
// table) and about the units that contain a position. Values are bound; table names come
// from the catalogue or the program and are quoted.

#include <QString>
#include <cstdint>
#include <optional>

#include "database/database.h"

namespace qx::db {

struct UnitAndId {
    QString unit, id;  // trimmed
};

class ShotQueries {
  public:
    explicit ShotQueries(Database& db) : db_(db) {}

    // True when XYZ holds a shot of the object (`id` as stored, justified).
    bool objectExists(const QString& unit, const QString& storedId);
    // Unit and ID of the shot with record counter `rc` in a table of shots.
    std::optional<UnitAndId> objectOfRecord(const QString& table, std::int32_t rc);
    // The lowest record counter of the object in a table of shots; 0 when absent.
    std::int32_t firstRecordOf(const QString& table, const QString& unit, const QString& storedId);
    // Rows of a table (0 when it is missing).
    qint64 rowCount(const QString& table);

  private:
    Database& db_;
};

class UnitQueries {
  public:
    explicit UnitQueries(Database& db) : db_(db) {}

    // The unit containing (x, y): rectangles first (MinX..MaxX, MinY..MaxY), then circles
    // (CenterX, CenterY, Radius); empty when none. Units without an outline are skipped.
    QString unitAt(double x, double y);

  private:
    Database& db_;
};

}  // namespace qx::db
