#pragma once
// The orientation diagrams as lists of drawing primitives on named layers, in drawing
// units where the net's rim has radius 90, north up (+y), east right: the inclination and
// declination roses and the equal-area net. A DXF writer plays them back in order; the
// net's picture is painted from the same geometry.

#include <QImage>
#include <QString>
#include <vector>

#include "analyses/orientation.h"

namespace qx::analyses {

struct DiagramLayer {
    QString name;
    int colour = 7;  // AutoCAD colour index
};

struct Primitive {
    enum class Kind { Line, Circle, Text, Wedge } kind = Kind::Line;
    QString layer;
    Point2 a, b;             // line ends; circle centre and text position in a
    double radius = 0;       // circle, wedge
    double fromBearing = 0;  // wedge, degrees clockwise from north
    double toBearing = 0;    // wedge
    double height = 0;       // text
    QString text;
};

struct Diagram {
    std::vector<DiagramLayer> layers;
    std::vector<Primitive> items;
    void line(const QString& layer, Point2 a, Point2 b);
    void circle(const QString& layer, Point2 c, double r);
    void text(const QString& layer, Point2 at, const QString& t, double height = 5);
    void wedge(const QString& layer, double r, double fromBearing, double toBearing);
};

// Plunge classes 0..8 as wedges from east (plunge 0) towards south (plunge 90).
Diagram inclinationDiagram(const RoseCounts& counts);
// Axial bearing classes 0..17 over the half circle through east.
Diagram declinationDiagram(const RoseCounts& counts);

struct NetOptions {
    bool normals = false;  // "Artifact normals"
    bool axes = true;      // "Artifact planes"
    bool rose = true;      // "Rose Diagram"
};

// Quadrant counters of the net: [0] normals, [1] long axes; each by quadrant 0..3.
struct QuadrantCounts {
    std::array<std::array<std::int64_t, 4>, 2> n{};
};
QuadrantCounts quadrantCounts(const std::vector<Orientation>& v, const NetOptions& o);

Diagram netDiagram(const std::vector<Orientation>& v, const NetOptions& o);

// The net's picture (black ground, white frame, yellow poles, light-cyan axes, the trend
// rose and the quadrant counts), `side` pixels square.
QImage netImage(const std::vector<Orientation>& v, const NetOptions& o, int side = 600);

// The three roses of the histogram window, white on black, north up: the axial bearings
// over the half circle through east, the trends over the full circle, the plunges over the
// quarter from east (0) down to south (90) with the mean plunge ("Avg. Dip = n/a" without
// pairs). Wedges are filled; a rose whose largest class is empty shows its frame only.
enum class Rose { Bearings, Trends, Plunges };
QImage roseImage(Rose kind, const RoseCounts& counts, const OrientationSummary& s, int side = 300);

// The isotropy and elongation indices on Benn's ternary diagram (apexes isotropic, cluster,
// girdle), `side` pixels wide; an empty triangle without pairs.
QImage bennImage(const OrientationSummary& s, int side = 240);
// Position of (isotropy, elongation) in the unit triangle: girdle (0, 0), cluster (1, 0),
// isotropic (0.5, sqrt(3) / 2).
Point2 bennPosition(double isotropy, double elongation);

}  // namespace qx::analyses
