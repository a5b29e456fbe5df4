#pragma once
// Surfer files of the plot: the points as a comma-separated data file (DAT) and the lines,
// unit outlines, overlays and datums as blanking files (BLN). Records are comma-separated,
// numbers plain decimal with ".", texts in double quotes, each record ending in CR LF.
//
// DAT: per non-excluded point in record order: horizontal, vertical and depth coordinate of
// the view, "Unit-ID", suffix, display colour (decimal blue-green-red).
// BLN: a line of n vertices is the record "n,1" followed by n vertex records.

#include <QString>
#include <functional>
#include <string_view>
#include <vector>

#include "database/database.h"
#include "export/plotscene.h"
#include "plot/controller.h"
#include "plot/overlays.h"
#include "shell/progress.h"

namespace qx::xport {

// Scattered X,Y,Z records of single-precision values (the surface of a layer for a
// contouring program): one CR LF record per point, each number the shortest decimal that
// reads back as its float. False with `error` set when the file cannot be written.
struct XyzRecord {
    float x = 0, y = 0, z = 0;
};
bool writeXyzFile(const QString& path, const std::vector<XyzRecord>& records, QString* error);

class SurferExport {
  public:
    explicit SurferExport(const PlotScene& scene) : scene_(scene) {}

    // Unit and ID of the plot's rows in record-counter order (UTF-8): calls the visitor per
    // row until it returns false; false when the rows cannot be read.
    using UnitIdVisitor =
        std::function<bool(std::int32_t rc, std::string_view unit, std::string_view id)>;
    using UnitIdRows = std::function<bool(const UnitIdVisitor&)>;
    // The rows of a plot data table, in one ordered read.
    static UnitIdRows tableRows(db::Database& db, const QString& dataTable);

    // Points, merged with the rows of the plot's data table; points whose record counter has
    // no row are left out.
    bool writePoints(const QString& path, const UnitIdRows& rows,
                     Progress& progress = silentProgress());
    // One line per multi-shot object with at least two valid shots (excluded shots skipped).
    bool writeLines(const QString& path, Progress& progress = silentProgress());
    // Rectangle units as closed five-vertex lines in plan coordinates (singles, z 0),
    // whatever the view; circle units and units without limits are left out.
    bool writeUnits(const QString& path, const std::vector<plot::UnitShape>& units);
    // The checked overlays as lines (a suffix-0 row starts one, rows marked -1 are skipped;
    // one-vertex lines are written).
    bool writeOverlays(const QString& path);
    // All datums as one line of (horizontal, vertical) vertices; an empty file without datums.
    bool writeDatums(const QString& path, const std::vector<plot::DatumMark>& datums);

    QString errorString() const { return error_; }
    // Records of the last file written (points, or lines for BLN files).
    long long records() const { return records_; }

  private:
    // A new file: the error and count cleared, `out` opened (else the error set).
    bool start(class TextSink& out);
    bool finish(class TextSink& out);
    PlotScene scene_;
    QString error_;
    long long records_ = 0;
};

}  // namespace qx::xport
