#pragma once
// DXF drawing primitives (AutoCAD R10 "AC1006" ASCII: one group-code line, one value line;
// no handles, no CLASSES or OBJECTS): header, layer table, lines, circles, texts, wedges and
// the trailer. Used by the plot's DXF export and by any diagram that is written as DXF.
//
//     DxfWriter w(path);
//     if (!w.open()) ... w.errorString();
//     w.header(extents, limits);
//     w.tables(layers);            // the layer table and the fixed tables after it
//     w.line(...); w.circle(...); w.text(...); w.wedge(...);
//     if (!w.finish()) ... w.errorString();   // trailer, then the file replaces the target
//
// Entity coordinates, radii and heights are written fixed with three decimals; header
// extents and layer colours in the general number form followed by a blank. Names and texts
// are Windows-1252. Layer names are given as returned by DxfLayerNames (valid and unique).

#include <QString>
#include <QStringList>
#include <set>
#include <vector>

#include "export/textsink.h"

namespace qx::xport {

struct DxfPoint {
    double x = 0, y = 0, z = 0;
};

struct DxfLayer {
    QString name;
    int colour = 7;  // AutoCAD colour index 1..255
};

// AutoCAD colour index of a running colour number: 1..255, numbers beyond wrapping round.
int dxfColourIndex(long long n);

// Makes layer names valid and unique: control characters, characters Windows-1252 cannot
// hold and < > / \ " : ; ? * | = become "_", names are cut to 31 characters, and a name equal
// (without regard to case) to one already given gets a numeric tail ("Units_2").
class DxfLayerNames {
  public:
    QString take(const QString& wanted);

  private:
    std::set<QString> used_;  // case-folded
};

class DxfWriter {
  public:
    explicit DxfWriter(const QString& path) : out_(path) {}

    bool open();
    // HEADER section: extents (x, y, z min and max) and the page limits (x, y min and max).
    void header(const DxfPoint& extMin, const DxfPoint& extMax, double limMinX, double limMinY,
                double limMaxX, double limMaxY);
    // TABLES section (line types CONTINUOUS and DOT, the layers, the text styles, empty VIEW
    // and UCS tables), the empty BLOCKS section, and the start of ENTITIES.
    void tables(const std::vector<DxfLayer>& layers);

    // A line; dotted ones use the line type DOT at scale 0.2.
    void line(const QString& layer, const DxfPoint& a, const DxfPoint& b, bool dotted = false);
    void circle(const QString& layer, const DxfPoint& c, double radius);
    // Text with its insertion point (left end of the base line) and height.
    void text(const QString& layer, const DxfPoint& at, double height, const QString& text);
    // A closed wedge polyline in colour 39: centre, the ring from bearing `end` in whole
    // degrees up to `start`, the point at `start`, the centre again. Bearings in radians
    // clockwise from north (the +y axis); `end` <= `start`.
    void wedge(const QString& layer, double cx, double cy, double radius, double start, double end);

    // The trailer; then the file replaces the target. False with errorString() on failure.
    bool finish();
    QString errorString() const { return out_.errorString(); }
    bool failed() const { return out_.failed(); }

    // Number of entities written so far.
    long long entities() const { return entities_; }

  private:
    void layerLine(const QString& layer);
    void fixed(const char* code, double v);

    TextSink out_;
    // Encoded layer names (most entities name one of a few layers).
    QString lastLayer_;
    QByteArray lastLayerBytes_;
    long long entities_ = 0;
};

}  // namespace qx::xport
