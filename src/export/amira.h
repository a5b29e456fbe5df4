#pragma once
// The plot's on-screen points as an AmiraMesh ASCII line set, with a command file beside it
// that colours the vertices (point exports) or the lines (2-point export).
//
// Mesh file: the header naming the counts, "@1" the vertices (true X, Y, Z in 14-column zones,
// pattern "#######.###"), "@2" one data value per vertex on running lines of 20 (19 on the
// first), then "@3": nothing for the point exports, the line indices for the 2-point export
// (each object's vertex indices followed by -1; a one-vertex object repeats its vertex).

#include <QString>

#include "export/plotscene.h"
#include "shell/progress.h"

namespace qx::xport {

enum class AmiraKind {
    Suffix0,    // "Suffix 0 Points Only"
    AllPoints,  // "All Points as Points"
    TwoPoint    // "Export 2-Point Artifacts"
};

class AmiraExport {
  public:
    explicit AmiraExport(const PlotScene& scene) : scene_(scene) {}

    // The colour-command file of a mesh file, in the same folder: the file name up to its
    // first "." + "-colorcodes.hx" ("-linesetview-colorcodes.hx" for the 2-point export); a
    // name without "." gets "colorcodes.hx" ("linesetview-colorcodes.hx") appended.
    static QString colourFilePath(const QString& meshPath, AmiraKind kind);

    // Writes both files (each replaces its target only when complete). False with
    // errorString() on failure, with an empty one when cancelled.
    bool write(const QString& meshPath, AmiraKind kind, Progress& progress = silentProgress());
    QString errorString() const { return error_; }

    long long vertices() const { return vertices_; }
    long long lineEntries() const { return lineEntries_; }  // L
    long long segments() const { return segments_; }        // S + P

  private:
    PlotScene scene_;
    QString error_;
    long long vertices_ = 0, lineEntries_ = 0, segments_ = 0;
};

}  // namespace qx::xport
