#pragma once
// A GeoPackage of one point layer with Z: the SQLite tables of the encoding
// (gpkg_spatial_ref_sys, gpkg_contents, gpkg_geometry_columns, the feature table), each
// geometry a standard GeoPackage binary header followed by an ISO WKB PointZ, and the
// file's application_id ("GPKG") and user_version (1.3). The coordinates are the site's
// own, in an undefined Cartesian system (srs_id -1).
//
// The file is built under a temporary name in the target's folder and renamed over the
// target by commit(); without commit() nothing is left behind.

#include <QString>
#include <QVector>
#include <array>
#include <memory>
#include <optional>

#include "database/engine.h"

namespace qx::xport {

// The WKB blob of a point with Z as a GeoPackage stores it (37 bytes, little-endian).
QByteArray gpkgPointZ(double x, double y, double z, std::int32_t srsId = -1);

class GeoPackageWriter {
  public:
    struct Column {
        QString name;
        QString type = QStringLiteral("TEXT");  // a GeoPackage column type: "MEDIUMINT", ...
    };

    GeoPackageWriter();
    ~GeoPackageWriter();
    GeoPackageWriter(const GeoPackageWriter&) = delete;
    GeoPackageWriter& operator=(const GeoPackageWriter&) = delete;

    // Starts the file with the layer `layer` and its attribute columns (renamed where they
    // would clash with "fid", "geom" or one another; see columnNames()).
    bool open(const QString& path, const QString& layer, const QVector<Column>& columns);
    QStringList columnNames() const { return names_; }
    // One feature: attribute values bound from `row`'s columns [first, first + n), the point
    // when given (none: a Null geometry).
    bool add(const db::Statement& row, int first, const std::optional<std::array<double, 3>>& xyz);
    // Extents, contents row, then the rename over the target.
    bool commit();
    QString errorString() const { return error_; }
    qint64 features() const { return features_; }

  private:
    bool fail();
    std::unique_ptr<db::Database> out_;
    db::Statement insert_;
    QString path_, temp_, layer_;
    QStringList names_;
    QString error_;
    qint64 features_ = 0;
    double minX_ = 0, minY_ = 0, maxX_ = 0, maxY_ = 0;
    bool any_ = false;
};

}  // namespace qx::xport
