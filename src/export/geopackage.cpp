/*
 * Builds a GeoPackage (SQLite) file holding one point-feature layer. The file is written to a
 * temporary next to the target and renamed over it on commit. open creates the fixed schema, the
 * layer table with deduplicated attribute columns and a prepared insert. add inserts one feature
 * per call and widens the x/y extent. commit stores the extent, ends the transaction, closes the
 * database and renames the file. Calls must run open, then add any number of times, then commit;
 * the destructor deletes any temporary that is left.
 */
#include "export/geopackage.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <cstring>

namespace qx::xport {

namespace {

// Written into each point blob and into the gpkg_contents and gpkg_geometry_columns rows, matching
// the -1 reference-system row in kSchema.
constexpr std::int32_t kSrsId = -1;  // undefined Cartesian: the site's own grid

// Copies the value's bytes in host order without conversion.
void putLe(QByteArray& b, const void* v, int n) {
    // The machine is little-endian (x86-64, arm64); the blob says so in its flags.
    b.append(static_cast<const char*>(v), n);
}

// Runs in order before the layer table exists; any failure aborts open.
const char* const kSchema[] = {
    "PRAGMA application_id = 1196444487",  // "GPKG"
    "PRAGMA user_version = 10300",         // version 1.3.0
    "CREATE TABLE gpkg_spatial_ref_sys (srs_name TEXT NOT NULL, srs_id INTEGER PRIMARY KEY, "
    "organization TEXT NOT NULL, organization_coordsys_id INTEGER NOT NULL, definition TEXT "
    "NOT NULL, description TEXT)",
    "INSERT INTO gpkg_spatial_ref_sys VALUES ('Undefined cartesian SRS', -1, 'NONE', -1, "
    "'undefined', 'undefined cartesian coordinate reference system')",
    "INSERT INTO gpkg_spatial_ref_sys VALUES ('Undefined geographic SRS', 0, 'NONE', 0, "
    "'undefined', 'undefined geographic coordinate reference system')",
    "INSERT INTO gpkg_spatial_ref_sys VALUES ('WGS 84 geodetic', 4326, 'EPSG', 4326, "
    "'GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\",6378137,298.257223563,"
    "AUTHORITY[\"EPSG\",\"7030\"]],AUTHORITY[\"EPSG\",\"6326\"]],PRIMEM[\"Greenwich\",0,"
    "AUTHORITY[\"EPSG\",\"8901\"]],UNIT[\"degree\",0.0174532925199433,AUTHORITY[\"EPSG\","
    "\"9122\"]],AXIS[\"Latitude\",NORTH],AXIS[\"Longitude\",EAST],AUTHORITY[\"EPSG\",\"4326\"]]', "
    "'longitude/latitude coordinates in decimal degrees on the WGS 84 spheroid')",
    "CREATE TABLE gpkg_contents (table_name TEXT NOT NULL PRIMARY KEY, data_type TEXT NOT "
    "NULL, identifier TEXT UNIQUE, description TEXT DEFAULT '', last_change DATETIME NOT NULL "
    "DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ','now')), min_x DOUBLE, min_y DOUBLE, max_x DOUBLE, "
    "max_y DOUBLE, srs_id INTEGER, CONSTRAINT fk_gc_r_srs_id FOREIGN KEY (srs_id) REFERENCES "
    "gpkg_spatial_ref_sys(srs_id))",
    "CREATE TABLE gpkg_geometry_columns (table_name TEXT NOT NULL, column_name TEXT NOT NULL, "
    "geometry_type_name TEXT NOT NULL, srs_id INTEGER NOT NULL, z TINYINT NOT NULL, m TINYINT "
    "NOT NULL, CONSTRAINT pk_geom_cols PRIMARY KEY (table_name, column_name), CONSTRAINT "
    "uk_gc_table_name UNIQUE (table_name), CONSTRAINT fk_gc_tn FOREIGN KEY (table_name) "
    "REFERENCES gpkg_contents(table_name), CONSTRAINT fk_gc_srs FOREIGN KEY (srs_id) "
    "REFERENCES gpkg_spatial_ref_sys (srs_id))"};

}  // namespace

// 8 header bytes, 1 byte-order byte, 4 type bytes and 3 × 8 coordinate bytes make 37, which the
// reserve matches.
QByteArray gpkgPointZ(double x, double y, double z, std::int32_t srsId) {
    QByteArray b;
    b.reserve(37);
    // Header: magic "GP", version 0, flags (little-endian, no envelope, not empty), srs_id.
    b.append("GP", 2);
    b.append(char(0));
    b.append(char(0x01));
    putLe(b, &srsId, 4);
    // ISO WKB PointZ: byte order 1 (little-endian), type 1001, x, y, z.
    b.append(char(1));
    const std::uint32_t type = 1001;
    putLe(b, &type, 4);
    putLe(b, &x, 8);
    putLe(b, &y, 8);
    putLe(b, &z, 8);
    return b;
}

GeoPackageWriter::GeoPackageWriter() = default;

GeoPackageWriter::~GeoPackageWriter() {
    // The prepared insert is released before the database is closed.
    insert_ = db::Statement();
    if (out_) out_->close();
    // temp_ is still set only when commit did not rename it, so a finished file is never deleted
    // here.
    if (!temp_.isEmpty()) {
        QFile::remove(temp_);
        QFile::remove(temp_ + QStringLiteral("-journal"));
    }
}

bool GeoPackageWriter::fail() {
    // Keeps the first error recorded, and falls back to a generic message when no database exists
    // yet.
    if (error_.isEmpty())
        error_ = out_ ? out_->lastError().description
                      : QStringLiteral("The GeoPackage %1 cannot be written.").arg(path_);
    return false;
}

bool GeoPackageWriter::open(const QString& path, const QString& layer,
                            const QVector<Column>& columns) {
    path_ = path;
    layer_ = layer;
    error_.clear();
    features_ = 0;
    // Reset so that each open starts with no features and no extent.
    any_ = false;
    // An empty file in the target's folder, so that the rename stays on one file system.
    {
        QTemporaryFile t(QFileInfo(path).absoluteFilePath() + QStringLiteral(".XXXXXX.part"));
        // Keeps the file once t is destroyed, so the database can open it by name.
        t.setAutoRemove(false);
        if (!t.open()) {
            error_ = QStringLiteral("The GeoPackage %1 cannot be written: %2")
                         .arg(path, t.errorString());
            return false;
        }
        temp_ = t.fileName();
    }
    out_ = std::make_unique<db::Database>();
    if (!out_->open(temp_)) return fail();
    // No one sees the file before the rename: no journal, no syncing while it is written.
    for (const char* pragma : {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF"}) {
        db::Statement st = out_->prepare(QString::fromLatin1(pragma));
        if (st.isValid()) st.next();
    }
    for (const char* sql : kSchema) {
        db::Statement st = out_->prepare(QString::fromUtf8(sql));
        if (!st.isValid() || !st.exec()) return fail();
    }
    // Attribute names: unique without regard to case, never the feature id or geometry.
    names_.clear();
    QStringList taken = {QStringLiteral("fid"), QStringLiteral("geom")};
    QStringList decls = {QStringLiteral("\"fid\" INTEGER PRIMARY KEY AUTOINCREMENT NOT NULL"),
                         QStringLiteral("\"geom\" POINT")};
    for (const Column& c : columns) {
        QString n = c.name;
        // Columns "Name", "name" and "fid" become "Name", "name_2" and "fid_2".
        for (int k = 2; taken.contains(n, Qt::CaseInsensitive); ++k)
            n = c.name + u'_' + QString::number(k);
        taken << n;
        names_ << n;
        decls << db::quoteIdent(n) + u' ' + c.type;
    }
    // The transaction opened here is ended by commit(), so every add runs inside it.
    if (!out_->begin()) return fail();
    const QString table = db::quoteIdent(layer);
    db::Statement create = out_->prepare(
        QStringLiteral("CREATE TABLE %1 (%2)").arg(table, decls.join(QStringLiteral(", "))));
    if (!create.isValid() || !create.exec()) return fail();
    db::Statement contents = out_->prepare(QStringLiteral(
        "INSERT INTO gpkg_contents (table_name, data_type, identifier, srs_id) VALUES (?, "
        "'features', ?, ?)"));
    db::Statement geom = out_->prepare(
        QStringLiteral("INSERT INTO gpkg_geometry_columns VALUES (?, 'geom', 'POINT', ?, 1, 0)"));
    if (!contents.isValid() || !contents.bindText(1, layer) || !contents.bindText(2, layer) ||
        !contents.bindInt(3, kSrsId) || !contents.exec() || !geom.isValid() ||
        !geom.bindText(1, layer) || !geom.bindInt(2, kSrsId) || !geom.exec())
        return fail();
    QStringList params;
    QStringList quoted;
    quoted << QStringLiteral("\"geom\"");
    params << QStringLiteral("?");
    for (const QString& n : names_) {
        quoted << db::quoteIdent(n);
        params << QStringLiteral("?");
    }
    // The geometry is parameter 1 and the attributes are 2 onward in names_ order; fid is assigned
    // by AUTOINCREMENT.
    insert_ = out_->prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(table, quoted.join(u','), params.join(u',')));
    if (!insert_.isValid()) return fail();
    return true;
}

bool GeoPackageWriter::add(const db::Statement& row, int first,
                           const std::optional<std::array<double, 3>>& xyz) {
    // After a failed open or after commit the statement is invalid, and false is returned without
    // a new error.
    if (!insert_.isValid()) return false;
    if (xyz) {
        const auto& p = *xyz;
        insert_.bind(1, gpkgPointZ(p[0], p[1], p[2], kSrsId));
        // The first point seeds the extent, so the later min/max calls never compare against stale
        // values.
        if (!any_) {
            minX_ = maxX_ = p[0];
            minY_ = maxY_ = p[1];
            any_ = true;
        }
        minX_ = std::min(minX_, p[0]);
        maxX_ = std::max(maxX_, p[0]);
        minY_ = std::min(minY_, p[1]);
        maxY_ = std::max(maxY_, p[1]);
    } else {
        // A feature without coordinates gets a null geometry and leaves the extent unchanged.
        insert_.bindNull(1);
    }
    // Attribute k is taken from column first + k of row.
    for (int k = 0; k < names_.size(); ++k)
        if (!insert_.bindColumn(k + 2, row, first + k)) return fail();
    if (!insert_.exec()) {
        error_ = insert_.lastError().description;
        return false;
    }
    // Reset so the same prepared insert can run again for the next feature.
    insert_.reset();
    ++features_;
    return true;
}

bool GeoPackageWriter::commit() {
    if (!out_ || !insert_.isValid()) return fail();
    // Releases the insert before the database commit and close.
    insert_ = db::Statement();
    // The extent columns are written only when some point was added; otherwise they stay null.
    if (any_) {
        db::Statement ext = out_->prepare(QStringLiteral(
            "UPDATE gpkg_contents SET min_x = ?, min_y = ?, max_x = ?, max_y = ? WHERE "
            "table_name = ?"));
        if (!ext.isValid() || !ext.bindDouble(1, minX_) || !ext.bindDouble(2, minY_) ||
            !ext.bindDouble(3, maxX_) || !ext.bindDouble(4, maxY_) || !ext.bindText(5, layer_) ||
            !ext.exec())
            return fail();
    }
    if (!out_->commit()) return fail();
    out_->close();
    out_.reset();
    // On failure temp_ stays set, so the destructor removes the temporary.
    if (std::rename(QFile::encodeName(temp_).constData(), QFile::encodeName(path_).constData()) !=
        0) {
        error_ = QStringLiteral("The GeoPackage %1 cannot be written: %2")
                     .arg(path_, QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Cleared so the destructor does not delete the renamed file.
    temp_.clear();
    return true;
}

}  // namespace qx::xport
